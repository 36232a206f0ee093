// The program: start-up, then the event loop until the program ends.

#include "app/Application.h"
#include "app/Language.h"
#include "calendar/Clock.h"
#include "playback/RandomSource.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "qt/QtEventPoster.h"
#include "ui/CalendarFiles.h"
#include "ui/DesktopModules.h"
#include "ui/Texts.h"
#include "plans/Folders.h"
#include "system/CommandLine.h"
#include "system/HeapTrimmer.h"
#include "system/InstanceLock.h"
#include "system/Settings.h"
#include "system/RunSheetCommand.h"

#include <cstdio>
#include <QApplication>

#include <clocale>
#include <ctime>
#include <iostream>

namespace {

// The holiday import runs without a display, before anything of the window program.
int importHolidays(int argc, char* argv[], const sonavell::CommandLine& command)
{
    std::setlocale(LC_ALL, "");
    // The module is found from the program's folder, which Qt knows only from an application.
    QCoreApplication locator(argc, argv);
    // It speaks the program's language, as the window would.
    sonavell::installProgramLanguage(locator);
    QString why;
    const sonavell::CalendarFiles* files = sonavell::calendarFiles(&why);
    if (!files) {
        std::cerr << sonavell::texts::holidayImportUnavailable().arg(why).toStdString() << '\n';
        return 1;
    }
    sonavell::SystemClock clock;
    const sonavell::settings::MakeupWeekday makeup = sonavell::settings::makeupWeekday();
    if (!makeup.unreadValue.isEmpty())
        std::cerr << "sonavell: sonavell.conf: [calendar] makeup_weekday=" << makeup.unreadValue.toStdString()
                  << " 无法识别（应为 1 至 7 或星期的名称），调休上班日按周一响铃。\n";
    const sonavell::ical::ImportCommandContext context {
        sonavell::planFolder(), clock,
        [] { return sonavell::InstanceLock::isHeldInFolder(sonavell::InstanceLock::defaultFolder()); },
        std::cout, std::cerr, sonavell::calendarTexts(), makeup.weekday};
    return files->runImportHolidaysCommand({command.calendarFile, command.from, command.to, command.confirmed}, context);
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any display is needed: help, version, wrong arguments and the commands that
    // play nothing end here.
    const sonavell::CommandLine command =
        sonavell::parseCommandLine(sonavell::Program::window, sonavell::argumentList(argc, argv));
    switch (command.action) {
    case sonavell::CommandLine::Action::play: break;
    case sonavell::CommandLine::Action::runSheet: return sonavell::runSheetCommand(command.runSheetDays);
    case sonavell::CommandLine::Action::importHolidays: return importHolidays(argc, argv, command);
    case sonavell::CommandLine::Action::help:
    case sonavell::CommandLine::Action::version:
    case sonavell::CommandLine::Action::wrong:
    case sonavell::CommandLine::Action::setWebPassword:
    case sonavell::CommandLine::Action::addWebUser:
    case sonavell::CommandLine::Action::removeWebUser:
    case sonavell::CommandLine::Action::emergency:
    case sonavell::CommandLine::Action::endEmergency: return sonavell::answerCommandLine(command);
    }
    sonavell::HeapTrimmer::configureForLongRuns();
    // The output named in sonavell.conf decides which plugins stay.
    sonavell::settings::exportAudioSink();
    // Before the window's allocations, so that the memory handed back is reused by them.
    // A zone that does not read is left out, and said so to the journal.
    const sonavell::settings::ZoneSettings zones = sonavell::settings::zones();
    for (const QString& problem : zones.problems)
        std::fprintf(stderr, "sonavell.conf: %s\n", qPrintable(problem));
    sonavell::GstAudioGraphFactory::releaseUnusedPlugins(!zones.zones.empty());
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    sonavell::installProgramLanguage(qtApp);
    // The user's locale for the runtime's text functions; Qt sets it too, but say so.
    std::setlocale(LC_ALL, "");

    sonavell::SystemClock clock;
    sonavell::SeededRandom random(std::uint32_t(std::time(nullptr)));
    sonavell::QtEventPoster poster;
    sonavell::GstAudioGraphFactory audio(poster);
    audio.setZones(zones.zones);

    sonavell::Application app(sonavell::StartupOptions::fromEnvironment(), clock, audio, random);
    QObject::connect(&app, &sonavell::Application::ended, &qtApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The arguments were checked above; a second start hands them to the running window.
    const QStringList commandLine = QCoreApplication::arguments().mid(1);
    if (!app.start(commandLine))
        return 0;
    app.applyCommandLine(commandLine);
    return qtApp.exec();
}
