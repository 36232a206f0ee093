#pragma once
// The web console as the programs see it: what the console may read of the player and ask of
// it (ConsoleBackend), its settings, and the loader. The console itself, with Qt HttpServer,
// Qt Network and libsodium, lives in a module of its own (libsonavell-web.so) that is loaded
// only when `[web] listen` is set, so that a service without a console maps none of it.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace sonavell::web {

// A row of the now-playing list, with the texts of the window's pane.
struct NowPlayingRow {
    QString planName;
    QString progress;    // "正在初始化…", "已播放 12/60 秒", "正在播放第 1/3 次"
    QString contentPath;
    QString order;       // "顺序" or "随机"
    int percent = -1;    // how far it is to its limit; -1 while it waits
};

// A plan that can be played now. `key` names it in a form: its kind and position.
struct PlanChoice {
    QString key;
    QString kind;        // "一次", "每天", "每周", "每月"
    QString name;
    QString contentPath;
    QString limit;       // "60 秒" or "3 次"
};

// A holiday range: the periodic plans stay silent on its days.
struct HolidayRow {
    QString name;
    QDate first;
    QDate last;
    bool enabled = true;
};

// An occurrence of the schedule, in the order the scheduler would queue it.
struct Occurrence {
    QDateTime at;        // local wall-clock time, no zone
    QString kind;
    QString planName;
    QString contentPath;
    QString limit;
    int limitSeconds = 0; // the length of a limit in seconds; 0 for a count of plays
    QString status;      // "将播放" or "节假日：" and the holiday's name
};

// A line of playLog.txt or noticeLog.txt.
struct LogLine {
    QString time;
    QString category;
    QString message;
};

enum class StopAnswer { stopped, gone };
// What became of the console's emergency button.
enum class EmergencyAnswer { started, alreadyOn, notSet, failed };

// A line of auditLog.txt.
struct AuditRow {
    QString time;
    QString actor;
    QString action;
    QString detail;
};

// A plan's or a holiday's entry as an edit form holds it: texts as typed, the way the window's
// dialogs hold them. Dates are "yyyy-MM-dd", times "HH:mm".
struct EditFields {
    QString name;
    bool folder = false;   // a folder rather than a single file
    QString path;
    bool byCount = false;  // limited by plays rather than seconds
    QString limit;
    bool random = false;
    QString date;          // a one-time plan's date and time
    QString time;
    QString hour;          // periodic plans
    QString minute;
    QString day;           // monthly plans
    QList<bool> weekdays = QList<bool>(7, false); // 0 = Sunday
    bool limitRange = false;
    QString rangeStart;    // a periodic plan's date range, a holiday's dates
    QString rangeEnd;
};

// The school's calendar as its edit form holds it: the day types one a line, each weekday's
// type (Sunday first), the one-date overrides and the make-up workdays one a line.
struct CalendarFields {
    QString dayTypes;
    QStringList weekdayTypes = QStringList(7, QString());
    QString overrides;
    QString makeupDays;
    QString signature; // of the calendar the form was filled from
};

// The kinds of list as the console names them: one-time, daily, weekly, monthly plans and holidays.
enum class ListKind { once, everyday, everyweek, everymonth, holiday };

// A row of a list as the edit page shows it: its position and signature name it in a form.
struct EditRow {
    int index = 0;
    QString signature;
    QString summary;       // the record in one line, as the audit log has it
    bool disabled = false;
    EditFields fields;
};

struct EditRequest {
    enum class Action { add, modify, remove, disable, enable, sortByName };
    Action action = Action::add;
    ListKind kind = ListKind::everyday;
    int index = 0;         // the row of modify, remove, disable and enable
    QString signature;
    EditFields fields;     // of add and modify
};

struct EditAnswer {
    enum class Status { done, refused, busy, gone, changedElsewhere, failed, invalid };
    Status status = Status::done;
    QString message;       // why it was refused or failed, as the window would say it; when
                           // done, what went wrong beside it
    QString field;         // the form's field the refusal is about
    QStringList corrections; // numbers stored other than typed, one line each
};

// An entry of an uploaded iCalendar file as its preview lists it: a holiday (a rest day) or a
// make-up workday of the school's calendar.
struct ImportedEntry {
    bool makeupWorkday = false;
    QString name;
    QDate first;            // a make-up workday's day
    QDate last;
    int ringsAsWeekday = 1; // a make-up workday's: 0 = Sunday ... 6
    bool held = false;      // the holiday list or the calendar has it already
};

// What an uploaded backup would make of each list: the kind ("一次"...), how many entries it
// holds now and would hold after. `error` instead when the archive is not one to restore.
struct RestorePreview {
    struct Row {
        QString kind;
        int before = 0;
        int after = 0;
    };
    QString error;
    QList<Row> rows;
};

// The occurrences of a run sheet read piece by piece, on one thread at a time.
class OccurrencePieces {
public:
    virtual ~OccurrencePieces() = default;
    // The rows of the next whole minutes: about `count` of them (more only where one minute
    // holds more); empty after the last.
    virtual QList<Occurrence> next(int count) = 0;
};

// What the console's pages and files are made of: taken on the thread of the player's event
// loop in a moment (the rows of the queue, the lists as they stand), then read on the
// console's own threads while the player goes on. Every call may come on any thread.
class ConsoleSnapshot {
public:
    virtual ~ConsoleSnapshot() = default;

    virtual QList<NowPlayingRow> nowPlaying() const = 0;
    // The plans that can be played now, one-time, daily, weekly and monthly ones in list order:
    // `count` of them from the `first`-th on.
    virtual QList<PlanChoice> plans(int first, int count) const = 0;
    // The holiday ranges in list order, `count` of them from the `first`-th on.
    virtual QList<HolidayRow> holidays(int first, int count) const = 0;
    // Occurrences from the snapshot's minute to the end of the `days`-th day (today is the
    // first), at most `limit` of them.
    virtual QList<Occurrence> occurrences(int days, int limit) const = 0;
    // The same occurrences in pieces, for a file of all of them.
    virtual std::unique_ptr<OccurrencePieces> occurrencePieces(int days) const = 0;
    // The newest lines of the logs, newest last.
    virtual QList<LogLine> latestNotices(int count) const = 0;
    virtual QList<LogLine> latestPlayLog(int count) const = 0;
    // Rows of a list for its edit page, `count` from the `first`-th on, and how many there are.
    virtual QList<EditRow> editRows(ListKind kind, int first, int count, int* total) const = 0;
    // What the add form of a kind opens with, at the snapshot's minute.
    virtual EditFields newEntry(ListKind kind) const = 0;
    // The ten plan files of the lists as one ZIP archive, as the window's backup writes it;
    // empty, with `why` set, when it cannot be made.
    virtual QByteArray planArchive(QString* why) const = 0;
    // The school's calendar as its form shows it.
    virtual CalendarFields calendarEntry() const = 0;
    // With a standby group: the leading player, since when (UTC), this player, and "leading"
    // or "standing by"; else empty.
    virtual QStringList standby() const { return {}; }
};

// What the console may see of the player and ask of it. All calls come on the thread of the
// player's event loop, and each returns at once.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;

    virtual std::shared_ptr<const ConsoleSnapshot> snapshot() const = 0;

    // Stops row `row` if it still is the request of that plan and content, as the window's
    // stop command does; `gone` when the row no longer exists.
    virtual StopAnswer stop(int row, const QString& planName, const QString& contentPath) = 0;
    // Stops every request, playing or waiting, as the window's stop command does for each
    // row; returns how many.
    virtual int stopAll() = 0;

    // Queues the plan of `key`, if it still bears that name, exactly as if it had fired;
    // false when no such plan is there any more.
    virtual bool ringNow(const QString& key, const QString& planName) = 0;

    // One edit of a list by `actor`, with the window's rules and messages, saved at once and
    // written to the audit log; refused while the window edits the same list.
    virtual EditAnswer edit(const EditRequest& request, const QString& actor) = 0;
    // The school's calendar from its form, the same way.
    virtual EditAnswer editCalendar(const CalendarFields& fields, const QString& actor) = 0;
    // Starts the emergency broadcast of what sonavell.conf names ([emergency] content: the
    // browser never names a file); `by` is who asked, for the play log.
    virtual EmergencyAnswer startEmergency(const QString& by) = 0;
    // False when none was on.
    virtual bool endEmergency(const QString& by) = 0;

    // Marks the entries that the holiday list or the school's calendar holds already, as the
    // window's import dialog marks them.
    virtual void markHeld(QList<ImportedEntry>& entries) const = 0;
    // The weekday a make-up workday rings as when its file does not say (0 = Sunday ... 6).
    virtual int makeupWeekday() const = 0;
    // The chosen entries of an import: holidays appended to the list, make-up workdays set in
    // the school's calendar, each with its audit line; refused while the window edits either.
    virtual EditAnswer importCalendar(const QList<ImportedEntry>& chosen, const QString& actor) = 0;
    // A backup archive (as planArchive makes) read, and what a restore of it would make of the lists.
    virtual RestorePreview previewRestore(const QByteArray& archive) const = 0;
    // Every list replaced by the archive's, as the window's restore does; refused while the
    // window edits any list.
    virtual EditAnswer restorePlans(const QByteArray& archive, const QString& actor) = 0;

    // A line of the audit log: who (a user and the address), what and its detail.
    virtual void audit(const QString& actor, const QString& action, const QString& detail = {}) = 0;
    // The audit log's lines newest first, `count` after skipping `skip`; `more` when older remain.
    virtual QList<AuditRow> auditRows(int skip, int count, bool* more) const = 0;
};

struct ConsoleSettings {
    QString listen;          // host:port; empty: no console
    QString certificateFile; // PEM; with keyFile, the console speaks only TLS
    QString keyFile;
    QString usersFile;       // the users, their roles and their passwords' salted hashes
    QString passwordFile;    // the single password of earlier versions, read while usersFile is absent
    double sessionMinutes = 30; // a session ends after this long without a request
    int requestTimeoutSeconds = 10; // a request must arrive whole within this time

    // [web] listen, certificate, key, session_minutes, request_timeout_seconds of sonavell.conf.
    static ConsoleSettings fromConfig();
};

// A running console; stopping it closes its sockets.
class Console {
public:
    virtual ~Console() = default;
    // The port it listens on (the one chosen when the setting gives port 0).
    virtual quint16 port() const = 0;
};

// The files of the users and of the single password of earlier versions, beside sonavell.conf.
QString usersFilePath();
QString passwordFilePath();

// Starts the console of the settings for the backend; null when `listen` is empty (then the
// module is not even loaded) or when it cannot start (then `why` says why).
std::unique_ptr<Console> startConsole(ConsoleBackend& backend, const ConsoleSettings& settings, QString* why = nullptr);

// The console of sonavell.conf, if `[web] listen` names one: started, and a line on standard
// error (the journal) that says where it listens or why it does not.
std::unique_ptr<Console> startConfiguredConsole(ConsoleBackend& backend, const char* programName);

// `--set-web-password`, `--add-web-user NAME ROLE`, `--remove-web-user NAME`: a password is
// read from the terminal (twice, not echoed) or as one line of standard input, and only its
// salted hash is stored; the exit status of the program.
struct UserCommand {
    enum class Kind { setPassword, add, remove };
    Kind kind = Kind::setPassword;
    QString usersFile;
    QString passwordFile;
    QString name;
    QString role;
};
int userCommand(UserCommand::Kind kind, const QString& name = {}, const QString& role = {});

// The module's file name and entry points.
inline constexpr char kWebModuleName[] = "libsonavell-web.so";
inline constexpr char kWebModuleStart[] = "sonavell_web_start";
inline constexpr char kWebModuleUserCommand[] = "sonavell_web_user_command";
using StartConsole = Console* (*)(ConsoleBackend* backend, const ConsoleSettings* settings, QString* why);
using RunUserCommand = int (*)(const UserCommand* command);

} // namespace sonavell::web
