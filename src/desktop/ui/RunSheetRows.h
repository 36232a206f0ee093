#pragma once
// The rows of the run sheet window and its exports: what will play in the coming days, and
// what the play log and the notice log say about the past week.

#include "calendar/SystemTime.h"
#include "playback/PlanSound.h"
#include "schedule/PlayerState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <filesystem>

namespace sonavell {

class CalendarFiles;
class PlanStore;
class PreflightMonitor;
struct SchoolCalendar;

struct RunSheetRow {
    bool upcoming = true;
    SystemTime at;        // the occurrence's minute, or the log line's time
    QString time;         // "yyyy-MM-dd HH:mm" (upcoming) or "yyyy-MM-dd HH:mm:ss" (past)
    QString kind;         // "一次" … "每月"; empty for the past
    QString name;
    QString content;
    QString limit;        // "300 秒", "2 次"; empty for the past
    QString status;       // "将播放", "节假日：…", "预检警告：…", or the log's category
    QString day;          // a working day's type and why where the school uses a calendar ("考试日（覆盖）")
    QString sound;        // the plan's own sound where it has one ("-6 dB，渐入 1.5 秒")
    int durationSeconds = 60;
};

// The occurrences from the minute of `now` to the end of the days-th day; those among
// `warnings` show their pre-flight warning as their status.
// Where the school uses a calendar, its days decide what rings, and each row of a working day
// has its day's type and why; a plan with a sound of its own among `sounds` has it named.
QList<RunSheetRow> upcomingRows(const PlanStore& plans, const SystemTime& now, int days,
                                const std::vector<StandingWarning>& warnings, const SchoolCalendar* calendar = nullptr,
                                const PlanSounds* sounds = nullptr);
// The lines of both logs from the last `days` days before `now`, oldest first.
QList<RunSheetRow> pastRows(const std::filesystem::path& playLog, const std::filesystem::path& noticeLog,
                            const SystemTime& now, int days = 7);

// The rows in the program's language, as the window shows and exports them: kinds, limits,
// states and what the logs say (their names, times and paths kept). The Chinese program's
// rows stay as they are.
QList<RunSheetRow> shownRows(const QList<RunSheetRow>& rows);

// The exports take the shown rows and head them in the program's language.
// UTF-8 with a byte-order mark, so that spreadsheets read the Chinese; CR LF line ends.
QByteArray runSheetCsv(const QList<RunSheetRow>& rows);
// One event per upcoming row, in local ("floating") time.
QByteArray runSheetCalendar(const CalendarFiles& files, const QList<RunSheetRow>& rows, const SystemTime& stamp);
// The sheet as an HTML table, for printing.
QString runSheetHtml(const QList<RunSheetRow>& rows, const QString& title);

} // namespace sonavell
