/*
 * Turns the arguments of the window program and the service into one CommandLine value: an action
 * with its operands, or a finished text for help, version and mistakes. Parsing carries nothing
 * out; it looks at the disk only to tell an emergency file from a text to be spoken. Help and
 * version win over the commands, then at most one command is allowed, then that command checks its
 * own arguments, and what is left is the plain start of the player. answerCommandLine() prints the
 * finished text and gives the exit status.
 */
#include "system/CommandLine.h"

#include "system/ProgramLanguage.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace sonavell {
namespace {

const char* programName(Program program)
{
    return program == Program::window ? "sonavell" : "sonavelld";
}

// The text in the program's language: the command line speaks as its windows and messages do.
// The service has no translation file of its own, so both forms stand here.
QString say(const char* chinese, const char* english)
{
    // Both forms must hold the same placeholders, since callers apply arg() to whichever one is
    // chosen.
    return QString::fromUtf8(programLanguage() == ProgramLanguage::english ? english : chinese);
}

// Written by hand, not made from the parser's options: an option added in parseCommandLine() shows
// in the option table by itself, but in these lines only if added here.
QString usageLines(Program program)
{
    if (program == Program::window)
        return say("用法：sonavell [1]\n"
                   "      sonavell --run-sheet [天数]\n"
                   "      sonavell --import-holidays 日历文件.ics [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--yes]\n",
                   "Usage: sonavell [1]\n"
                   "       sonavell --run-sheet [DAYS]\n"
                   "       sonavell --import-holidays FILE.ics [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--yes]\n");
    return say("用法：sonavelld\n"
               "      sonavelld --run-sheet [天数]\n"
               "      sonavelld --set-web-password\n"
               "      sonavelld --add-web-user 用户名 角色\n"
               "      sonavelld --remove-web-user 用户名\n"
               "      sonavelld --emergency 声音文件|文字\n"
               "      sonavelld --end-emergency\n",
               "Usage: sonavelld\n"
               "       sonavelld --run-sheet [DAYS]\n"
               "       sonavelld --set-web-password\n"
               "       sonavelld --add-web-user NAME ROLE\n"
               "       sonavelld --remove-web-user NAME\n"
               "       sonavelld --emergency FILE|TEXT\n"
               "       sonavelld --end-emergency\n");
}

// Qt's own words in the parser's option table and errors, in the program's language.
QString parserText(QString text)
{
    if (programLanguage() == ProgramLanguage::english)
        return text;
    // Only Qt's two headings need replacing; the descriptions were already given to the parser in
    // the program's language.
    text.replace(QStringLiteral("Options:"), QStringLiteral("选项："));
    text.replace(QStringLiteral("Arguments:"), QStringLiteral("参数："));
    return text;
}

// Qt's error text is English here, so the Chinese message is built from its parts. An unknown
// option is named from the parser's list, the first one if there are several. An error without a
// quoted part is passed on as Qt wrote it.
QString parseError(const QCommandLineParser& parser)
{
    if (programLanguage() == ProgramLanguage::english)
        return parser.errorText();
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("未知选项 '%1'").arg(parser.unknownOptionNames().constFirst());
    // "Missing value after '--from'.": the option is the quoted part.
    const QString error = parser.errorText();
    const qsizetype first = error.indexOf(u'\'');
    const qsizetype last = error.lastIndexOf(u'\'');
    if (first >= 0 && last > first)
        return QStringLiteral("选项 %1 缺少取值").arg(error.mid(first + 1, last - first - 1));
    return error;
}

// toInt() alone would also take a sign or leading blanks, so the first character must be a digit:
// "+7" is refused, "07" gives 7, and "100" fails on its length. The test of ok must stay first: an
// empty text fails there, before front() is called on it.
std::optional<int> parseDays(const QString& text)
{
    bool ok = false;
    const int days = text.toInt(&ok);
    if (!ok || text.size() > 2 || text.front() < u'0' || text.front() > u'9' || days < 1
        || days > CommandLine::kMaxRunSheetDays)
        return std::nullopt;
    return days;
}

// The three values go into one arg() call, which fills the places in a single pass. With chained
// calls, a "%3" typed by the user and quoted in the reason would itself be replaced. The action
// set here makes answerCommandLine() write to standard error and return 2.
CommandLine wrong(Program program, const QString& why)
{
    CommandLine line;
    line.action = CommandLine::Action::wrong;
    line.text = say("%1：%2\n%3更多信息请运行 '%1 --help'。\n", "%1: %2\n%3Try '%1 --help' for more information.\n")
                    .arg(QLatin1String(programName(program)), why, usageLines(program));
    return line;
}

} // namespace

// The first entry of the list must be the program's name, as argumentList() gives it, because the
// parser skips it. The order of the checks below decides which message a faulty line gets.
CommandLine parseCommandLine(Program program, const QStringList& arguments)
{
    const bool window = program == Program::window;
    QCommandLineParser parser;
    // Without this mode -platform would be read as a row of one-letter options; Qt's own options
    // are usually given with a single dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Plain options rather than the parser's built-in help and version, so that their descriptions
    // and texts can be in the program's language.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  say("显示本帮助并退出。", "Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), say("显示版本并退出。", "Show the version and exit."));
    // Takes no value of its own, because an option's value could not be left out: DAYS is read as
    // a positional argument further down.
    const QCommandLineOption runSheet(
        QStringLiteral("run-sheet"),
        say("列出从现在到第“天数”天结束（1 至 31，默认 7，今天算第一天）的每次播放，以制表符分隔，然后退出。"
            "不播放，也不写任何文件。",
            "Print every bell from now to the end of the DAYS-th day (1 to 31, default 7, today "
            "the first), tab-separated, and exit. Plays nothing and writes nothing."));
    const QCommandLineOption importHolidays(
        QStringLiteral("import-holidays"),
        say("列出 iCalendar 日历文件中将要添加的节假日和调休上班日，然后退出。",
            "Print the holiday ranges and make-up workdays the iCalendar file FILE.ics would add, and exit."));
    const QCommandLineOption from(QStringLiteral("from"),
                                  say("与 --import-holidays 一起使用：重复事件从这一天起展开（默认为今年 1 月 1 日）。",
                                      "With --import-holidays: expand recurring events from this day "
                                      "(default: January 1 of this year)."),
                                  QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption to(QStringLiteral("to"),
                                say("与 --import-holidays 一起使用：重复事件展开到这一天（默认为明年 12 月 31 日）。",
                                    "With --import-holidays: expand recurring events up to this day "
                                    "(default: December 31 of next year)."),
                                QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 say("与 --import-holidays 一起使用：添加这些节假日和调休上班日并保存。",
                                     "With --import-holidays: add the ranges and the make-up workdays, and save them."));
    const QCommandLineOption setWebPassword(
        QStringLiteral("set-web-password"),
        say("设置网页控制台的密码（在终端上输入两次，否则从标准输入读一行），然后退出。",
            "Set the web console's password (asked twice on a terminal, else one line of standard "
            "input) and exit."));
    // An option takes one value, so NAME is the value and ROLE the positional argument after it.
    const QCommandLineOption addWebUser(
        QStringLiteral("add-web-user"),
        say("添加网页控制台的用户，角色为 查看（所有页面，无按钮）、值班（停止、全部停止、立即播放）或 管理"
            "（以上全部，以及用户管理）；密码在终端上输入两次，否则从标准输入读一行；然后退出。",
            "Add a user of the web console with ROLE 查看 (view: every page, no button), 值班 (duty: "
            "stop, stop all, ring now) or 管理 (admin: all that and the users); the password is asked "
            "twice on a terminal, else read as one line of standard input. Then exit."),
        say("用户名", "NAME"));
    const QCommandLineOption removeWebUser(QStringLiteral("remove-web-user"),
                                           say("删除网页控制台的用户（最后一个管理用户除外），然后退出。",
                                               "Remove a user of the web console (never the last 管理) and exit."),
                                           say("用户名", "NAME"));
    const QCommandLineOption emergency(
        QStringLiteral("emergency"),
        say("让正在运行的播放程序开始紧急广播：以最大音量反复播放这个声音文件，其他声音全部静音，直到结束；然后退出。",
            "Have the running player start the emergency broadcast: the sound file at full volume, over and "
            "over, every other sound silent, until ended. Then exit."),
        say("声音文件", "FILE"));
    const QCommandLineOption endEmergency(QStringLiteral("end-emergency"),
                                          say("结束正在进行的紧急广播，然后退出。", "End the emergency broadcast, then exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(runSheet);
    if (window) {
        parser.addOption(importHolidays);
        parser.addOption(from);
        parser.addOption(to);
        parser.addOption(yes);
        parser.addPositionalArgument(QStringLiteral("1"), say("启动时隐藏到通知区域（托盘）。", "Start hidden in the notification area."),
                                     QStringLiteral("[1]"));
        // The options Qt's own application object takes out of the command line later
        // (scripts/screenshot.sh gives -qwindowgeometry): accepted, not listed.
        for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                 "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                                 "stylesheet", "qmljsdebugger"}) {
            // The value name makes the parser take the next word along: in "-style fusion" the
            // second word would otherwise be left as an unknown argument.
            QCommandLineOption option(QLatin1String(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        // These are switches without a value; given a value name they would swallow a following
        // "1".
        for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
            // The braces matter: with round brackets this line would declare a function instead of
            // an option.
            QCommandLineOption option {QLatin1String(name)};
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    } else {
        parser.addOption(setWebPassword);
        parser.addOption(addWebUser);
        parser.addOption(removeWebUser);
        parser.addOption(emergency);
        parser.addOption(endEmergency);
    }
    // parse() only reports a mistake, whereas process() would print Qt's own message and end the
    // program. An unknown option fails here even beside --help.
    if (!parser.parse(arguments))
        return wrong(program, parseError(parser));

    CommandLine line;
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::help;
        // The parser's own usage line names the program only through an application object,
        // which comes later: ours replaces it, the option table stays the parser's.
        const QString table = parser.helpText();
        // The table is cut at the English heading first and its headings are translated
        // afterwards; the other way round the search would no longer find "Options:".
        line.text = (window ? say("Sonavell 在设定的时间自动播放 MP3 音乐，无需值守。\n\n",
                                  "Sonavell plays MP3 music at scheduled minutes, unattended.\n\n")
                            : say("没有窗口的 Sonavell 播放程序，供服务管理器启动。\n\n",
                                  "The Sonavell player without a window, for a service manager.\n\n"))
                    + usageLines(program) + QLatin1Char('\n')
                    + parserText(table.mid(table.indexOf(QStringLiteral("Options:"))));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::version;
        line.text = QStringLiteral("%1 %2\n").arg(QLatin1String(programName(program)), QStringLiteral(SONAVELL_VERSION));
        return line;
    }

    // The window and service tests come before isSet(), since Qt prints a warning when asked about
    // an option the parser was never given. With --run-sheet and --end-emergency together the sum
    // is 2 and the line is refused.
    const int commands = int(parser.isSet(runSheet)) + int(window && parser.isSet(importHolidays))
                         + int(!window && parser.isSet(setWebPassword)) + int(!window && parser.isSet(addWebUser))
                         + int(!window && parser.isSet(removeWebUser)) + int(!window && parser.isSet(emergency))
                         + int(!window && parser.isSet(endEmergency));
    if (commands > 1)
        return wrong(program, say("一次只能执行一个命令", "one command at a time"));
    if (window && !parser.isSet(importHolidays)) {
        for (const QCommandLineOption* option : {&from, &to, &yes})
            if (parser.isSet(*option))
                return wrong(program, say("--%1 只能与 --import-holidays 一起使用", "--%1 belongs to --import-holidays")
                                          .arg(option->names().constFirst()));
    }

    if (parser.isSet(runSheet)) {
        line.action = CommandLine::Action::runSheet;
        if (positional.size() > 1)
            return wrong(program, say("--run-sheet 只接受一个天数", "--run-sheet takes one DAYS"));
        if (positional.size() == 1) {
            // Without DAYS this is passed over and runSheetDays keeps the default of CommandLine.
            // In the message the limit is filled in before the user's word, so a percent sign in
            // that word is left alone.
            const std::optional<int> days = parseDays(positional.constFirst());
            if (!days)
                return wrong(program, say("--run-sheet 的天数应为 1 至 %1 的整数，而不是 '%2'",
                                          "--run-sheet DAYS: a whole number from 1 to %1, not '%2'")
                                          .arg(CommandLine::kMaxRunSheetDays)
                                          .arg(positional.constFirst()));
            line.runSheetDays = *days;
        }
        return line;
    }
    if (window && parser.isSet(importHolidays)) {
        line.action = CommandLine::Action::importHolidays;
        if (positional.size() != 1)
            return wrong(program, say("--import-holidays 只接受一个日历文件", "--import-holidays takes one FILE.ics"));
        line.calendarFile = positional.constFirst().toStdString();
        // The dates go on as typed, with no check of their form here; one that is not given leaves
        // its field as CommandLine made it.
        if (parser.isSet(from))
            line.from = parser.value(from).toStdString();
        if (parser.isSet(to))
            line.to = parser.value(to).toStdString();
        line.confirmed = parser.isSet(yes);
        return line;
    }
    // The password itself is asked for later, as the help says, so a word after the option is
    // refused and not taken for it.
    if (!window && parser.isSet(setWebPassword)) {
        if (!positional.isEmpty())
            return wrong(program, say("--set-web-password 不接受参数", "--set-web-password takes no argument"));
        line.action = CommandLine::Action::setWebPassword;
        return line;
    }
    if (!window && parser.isSet(addWebUser)) {
        if (positional.size() != 1)
            return wrong(program, say("--add-web-user 需要用户名和角色（查看、值班、管理，或 view、duty、admin）",
                                      "--add-web-user takes NAME and ROLE (查看, 值班, 管理 or view, duty, admin)"));
        // The role goes on as typed; it is not compared here with the names in the message above.
        line.action = CommandLine::Action::addWebUser;
        line.webUserName = parser.value(addWebUser);
        line.webUserRole = positional.constFirst();
        return line;
    }
    if (!window && parser.isSet(removeWebUser)) {
        if (!positional.isEmpty())
            return wrong(program, say("--remove-web-user 只接受一个用户名", "--remove-web-user takes one NAME"));
        line.action = CommandLine::Action::removeWebUser;
        line.webUserName = parser.value(removeWebUser);
        return line;
    }

    if (!window && (parser.isSet(emergency) || parser.isSet(endEmergency))) {
        if (parser.isSet(endEmergency)) {
            if (!positional.isEmpty() || parser.isSet(emergency))
                return wrong(program, say("--end-emergency 不接受参数", "--end-emergency takes no argument"));
            line.action = CommandLine::Action::endEmergency;
            return line;
        }
        // A text of several words must be quoted as one argument: unquoted, the second word is
        // left as a positional argument and ends here.
        if (!positional.isEmpty())
            return wrong(program, say("--emergency 只接受一个声音文件", "--emergency takes one FILE"));
        const QString file = parser.value(emergency);
        // An empty pair of quotes counts as a value for the parser, so it has to be caught here.
        if (file.isEmpty())
            return wrong(program, say("--emergency 需要一个声音文件", "--emergency takes a FILE"));
        line.action = CommandLine::Action::emergency;
        // The player runs elsewhere: it is told a file's path from the root. What names no
        // file and does not look like a path or an MP3 file's name is a text to be spoken,
        // so that a mistyped file name fails rather than being read out.
        const bool text = !QFileInfo::exists(file) && !file.contains(QLatin1Char('/'))
            && !file.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
        // "Fire drill" with no file of that name goes on as text. "bell.mp3" goes on as a path
        // whether or not it exists, and so does "sounds/bell", because of the slash. A relative
        // path is completed from this program's working folder, which need not be the player's.
        line.emergencyContent = text ? file : QFileInfo(file).absoluteFilePath();
        return line;
    }

    // The start of the player itself.
    if (window && positional == QStringList {QStringLiteral("1")}) {
        // Exactly one "1" gets here; a "2" falls through to the unknown argument below.
        line.startInTray = true;
        return line;
    }
    if (!positional.isEmpty())
        return wrong(program, say("未知参数 '%1'", "unknown argument '%1'").arg(positional.constFirst()));
    // The action was never set on this way, so its default is what stands for running the player.
    return line;
}

// Built from argv because the parsing comes before there is an application object to ask. The
// program's name stays in as the first entry.
QStringList argumentList(int argc, char* argv[])
{
    QStringList list;
    for (int k = 0; k < argc; ++k)
        list << QString::fromLocal8Bit(argv[k]);
    return list;
}

// Meant for help, version and wrong, the actions that carry a text; for another one the text is
// empty and nothing is printed. The result is the exit status: 0 when printed, 1 when standard
// output failed, 2 for a wrong command line.
int answerCommandLine(const CommandLine& line)
{
    const QByteArray text = line.text.toLocal8Bit();
    std::FILE* stream = line.action == CommandLine::Action::wrong ? stderr : stdout;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stream);
    if (line.action == CommandLine::Action::wrong)
        return 2;
    // Standard output is buffered, so a full disk may show only when the buffer is flushed;
    // without this the program would report success for a text that was never written.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace sonavell
