// A player with the web console and nothing else: the program's core objects, real audio,
// the once-a-second tick, the logs and the console of sonavell.conf, as the service hosts
// them. Tests and figures run it; SIGTERM ends it as the service ends.

#include "context/AppContext.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "plans/Folders.h"
#include "qt/QtEventPoster.h"
#include "schedule/TickDriver.h"
#include "system/SignalWatcher.h"
#include "system/TickTimer.h"
#include "web/ContextConsole.h"
#include "web/WebConsole.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char* argv[])
{
    using namespace sonavell;
    QCoreApplication qtApp(argc, argv);
    std::setlocale(LC_ALL, "");
    if (argc > 1 && std::strcmp(argv[1], "--set-web-password") == 0)
        return web::userCommand(web::UserCommand::Kind::setPassword);
    if (argc == 4 && std::strcmp(argv[1], "--add-web-user") == 0)
        return web::userCommand(web::UserCommand::Kind::add, QString::fromLocal8Bit(argv[2]),
                                QString::fromLocal8Bit(argv[3]));

    SystemClock clock;
    SeededRandom random(std::uint32_t(std::time(nullptr)));
    QtEventPoster poster;
    GstAudioGraphFactory audio(poster);
    AppContext context(AppPaths {planFolder(), settingsFolder()}, clock, audio, random);
    context.options.load();
    for (PlanKind kind : kAllPlanKinds)
        context.plans.load(kind);

    TickDriver ticks(clock, [&] { context.scheduler.tick(); }, [&] { context.playQueue.tick(); });
    TickTimer timer([&] { return ticks.msUntilNextTick(); }, [&] { ticks.runTick(); });
    timer.start();

    SignalWatcher termination;
    QObject::connect(&termination, &SignalWatcher::terminationRequested, &qtApp, [&] {
        context.playQueue.stopAllPlaying(PlayOutcome::shutdownStopped);
        timer.stop();
        QCoreApplication::quit();
    });

    web::ContextConsole backend(context);
    const std::unique_ptr<web::Console> console = web::startConfiguredConsole(backend, "console-host");
    std::fprintf(stderr, "console-host: running\n");
    return qtApp.exec();
}
