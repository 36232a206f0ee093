// The player without a window: plays the user's schedule for a service manager, with no
// display and no desktop session, until SIGTERM or SIGINT.

#include "calendar/Clock.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "playback/RandomSource.h"
#include "qt/QtEventPoster.h"
#include "service/PlayerService.h"
#include "system/HeapTrimmer.h"
#include "system/RunSheetCommand.h"
#include "system/Settings.h"
#include "web/WebConsole.h"

#include <QCoreApplication>

#include <clocale>
#include <cstring>
#include <ctime>
#include <optional>

int main(int argc, char* argv[])
{
    // A command that plays nothing and writes nothing.
    if (const std::optional<int> status = sonavell::runSheetCommand(argc, argv))
        return *status;
    sonavell::HeapTrimmer::configureForLongRuns();
    QCoreApplication qtApp(argc, argv);
    std::setlocale(LC_ALL, "");
    if (argc > 1 && std::strcmp(argv[1], "--set-web-password") == 0)
        return sonavell::web::setPasswordCommand();
    // Before the plugins are chosen: the output named in sonavell.conf decides which stay.
    sonavell::settings::exportAudioSink();
    sonavell::GstAudioGraphFactory::releaseUnusedPlugins();

    sonavell::SystemClock clock;
    sonavell::SeededRandom random(std::uint32_t(std::time(nullptr)));
    sonavell::QtEventPoster poster;
    sonavell::GstAudioGraphFactory audio(poster);

    sonavell::PlayerService service(sonavell::ServiceOptions::fromEnvironment(), clock, audio, random);
    QObject::connect(&service, &sonavell::PlayerService::ended, &qtApp, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!service.start())
        return 1;
    return qtApp.exec();
}
