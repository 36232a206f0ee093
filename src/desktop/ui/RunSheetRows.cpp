/*
 * Gathers run sheet rows from two sources and renders them as CSV, iCalendar or HTML. upcomingRows
 * walks the plans' occurrences, while pastRows parses the lines of the two log files. Both leave
 * kinds, limits and log messages in Chinese; shownRows then makes a translated copy, which the
 * three exports expect, since they write the cells as given. No state is kept between calls:
 * everything travels in the list of rows.
 */
#include "ui/RunSheetRows.h"

#include "calendar/Calendar.h"
#include "ical/CalendarWriter.h"
#include "ui/CalendarFiles.h"
#include "plans/Folders.h"
#include "plans/PlanStore.h"
#include "schedule/Preflight.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolDays.h"
#include "text/Csv.h"
#include "text/Text.h"
#include "ui/CoreTexts.h"
#include "ui/PlanSoundGroup.h"
#include "ui/Texts.h"
#include "ui/WindowEdits.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace sonavell {
namespace {

QString qs(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Both logs restart at 5 MiB.
constexpr std::size_t kMaxLogBytes = 6 * 1024 * 1024;

// Keeps the lines with from <= time < until, in file order. A line that does not fit the fixed
// layout is skipped on its own, so one damaged line does not hide the rest.
QList<RunSheetRow> readLog(const std::filesystem::path& file, const SystemTime& from, const SystemTime& until)
{
    QList<RunSheetRow> rows;
    int error = 0;
    const std::optional<std::string> bytes = readFileStart(file, kMaxLogBytes, error);
    // A log that cannot be read counts as an empty one; the caller is not told.
    if (!bytes)
        return rows;
    const QStringList lines = QString::fromUtf8(bytes->data(), qsizetype(bytes->size())).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        // "yyyy-MM-dd HH:mm:ss", three blanks, the category, eight blanks, the message.
        const qsizetype categoryEnd = line.indexOf(QStringLiteral("        "), 22);
        // The time fills 0 to 18 and the blanks 19 to 21, so the category starts at 22, where the
        // search for its closing blanks begins too.
        if (line.size() < 23 || line.mid(19, 3) != QStringLiteral("   ") || categoryEnd < 0)
            continue;
        SystemTime at;
        bool ok[6] = {};
        at.year = std::uint16_t(line.mid(0, 4).toInt(&ok[0]));
        at.month = std::uint16_t(line.mid(5, 2).toInt(&ok[1]));
        at.day = std::uint16_t(line.mid(8, 2).toInt(&ok[2]));
        at.hour = std::uint16_t(line.mid(11, 2).toInt(&ok[3]));
        at.minute = std::uint16_t(line.mid(14, 2).toInt(&ok[4]));
        at.second = std::uint16_t(line.mid(17, 2).toInt(&ok[5]));
        // Digits alone are not enough: a date such as 2024-02-30 parses as numbers but is no
        // calendar day, and the comparisons below need real times.
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || !isValidCalendarValue(at))
            continue;
        if (compareTimes(at, from) < 0 || compareTimes(at, until) >= 0)
            continue;
        RunSheetRow row;
        row.upcoming = false;
        row.at = at;
        row.time = line.left(19);
        row.status = line.mid(22, categoryEnd - 22);
        QString message = line.mid(categoryEnd + 8);
        const QString namePrefix = QStringLiteral("名称：");
        const QString separator = QStringLiteral(" ◆ ");
        // "名称：A ◆ 成功完成 ◆ B" gives the name "A" and the content "成功完成 ◆ B". Without a separator the
        // whole rest is the name and the content is empty; without the prefix the whole message is
        // the content.
        if (message.startsWith(namePrefix)) {
            const qsizetype end = message.indexOf(separator);
            row.name = message.mid(namePrefix.size(), end < 0 ? -1 : end - namePrefix.size());
            message = end < 0 ? QString() : message.mid(end + separator.size());
        }
        row.content = message;
        rows.append(row);
    }
    return rows;
}

// What a log line says after its plan's name, in the program's language: the whole message
// is translated, and what follows the name in it is kept.
QString shownLogRest(const RunSheetRow& row)
{
    const std::u16string category = row.status.toStdU16String();
    if (row.name.isEmpty())
        return shownNoticeMessage(category, row.content.toStdU16String());
    // readLog cut the prefix and the first separator away; they are put back because the
    // translation works on the whole message.
    const QString head = row.name + QStringLiteral(" ◆ ");
    const QString message = QStringLiteral("名称：") + head + row.content;
    const QString shown = shownNoticeMessage(category, message.toStdU16String());
    if (shown == message)
        return row.content;
    // If the translated message no longer holds the name followed by the separator, it is shown
    // whole rather than cut at a wrong place.
    const qsizetype name = shown.indexOf(head);
    return name < 0 ? shown : shown.mid(name + head.size());
}

// One translated text holds all the titles, so a translation must keep six parts, in the order of
// the cells in runSheetCsv and runSheetHtml, with no comma inside a title.
QStringList columnTitles()
{
    return texts::runSheetColumns().split(QLatin1Char(','));
}

} // namespace

QList<RunSheetRow> upcomingRows(const PlanStore& plans, const SystemTime& now, int days,
                                const std::vector<StandingWarning>& warnings, const SchoolCalendar* calendar,
                                const PlanSounds* sounds)
{
    QList<RunSheetRow> rows;
    Occurrences occurrences(plans, calendar);
    for (const Occurrence& o : occurrences.between(now, dayStart(now, days))) {
        const PlanContent& content = occurrenceContent(plans, o);
        RunSheetRow row;
        row.at = o.at;
        row.time = qs(formatDateTime(o.at));
        row.kind = qs(planKindText(o.kind));
        row.name = qs(occurrenceName(plans, o));
        row.content = qs(textOf(content.contentPath));
        // Written in Chinese on purpose: shownRows translates the finished cell.
        row.limit = QString::number(content.limitValue) + (content.limitByCount ? QStringLiteral(" 次") : QStringLiteral(" 秒"));
        // A limit by count says nothing about length, so it gets one minute; a limit in seconds
        // gets at least that: 300 stays 300, 20 becomes 60.
        row.durationSeconds = content.limitByCount ? 60 : std::max(60, content.limitValue);
        row.status = qs(occurrenceStatus(plans, o, warningReasonsOf(warnings, occurrenceName(plans, o), o.at)));
        // A silent day's status names its holiday already.
        if (occurrences.calendarInUse()) {
            // The result of day() is dereferenced, so this belongs inside the calendarInUse()
            // test.
            const DayResolution& day = *occurrences.day(o.at);
            if (!day.silent())
                row.day = shownDayText(day);
        }
        if (sounds && !sounds->empty()) {
            if (const auto found = sounds->find(planKeyAt(plans, o.kind, int(o.index))); found != sounds->end())
                row.sound = planSoundText(found->second);
        }
        rows.append(row);
    }
    return rows;
}

QList<RunSheetRow> pastRows(const std::filesystem::path& playLog, const std::filesystem::path& noticeLog,
                            const SystemTime& now, int days)
{
    // Counts back from the time of day, not from midnight: at 10:00 with 7 days, lines from 10:00
    // a week earlier onwards are kept. `days` must not be negative, as it is cast to unsigned.
    const SystemTime from = subtractSeconds(now, std::uint32_t(days) * kSecondsPerDay);
    QList<RunSheetRow> rows = readLog(playLog, from, now);
    rows.append(readLog(noticeLog, from, now));
    // Stable, so lines of the same second keep their file order, those of the play log before
    // those of the notice log.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RunSheetRow& a, const RunSheetRow& b) { return compareTimes(a.at, b.at) < 0; });
    return rows;
}

// Apply it once to rows fresh from upcomingRows or pastRows: a second pass would append the day
// and the sound to the status again.
QList<RunSheetRow> shownRows(const QList<RunSheetRow>& rows)
{
    QList<RunSheetRow> shown = rows;
    for (RunSheetRow& row : shown) {
        // Must come before the status is translated below, because shownLogRest reads the log's
        // Chinese category from it. An upcoming row's content is a path and stays.
        if (!row.upcoming)
            row.content = shownLogRest(row);
        row.kind = shownRunSheetCell(row.kind);
        row.limit = shownRunSheetCell(row.limit);
        row.status = shownRunSheetCell(row.status);
        // Added after the translation, so that shownRunSheetCell gets the bare status: "将播放" with
        // the day "考试日（覆盖）" ends as "将播放；考试日（覆盖）".
        if (!row.day.isEmpty())
            row.status += QStringLiteral("；") + row.day;
        if (!row.sound.isEmpty() && row.sound != texts::soundDefault())
            row.status += QStringLiteral("；") + texts::runSheetSound().arg(row.sound);
    }
    return shown;
}

QByteArray runSheetCsv(const QList<RunSheetRow>& rows)
{
    std::u16string out;
    auto line = [&out](const QStringList& cells) {
        std::vector<std::u16string> texts;
        for (const QString& cell : cells)
            texts.push_back(cell.toStdU16String());
        out += csvLine(texts);
    };
    line(columnTitles());
    for (const RunSheetRow& row : rows)
        line({row.time, row.kind, row.name, row.content, row.limit, row.status});
    // A byte order mark in front, so that spreadsheets read the file as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + QString::fromStdU16String(out).toUtf8();
}

QByteArray runSheetCalendar(const CalendarFiles& files, const QList<RunSheetRow>& rows, const SystemTime& stamp)
{
    std::vector<ical::CalendarEvent> events;
    for (const RunSheetRow& row : rows) {
        // Past rows are log lines, not plays to come, and carry only the default duration.
        if (!row.upcoming)
            continue;
        ical::CalendarEvent event;
        event.summary = row.name.toStdU16String();
        event.description = (row.kind + QStringLiteral(" · ") + row.content + QStringLiteral(" · ") + row.limit
                             + QStringLiteral(" · ") + row.status)
                                .toStdU16String();
        event.allDay = false;
        event.start = row.at;
        // A row at 08:00 with 300 seconds ends at 08:05; one limited by count ends at 08:01.
        event.end = addSeconds(row.at, std::uint32_t(row.durationSeconds));
        events.push_back(std::move(event));
    }
    const ical::CalendarHeader header {texts::runSheetTitle().toStdU16String(), stamp};
    const std::string text = files.calendarText(header, events);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString runSheetHtml(const QList<RunSheetRow>& rows, const QString& title)
{
    QString html = QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">").arg(title.toHtmlEscaped());
    html += QStringLiteral("<tr>");
    for (const QString& title : columnTitles())
        html += QStringLiteral("<th>") + title.toHtmlEscaped() + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const RunSheetRow& row : rows) {
        html += QStringLiteral("<tr>");
        // The day and the sound have no cells of their own, as shownRows has put them into the
        // status. Each cell is escaped because names and paths may hold "&" or "<".
        for (const QString& cell : {row.time, row.kind, row.name, row.content, row.limit, row.status})
            html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace sonavell
