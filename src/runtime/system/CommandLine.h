#pragma once
// The command lines of sonavell and sonavelld, each read by one QCommandLineParser before
// anything else of the program starts: a command that ends at once (help, version, the run
// sheet, the holiday import, the web console's users), the player's own start, or wrong arguments,
// which start nothing and exit with status 2.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace sonavell {

enum class Program { window, service };

struct CommandLine {
    enum class Action {
        play, help, version, runSheet, importHolidays, setWebPassword, addWebUser, removeWebUser,
        emergency, endEmergency, wrong
    };
    static constexpr int kDefaultRunSheetDays = 7;
    static constexpr int kMaxRunSheetDays = 31;

    Action action = Action::play;
    // `sonavell 1`: the window starts hidden in the notification area.
    bool startInTray = false;
    int runSheetDays = kDefaultRunSheetDays;
    // --import-holidays FILE [--from DAY] [--to DAY] [--yes]; the days are checked by the
    // import, which knows the dates a plan file can hold.
    std::string calendarFile;
    std::optional<std::string> from;
    std::optional<std::string> to;
    bool confirmed = false;
    // --add-web-user NAME ROLE, --remove-web-user NAME; the role is checked by the command.
    QString webUserName;
    QString webUserRole;
    // sonavelld --emergency FILE: the file as an absolute path, for the running player.
    QString emergencyContent;
    // For help and version the text for standard output; for wrong arguments what is wrong,
    // followed by the usage, for standard error.
    QString text;
};

// `arguments` as the program was given them, its own name first.
CommandLine parseCommandLine(Program program, const QStringList& arguments);
// argv as Qt reads it, in the locale's encoding, without needing an application object.
QStringList argumentList(int argc, char* argv[]);
// For help, version and wrong arguments: prints the text where it belongs and gives the
// exit status, 0 or 2.
int answerCommandLine(const CommandLine& line);

} // namespace sonavell
