#include "system/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

namespace sonavell {
namespace {

const char* programName(Program program)
{
    return program == Program::window ? "sonavell" : "sonavelld";
}

QString usageLines(Program program)
{
    if (program == Program::window)
        return QStringLiteral("Usage: sonavell [1]\n"
                              "       sonavell --run-sheet [DAYS]\n"
                              "       sonavell --import-holidays FILE.ics [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--yes]\n");
    return QStringLiteral("Usage: sonavelld\n"
                          "       sonavelld --run-sheet [DAYS]\n"
                          "       sonavelld --set-web-password\n"
                          "       sonavelld --add-web-user NAME ROLE\n"
                          "       sonavelld --remove-web-user NAME\n");
}

std::optional<int> parseDays(const QString& text)
{
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || text.size() > 2 || text.front() < u'0' || text.front() > u'9' || days < 1
        || days > CommandLine::kMaxRunSheetDays)
        return std::nullopt;
    return days;
}

CommandLine wrong(Program program, const QString& why)
{
    CommandLine line;
    line.action = CommandLine::Action::wrong;
    line.text = QStringLiteral("%1: %2\n%3Try '%1 --help' for more information.\n")
                    .arg(QLatin1String(programName(program)), why, usageLines(program));
    return line;
}

} // namespace

CommandLine parseCommandLine(Program program, const QStringList& arguments)
{
    const bool window = program == Program::window;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption runSheet(
        QStringLiteral("run-sheet"),
        QStringLiteral("Print every bell from now to the end of the DAYS-th day (1 to 31, default 7, today "
                       "the first), tab-separated, and exit. Plays nothing and writes nothing."));
    const QCommandLineOption importHolidays(
        QStringLiteral("import-holidays"),
        QStringLiteral("Print the holiday ranges the iCalendar file FILE.ics would add to the list, and exit."));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("With --import-holidays: expand recurring events from this day "
                                                 "(default: January 1 of this year)."),
                                  QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("With --import-holidays: expand recurring events up to this day "
                                               "(default: December 31 of next year)."),
                                QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 QStringLiteral("With --import-holidays: add the ranges and save the holiday list."));
    const QCommandLineOption setWebPassword(
        QStringLiteral("set-web-password"),
        QStringLiteral("Set the web console's password (asked twice on a terminal, else one line of standard "
                       "input) and exit."));
    const QCommandLineOption addWebUser(
        QStringLiteral("add-web-user"),
        QStringLiteral("Add a user of the web console with ROLE 查看 (view: every page, no button), 值班 (duty: "
                       "stop, stop all, ring now) or 管理 (admin: all that and the users); the password is asked "
                       "twice on a terminal, else read as one line of standard input. Then exit."),
        QStringLiteral("NAME"));
    const QCommandLineOption removeWebUser(QStringLiteral("remove-web-user"),
                                           QStringLiteral("Remove a user of the web console (never the last "
                                                          "管理) and exit."),
                                           QStringLiteral("NAME"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(runSheet);
    if (window) {
        parser.addOption(importHolidays);
        parser.addOption(from);
        parser.addOption(to);
        parser.addOption(yes);
        parser.addPositionalArgument(QStringLiteral("1"), QStringLiteral("Start hidden in the notification area."),
                                     QStringLiteral("[1]"));
        // The options Qt's own application object takes out of the command line later
        // (scripts/screenshot.sh gives -qwindowgeometry): accepted, not listed.
        for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                 "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                                 "stylesheet", "qmljsdebugger"}) {
            QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
            QCommandLineOption option {QLatin1String(name)};
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    } else {
        parser.addOption(setWebPassword);
        parser.addOption(addWebUser);
        parser.addOption(removeWebUser);
    }
    if (!parser.parse(arguments))
        return wrong(program, parser.errorText());

    CommandLine line;
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::help;
        // The parser's own usage line names the program only through an application object,
        // which comes later: ours replaces it, the option table stays the parser's.
        const QString table = parser.helpText();
        line.text = (window ? QStringLiteral("Sonavell plays MP3 music at scheduled minutes, unattended.\n\n")
                            : QStringLiteral("The Sonavell player without a window, for a service manager.\n\n"))
                    + usageLines(program) + QLatin1Char('\n') + table.mid(table.indexOf(QStringLiteral("Options:")));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::version;
        line.text = QStringLiteral("%1 %2\n").arg(QLatin1String(programName(program)), QStringLiteral(SONAVELL_VERSION));
        return line;
    }

    const int commands = int(parser.isSet(runSheet)) + int(window && parser.isSet(importHolidays))
                         + int(!window && parser.isSet(setWebPassword)) + int(!window && parser.isSet(addWebUser))
                         + int(!window && parser.isSet(removeWebUser));
    if (commands > 1)
        return wrong(program, QStringLiteral("one command at a time"));
    if (window && !parser.isSet(importHolidays)) {
        for (const QCommandLineOption* option : {&from, &to, &yes})
            if (parser.isSet(*option))
                return wrong(program, QStringLiteral("--%1 belongs to --import-holidays").arg(option->names().constFirst()));
    }

    if (parser.isSet(runSheet)) {
        line.action = CommandLine::Action::runSheet;
        if (positional.size() > 1)
            return wrong(program, QStringLiteral("--run-sheet takes one DAYS"));
        if (positional.size() == 1) {
            const std::optional<int> days = parseDays(positional.constFirst());
            if (!days)
                return wrong(program, QStringLiteral("--run-sheet DAYS: a whole number from 1 to %1, not '%2'")
                                          .arg(CommandLine::kMaxRunSheetDays)
                                          .arg(positional.constFirst()));
            line.runSheetDays = *days;
        }
        return line;
    }
    if (window && parser.isSet(importHolidays)) {
        line.action = CommandLine::Action::importHolidays;
        if (positional.size() != 1)
            return wrong(program, QStringLiteral("--import-holidays takes one FILE.ics"));
        line.calendarFile = positional.constFirst().toStdString();
        if (parser.isSet(from))
            line.from = parser.value(from).toStdString();
        if (parser.isSet(to))
            line.to = parser.value(to).toStdString();
        line.confirmed = parser.isSet(yes);
        return line;
    }
    if (!window && parser.isSet(setWebPassword)) {
        if (!positional.isEmpty())
            return wrong(program, QStringLiteral("--set-web-password takes no argument"));
        line.action = CommandLine::Action::setWebPassword;
        return line;
    }
    if (!window && parser.isSet(addWebUser)) {
        if (positional.size() != 1)
            return wrong(program, QStringLiteral("--add-web-user takes NAME and ROLE (查看, 值班, 管理 or view, duty, admin)"));
        line.action = CommandLine::Action::addWebUser;
        line.webUserName = parser.value(addWebUser);
        line.webUserRole = positional.constFirst();
        return line;
    }
    if (!window && parser.isSet(removeWebUser)) {
        if (!positional.isEmpty())
            return wrong(program, QStringLiteral("--remove-web-user takes one NAME"));
        line.action = CommandLine::Action::removeWebUser;
        line.webUserName = parser.value(removeWebUser);
        return line;
    }

    // The start of the player itself.
    if (window && positional == QStringList {QStringLiteral("1")}) {
        line.startInTray = true;
        return line;
    }
    if (!positional.isEmpty())
        return wrong(program, QStringLiteral("unknown argument '%1'").arg(positional.constFirst()));
    return line;
}

QStringList argumentList(int argc, char* argv[])
{
    QStringList list;
    for (int k = 0; k < argc; ++k)
        list << QString::fromLocal8Bit(argv[k]);
    return list;
}

int answerCommandLine(const CommandLine& line)
{
    const QByteArray text = line.text.toLocal8Bit();
    std::FILE* stream = line.action == CommandLine::Action::wrong ? stderr : stdout;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    if (line.action == CommandLine::Action::wrong)
        return 2;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace sonavell
