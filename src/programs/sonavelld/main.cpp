// The player without a window: plays the user's schedule for a service manager, with no
// display and no desktop session, until SIGTERM or SIGINT.

#include "bus/PlayerBus.h"
#include "calendar/Clock.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "playback/RandomSource.h"
#include "qt/QtEventPoster.h"
#include "service/PlayerService.h"
#include "system/CommandLine.h"
#include "system/HeapTrimmer.h"
#include "system/ProgramLanguage.h"
#include "system/RunSheetCommand.h"
#include "system/Settings.h"
#include "web/WebConsole.h"

#include <cstdio>
#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

// --emergency FILE and --end-emergency: said to the running player over the session bus.
int emergencyCommand(const sonavell::CommandLine& command)
{
    const bool english = sonavell::programLanguage() == sonavell::ProgramLanguage::english;
    QString error;
    // Only the two emergency actions are passed in by main, so whatever is not a start is treated
    // as an end.
    if (command.action == sonavell::CommandLine::Action::emergency) {
        error = sonavell::PlayerBusClient::startEmergencyNow(command.emergencyContent);
        if (error.isEmpty()) {
            std::printf("%s\n", qUtf8Printable((english ? QStringLiteral("emergency broadcast started: %1")
                                                        : QStringLiteral("紧急广播已开始：%1"))
                                                   .arg(command.emergencyContent)));
            return 0;
        }
    } else if (sonavell::PlayerBusClient::endEmergencyNow(error)) {
        std::printf("%s\n", english ? "emergency broadcast ended" : "紧急广播已结束");
        return 0;
    } else if (error.isEmpty()) {
        // endEmergencyNow leaves error empty when the player answered but had nothing to end, so
        // only that case gets this text. It still exits with 1, because nothing was ended.
        error = english ? QStringLiteral("no emergency broadcast is on") : QStringLiteral("没有进行中的紧急广播");
    }
    std::fprintf(stderr, "sonavelld: %s\n", qUtf8Printable(error));
    return 1;
}

} // namespace

// The action is sorted twice: once before a Qt application exists, for what is answered at once,
// and once after it, for the commands that change web users or talk to the running player. What
// passes both is play, which builds the player, starts it and stays in the event loop until the
// service reports its end.
int main(int argc, char* argv[])
{
    // Help, version, wrong arguments and the commands that play nothing end here.
    const sonavell::CommandLine command =
        sonavell::parseCommandLine(sonavell::Program::service, sonavell::argumentList(argc, argv));
    switch (command.action) {
    case sonavell::CommandLine::Action::play:
    case sonavell::CommandLine::Action::setWebPassword:
    case sonavell::CommandLine::Action::addWebUser:
    case sonavell::CommandLine::Action::removeWebUser:
    case sonavell::CommandLine::Action::emergency:
    case sonavell::CommandLine::Action::endEmergency: break;
    case sonavell::CommandLine::Action::runSheet: return sonavell::runSheetCommand(command.runSheetDays);
    case sonavell::CommandLine::Action::help:
    case sonavell::CommandLine::Action::version:
    case sonavell::CommandLine::Action::wrong:
    case sonavell::CommandLine::Action::importHolidays: return sonavell::answerCommandLine(command);
    }
    sonavell::HeapTrimmer::configureForLongRuns();
    QCoreApplication qtApp(argc, argv);
    std::setlocale(LC_ALL, "");
    using UserCommand = sonavell::web::UserCommand;
    // Each action the first switch let through returns here, except play, which is left to
    // default. A new action that neither switch names would fall through both and start the
    // player.
    switch (command.action) {
    case sonavell::CommandLine::Action::setWebPassword: return sonavell::web::userCommand(UserCommand::Kind::setPassword);
    case sonavell::CommandLine::Action::addWebUser:
        return sonavell::web::userCommand(UserCommand::Kind::add, command.webUserName, command.webUserRole);
    case sonavell::CommandLine::Action::removeWebUser:
        return sonavell::web::userCommand(UserCommand::Kind::remove, command.webUserName);
    case sonavell::CommandLine::Action::emergency:
    case sonavell::CommandLine::Action::endEmergency: return emergencyCommand(command);
    default: break;
    }
    // Before the plugins are chosen: the output named in sonavell.conf decides which stay.
    sonavell::settings::exportAudioSink();
    // A zone that does not read is left out, and said so to the journal.
    const sonavell::settings::ZoneSettings zones = sonavell::settings::zones();
    for (const QString& problem : zones.problems)
        std::fprintf(stderr, "sonavell.conf: %s\n", qPrintable(problem));
    sonavell::GstAudioGraphFactory::releaseUnusedPlugins(!zones.zones.empty());

    sonavell::SystemClock clock;
    // The seed is the time in whole seconds, cut to 32 bits, so two starts within the same second
    // get the same seed.
    sonavell::SeededRandom random(std::uint32_t(std::time(nullptr)));
    sonavell::QtEventPoster poster;
    sonavell::GstAudioGraphFactory audio(poster);
    audio.setZones(zones.zones);

    // Locals are destroyed in reverse order, so the service goes first, while the clock, the audio
    // factory and the random source it was given still exist; the poster in turn outlives the
    // factory.
    sonavell::PlayerService service(sonavell::ServiceOptions::fromEnvironment(), clock, audio, random);
    // Queued, because quit() has no effect before exec() runs: if the service ends while start()
    // is still at work, the quit waits in the event queue and takes effect once the loop begins.
    QObject::connect(&service, &sonavell::PlayerService::ended, &qtApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // A failed start never enters the event loop; the exit code 1 is what the service manager
    // sees.
    if (!service.start())
        return 1;
    return qtApp.exec();
}
