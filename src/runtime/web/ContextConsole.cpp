/*
 * Serves the web console from the running player: plans, queue, logs and calendar become Qt values
 * to show, and the console's requests become queue commands and edits. Reading goes through
 * snapshot(), which gathers the state of one moment in a const object that other threads can read
 * while the player goes on. Changes act on the live context: ringing, stopping and emergencies on
 * the play queue; edits, imports and restores through one editing object. A row may have moved
 * since a page was made, so requests name it by position together with a name, path or signature.
 */
#include "web/ContextConsole.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "plans/PlanBackup.h"
#include "plans/ZipArchive.h"
#include "schedule/Occurrences.h"
#include "playback/EmergencyBroadcast.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolDays.h"
#include "system/Settings.h"
#include "text/Text.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace sonavell::web {
namespace {

QString qtText(const std::u16string& text) { return QString::fromStdU16String(text); }

// Record texts have a size fixed by their type; the template takes each size through str() to the
// conversion above.
template <std::size_t N> QString qtText(const RecordText<N>& text) { return qtText(text.str()); }

// The unit follows the kind of limit: a value of 3 reads "3 次" when it counts plays and "3 秒" when
// it is a time.
QString limitText(const PlanContent& content)
{
    return QString::number(content.limitValue) + (content.limitByCount ? QStringLiteral(" 次") : QStringLiteral(" 秒"));
}

// Seconds are left at zero, so two times within one minute give equal results; rowsOf relies on
// this when it shares one value among rows.
QDateTime toDateTime(const SystemTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute));
}

// A letter's position is the plan kind's number: o 0, d 1, w 2, m 3. planChoices builds its keys
// from it and ringNow turns them back, so the order must match kKindTexts and the switch in
// ringNow.
constexpr char kKindLetters[] = "odwm";
const QString kKindTexts[] = {QStringLiteral("一次"), QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")};

LogLine parseLogLine(const QString& line)
{
    // "yyyy-MM-dd HH:mm:ss", three spaces, the category, eight spaces, the message.
    LogLine parsed;
    // The time takes 19 characters and the three spaces end at 22, where the category begins. With
    // a category of two characters the separator is found at 24 and the message starts at 32.
    parsed.time = line.left(19);
    const qsizetype split = line.indexOf(QStringLiteral("        "), 22);
    // Without the eight spaces the rest of the line is the message and the category stays empty,
    // so that no text is lost.
    if (split < 0) {
        parsed.message = line.mid(22);
        return parsed;
    }
    parsed.category = line.mid(22, split - 22);
    parsed.message = line.mid(split + 8);
    return parsed;
}

// A file's latest lines and then those that wait for room on the disk, the newest `count`.
QList<LogLine> withWaitingLines(QList<LogLine> lines, const std::vector<std::u16string>& waiting, int count)
{
    // Waiting lines are newer than what the file holds, so they go to the end, and the cut below
    // takes the oldest from the front: 50 lines read, 3 waiting and a count of 50 drop the first
    // 3.
    for (const std::u16string& line : waiting)
        lines.append(parseLogLine(QString::fromStdU16String(line)));
    if (lines.size() > count)
        lines.remove(0, lines.size() - count);
    return lines;
}

// A log file and, copied on the player's thread, its lines that wait for room on the disk.
struct LogSource {
    std::filesystem::path file;
    std::vector<std::u16string> waiting;
};

// Pages through the four plan lists as if they were one, in the order once, daily, weekly,
// monthly. A negative `first` or `count` is taken as 0.
QList<PlanChoice> planChoices(const PlanStore& store, int first, int count)
{
    QList<PlanChoice> choices;
    // Both counters run on from list to list. With 3 one-time and 10 daily plans, first 5 and
    // count 4: the first list uses up 3 of the skip, the second skips the other 2 and gives its
    // rows 2 to 5, keyed d2 to d5.
    std::size_t skip = std::size_t(std::max(first, 0));
    std::size_t left = std::size_t(std::max(count, 0));
    const auto add = [&](int kind, const auto& list) {
        const std::size_t from = std::min(skip, list.size());
        skip -= from;
        for (std::size_t i = from; i < list.size() && left > 0; ++i, --left) {
            PlanChoice choice;
            // The number is the position in the plan's own list, not in the page, because ringNow
            // looks it up there.
            choice.key = QLatin1Char(kKindLetters[kind]) + QString::number(i);
            choice.kind = kKindTexts[kind];
            choice.name = qtText(list[i].name);
            choice.contentPath = qtText(list[i].content.contentPath);
            choice.limit = limitText(list[i].content);
            choices.append(choice);
        }
    };
    add(0, store.once());
    add(1, store.everyday());
    add(2, store.everyweek());
    add(3, store.everymonth());
    return choices;
}

// Where the school uses a calendar, its working days add their type and why to the status; a
// silent day's status names its holiday already.
QList<Occurrence> rowsOf(Occurrences& occurrences, const std::vector<sonavell::Occurrence>& listed)
{
    // The occurrences refer to records of this store, so `listed` must have come from the same
    // Occurrences object.
    const PlanStore& plans = occurrences.plans();
    QList<Occurrence> result;
    result.reserve(qsizetype(listed.size()));
    // A local QDateTime asks the C library for the zone each time it is made: rows of the same
    // minute, a score of them at the largest lists, share one.
    SystemTime rowMinute {};
    QDateTime rowAt;
    for (const sonavell::Occurrence& o : listed) {
        // The test for an empty result makes the first row convert its own time, whatever
        // rowMinute started with.
        if (result.isEmpty() || compareTimes(o.at, rowMinute) != 0) {
            rowMinute = o.at;
            rowAt = toDateTime(o.at);
        }
        const PlanContent& content = occurrenceContent(plans, o);
        Occurrence& row = result.emplace_back();
        row.at = rowAt;
        row.kind = kKindTexts[int(o.kind)];
        row.planName = qtText(occurrenceName(plans, o));
        row.contentPath = qtText(content.contentPath);
        row.limit = limitText(content);
        // A limit by number of plays says nothing about seconds, so it is given as 0 here; the
        // text in `limit` still carries the count.
        row.limitSeconds = content.limitByCount ? 0 : content.limitValue;
        row.status = qtText(occurrenceStatus(plans, o));
        // The day is dereferenced without a test, so it may be asked for only inside this
        // condition.
        if (occurrences.calendarInUse()) {
            const DayResolution& day = *occurrences.day(o.at);
            if (!day.silent() && !dayText(day).empty())
                row.status += QStringLiteral("；") + qtText(dayText(day));
        }
    }
    return result;
}

// --- the edit pages' rows and forms -----------------------------------------------------------

QString dateText(const SystemTime& t)
{
    // A date that does not exist, such as the all-zero one, gives an empty text, which readDate
    // refuses when the form comes back.
    return QDate(t.year, t.month, t.day).toString(QStringLiteral("yyyy-MM-dd"));
}

// The form keeps a text for each choice, file or folder and count or seconds, while the console
// has one path and one limit with a flag beside each. Only the chosen text is carried over;
// planFormOf puts it back on the side that the flag names.
EditFields fieldsOf(const PlanForm& form)
{
    EditFields fields;
    fields.name = qtText(form.name);
    fields.folder = form.folderChecked;
    fields.path = qtText(form.folderChecked ? form.folderPath : form.filePath);
    fields.byCount = form.countChecked;
    fields.limit = qtText(form.countChecked ? form.countText : form.secondsText);
    fields.random = form.randomChecked;
    fields.date = dateText(form.fireAt);
    fields.time = QTime(form.fireAt.hour, form.fireAt.minute).toString(QStringLiteral("HH:mm"));
    fields.hour = qtText(form.hourText);
    fields.minute = qtText(form.minuteText);
    fields.day = qtText(form.dayText);
    for (int d = 0; d < 7; ++d)
        fields.weekdays[d] = form.weekdays[std::size_t(d)];
    fields.limitRange = form.limitDateRange;
    fields.rangeStart = dateText(form.dateRange.start);
    fields.rangeEnd = dateText(form.dateRange.end);
    return fields;
}

// A holiday has only a name and a range; the other fields keep their defaults, and edit() does not
// read them for this kind.
EditFields fieldsOf(const HolidayForm& form)
{
    EditFields fields;
    fields.name = qtText(form.name);
    fields.rangeStart = dateText(form.start);
    fields.rangeEnd = dateText(form.end);
    return fields;
}

// The dates the window's pickers offer.
std::optional<SystemTime> readDate(const QString& text, const QString& time = QStringLiteral("00:00"))
{
    // Qt refuses days that are not in the calendar, such as 2023-02-30, and the years are held to
    // 1601 to 9999. Anything else unreadable also gives none, so callers must test the result
    // before using it.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm"));
    if (!date.isValid() || !clock.isValid() || date.year() < 1601 || date.year() > 9999)
        return std::nullopt;
    SystemTime t {};
    t.year = std::uint16_t(date.year());
    t.month = std::uint16_t(date.month());
    t.day = std::uint16_t(date.day());
    // Qt counts Monday 1 to Sunday 7; the remainder makes Sunday 0 and leaves Monday to Saturday
    // at 1 to 6, as SystemTime counts them.
    t.dayOfWeek = std::uint16_t(date.dayOfWeek() % 7);
    t.hour = std::uint16_t(clock.hour());
    t.minute = std::uint16_t(clock.minute());
    return t;
}

// Reverses fieldsOf. The dates come already read, because reading them can fail and edit() has to
// answer that before a form is made.
PlanForm planFormOf(const EditFields& fields, const SystemTime& fireAt, const DateRange& range)
{
    PlanForm form;
    form.name = fields.name.toStdU16String();
    form.folderChecked = fields.folder;
    (fields.folder ? form.folderPath : form.filePath) = fields.path.toStdU16String();
    form.countChecked = fields.byCount;
    (fields.byCount ? form.countText : form.secondsText) = fields.limit.toStdU16String();
    form.randomChecked = fields.random;
    form.fireAt = fireAt;
    form.hourText = fields.hour.toStdU16String();
    form.minuteText = fields.minute.toStdU16String();
    form.dayText = fields.day.toStdU16String();
    // The list comes with the request and may hold fewer than seven entries; the days it lacks
    // keep the form's default.
    for (int d = 0; d < 7 && d < fields.weekdays.size(); ++d)
        form.weekdays[std::size_t(d)] = fields.weekdays[d];
    form.limitDateRange = fields.limitRange;
    form.dateRange = range;
    return form;
}

// The names tell the page which input to mark. The date range leaves the switch and shares the
// last return with any value outside the enum; edit() uses the same "range" for dates it cannot
// read.
QString fieldName(FormField field)
{
    switch (field) {
    case FormField::name: return QStringLiteral("name");
    case FormField::weekdays: return QStringLiteral("weekdays");
    case FormField::content: return QStringLiteral("path");
    case FormField::dateRange: break;
    }
    return QStringLiteral("range");
}

// Names the number in the correction texts of answerOf. The number of plays takes the return after
// the switch.
QString numberName(FormNumber number)
{
    switch (number) {
    case FormNumber::dayOfMonth: return QStringLiteral("日期");
    case FormNumber::hour: return QStringLiteral("小时");
    case FormNumber::minute: return QStringLiteral("分钟");
    case FormNumber::seconds: return QStringLiteral("秒数");
    case FormNumber::plays: break;
    }
    return QStringLiteral("次数");
}

EditAnswer answerOf(EditAnswer::Status status, const QString& message = {})
{
    EditAnswer answer;
    answer.status = status;
    answer.message = message;
    return answer;
}

// answerOf below carries the status over by its number, so both enums must keep the same order. A
// status put before `invalid` in only one of them stops the build here.
static_assert(int(EditAnswer::Status::invalid) == int(EditOutcome::Status::invalid));

EditAnswer answerOf(const EditOutcome& outcome)
{
    EditAnswer answer;
    answer.status = EditAnswer::Status(int(outcome.status));
    // The one message field serves both results: a finished edit may carry a warning, while an
    // unfinished one carries its reason.
    answer.message = qtText(outcome.done() ? outcome.warning : outcome.message);
    if (outcome.status == EditOutcome::Status::refused)
        answer.field = fieldName(outcome.field);
    // Tells the user where a typed number was stored as another: a minute typed as 75 and stored
    // as 59 would be listed as 分钟：“75”存为 59.
    for (const NumberCorrection& correction : outcome.corrections)
        answer.corrections.append(QStringLiteral("%1：“%2”存为 %3")
                                      .arg(numberName(correction.number), qtText(correction.typed))
                                      .arg(correction.stored));
    return answer;
}

template <class Record>
EditRow editRowOf(const Record& record, int index)
{
    EditRow row;
    // The position in the whole list, not in the page. The page sends it back with the signature,
    // and edit() joins the two in a RowRef.
    row.index = index;
    row.signature = qtText(rowSignature(record));
    row.summary = qtText(describeRecord(record));
    row.disabled = record.disabled;
    // Chosen at compile time, because holidays and plans have different form types and the branch
    // not taken need not compile for the record.
    if constexpr (std::is_same_v<Record, HolidayRange>)
        row.fields = fieldsOf(PlanEditor::holidayFormOf(record));
    else
        row.fields = fieldsOf(PlanEditor::formOf(record));
    return row;
}

// Hands out the coming occurrences piece by piece, so that a long window need not be projected at
// once. It shares ownership of the lists and the calendar and can therefore outlive the snapshot
// that made it.
class ContextPieces final : public OccurrencePieces {
public:
    ContextPieces(std::shared_ptr<const PlanStore> lists, std::shared_ptr<const SchoolCalendar> calendar,
                  const SystemTime& from, const SystemTime& until)
        : m_lists(std::move(lists))
        , m_calendar(std::move(calendar))
        , m_occurrences(*m_lists, m_calendar.get())
        , m_from(from)
        , m_until(until)
    {
    }

    // Gives the next piece and moves m_from past it, without splitting a minute between two
    // pieces. A piece may thus be shorter than `count`, or longer when a single minute holds more.
    // An empty piece means that the window is used up.
    QList<Occurrence> next(int count) override
    {
        if (compareTimes(m_from, m_until) >= 0)
            return {};
        // At least one is asked for, so a list that reaches `wanted` has a last element for back()
        // below.
        const std::size_t wanted = std::size_t(std::max(count, 1));
        std::vector<sonavell::Occurrence> listed = m_occurrences.first(m_from, m_until, wanted);
        // Fewer than asked for means that the window holds no more: the start moves to the end and
        // the next call gives nothing.
        if (listed.size() < wanted) {
            m_from = m_until;
        } else {
            // The last minute may go on past the piece: it starts the next one, unless it is
            // the whole piece.
            const SystemTime last = listed.back().at;
            // With a count of 3 and rings at 08:00, 08:10, 08:10 and 08:10, three are listed and
            // both of 08:10 are taken out again. The piece is 08:00 alone, and the next one starts
            // at 08:10.
            std::erase_if(listed, [&](const sonavell::Occurrence& o) { return compareTimes(o.at, last) == 0; });
            if (listed.empty()) {
                // The whole piece fell in one minute, and starting there again would repeat it for
                // ever. All of that minute is listed instead, beyond `count` if need be, and the
                // next piece begins 60 seconds later.
                listed = m_occurrences.between(last, addSeconds(last, 60));
                m_from = addSeconds(last, 60);
            } else {
                m_from = last;
            }
        }
        return rowsOf(m_occurrences, listed);
    }

private:
    // Declared before m_occurrences, which is built from both pointers: members are initialised in
    // order of declaration and destroyed in reverse, so the lists are there for as long as the
    // projection is.
    std::shared_ptr<const PlanStore> m_lists;
    std::shared_ptr<const SchoolCalendar> m_calendar;
    // The pieces' own: a snapshot is read on several threads.
    Occurrences m_occurrences;
    SystemTime m_from;
    SystemTime m_until;
};

// The player's state at one minute, read through const methods. Plans and calendar are shared with
// other snapshots of the same revision, queue rows and waiting log lines are its own copies, and
// the log files are opened only when their lines are asked for.
class ContextSnapshot final : public ConsoleSnapshot {
public:
    ContextSnapshot(std::shared_ptr<const PlanStore> lists, std::shared_ptr<const SchoolCalendar> calendar,
                    const SystemTime& minute, QList<NowPlayingRow> rows, LogSource playLog, LogSource notices,
                    const Clock& clock)
        : m_clock(clock)
        , m_lists(std::move(lists))
        , m_calendar(std::move(calendar))
        , m_minute(minute)
        , m_rows(std::move(rows))
        , m_playLog(std::move(playLog))
        , m_notices(std::move(notices))
    {
    }

    QList<NowPlayingRow> nowPlaying() const override { return m_rows; }
    QList<PlanChoice> plans(int first, int count) const override { return planChoices(*m_lists, first, count); }

    QList<HolidayRow> holidays(int first, int count) const override
    {
        QList<HolidayRow> rows;
        const auto& list = m_lists->holiday();
        // A start past the end gives an empty page, and a negative start or count is taken as 0.
        const std::size_t from = std::size_t(std::max(first, 0));
        for (std::size_t i = from; i < list.size() && i < from + std::size_t(std::max(count, 0)); ++i) {
            const DateRange range = list[i].dateRange;
            rows.append({qtText(list[i].name), toDateTime(range.start).date(), toDateTime(range.end).date(),
                         !list[i].disabled});
        }
        return rows;
    }

    QList<Occurrence> occurrences(int days, int limit) const override
    {
        // Made anew for each call rather than kept as a member, since several threads may ask the
        // same snapshot at once.
        Occurrences occurrences(*m_lists, m_calendar.get());
        return rowsOf(occurrences, occurrences.first(m_minute, until(days), std::size_t(std::max(limit, 0))));
    }

    std::unique_ptr<OccurrencePieces> occurrencePieces(int days) const override
    {
        return std::make_unique<ContextPieces>(m_lists, m_calendar, m_minute, until(days));
    }

    QList<LogLine> latestNotices(int count) const override { return latestOf(m_notices, count); }
    QList<LogLine> latestPlayLog(int count) const override { return latestOf(m_playLog, count); }
    QStringList standby() const override { return m_standby; }
    // Called by snapshot() before it hands the object out as const; later readers see a list that
    // no longer changes.
    void setStandby(QStringList standby) { m_standby = std::move(standby); }

    QList<EditRow> editRows(ListKind kind, int first, int count, int* total) const override
    {
        return m_lists->visit(PlanKind(int(kind)), [&](const auto& list) {
            // The size of the whole list is told even when the page is empty, so that the caller
            // can work out its pages; a null `total` leaves it out.
            if (total)
                *total = int(list.size());
            QList<EditRow> rows;
            const std::size_t from = std::size_t(std::max(first, 0));
            for (std::size_t i = from; i < list.size() && i < from + std::size_t(std::max(count, 0)); ++i)
                rows.append(editRowOf(list[i], int(i)));
            return rows;
        });
    }

    // Writes the backup in a scratch folder, which is removed with its object on return, and gives
    // the archive's bytes from memory. On failure the result is empty and the reason goes to
    // `why`, which must not be null.
    QByteArray planArchive(QString* why) const override
    {
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            *why = scratch.errorString();
            return {};
        }
        // Stamped with the snapshot's minute and zero seconds, not with the time of the download,
        // so the stamp tells when the lists were as saved.
        const ZipStamp stamp {m_minute.year, m_minute.month, m_minute.day, m_minute.hour, m_minute.minute, 0};
        const PlanBackupWrite written =
            writePlanBackup(*m_lists, std::filesystem::path(QFile::encodeName(scratch.path()).toStdString()), m_clock, stamp);
        if (!written.saved.ok) {
            *why = qtText(written.saved.message);
            return {};
        }
        return QByteArray(written.archive.data(), qsizetype(written.archive.size()));
    }

    CalendarFields calendarEntry() const override
    {
        // No calendar in use is the empty one.
        const SchoolCalendar none;
        // The empty calendar is shown and signed like a real one, so the form has a signature to
        // send back to editCalendar even before a calendar is in use.
        const SchoolCalendar& calendar = m_calendar ? *m_calendar : none;
        const CalendarForm form = calendarFormOf(calendar);
        CalendarFields fields;
        fields.dayTypes = qtText(form.dayTypes);
        for (int day = 0; day < 7; ++day)
            fields.weekdayTypes[day] = qtText(form.weekdayTypes[std::size_t(day)]);
        fields.overrides = qtText(form.overrides);
        fields.makeupDays = qtText(form.makeupDays);
        fields.signature = qtText(calendarSignature(calendar));
        return fields;
    }

    EditFields newEntry(ListKind kind) const override
    {
        // The kind is known only at run time, but newForm needs the record type: visitKind passes
        // a tag that carries the kind as a constant, and RecordOf gives its type.
        return visitKind(PlanKind(int(kind)), [&](auto tag) {
            using Record = typename RecordOf<decltype(tag)::value>::type;
            if constexpr (std::is_same_v<Record, HolidayRange>)
                return fieldsOf(PlanEditor::newHolidayForm(m_minute));
            else
                return fieldsOf(PlanEditor::newForm<Record>(m_minute));
        });
    }

private:
    // Days outside 1 to 31 are brought to the nearer bound: 0 is taken as 1, and 90 as 31. This
    // bounds how far a request can make the player project.
    SystemTime until(int days) const { return dayStart(m_minute, std::clamp(days, 1, 31)); }
    static QList<LogLine> latestOf(const LogSource& log, int count)
    {
        return withWaitingLines(readLatestLogLines(log.file, count), log.waiting, count);
    }

    // A reference, unlike the shared lists: the clock must outlive every snapshot, since
    // planArchive uses it.
    const Clock& m_clock;
    std::shared_ptr<const PlanStore> m_lists;
    std::shared_ptr<const SchoolCalendar> m_calendar; // null where none is in use
    SystemTime m_minute;
    QList<NowPlayingRow> m_rows;
    LogSource m_playLog;
    LogSource m_notices;
    QStringList m_standby;
};

} // namespace

// Reads the end of the file only and gives up to `count` lines, oldest first. A missing or
// unreadable file gives an empty list, not an error.
QList<LogLine> readLatestLogLines(const std::filesystem::path& file, int count)
{
    if (count <= 0)
        return {};
    // Lines are at most 2 KiB: the tail holds the newest ones whatever the file's size. A
    // FIFO or device of that name is never opened.
    const std::uintmax_t tailBytes = std::uintmax_t(std::min(count, 256)) * 2048;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return {};
    std::ifstream in(file, std::ios::binary);
    const std::uintmax_t start = size > tailBytes ? size - tailBytes : 0;
    in.seekg(std::streamoff(start));
    std::string bytes(std::size_t(size - start), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // Keeps what was really read: the file may have become shorter since its size was taken, and a
    // file that did not open gives 0 bytes.
    bytes.resize(std::size_t(std::max<std::streamsize>(0, in.gcount())));

    QStringList lines = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).split(QStringLiteral("\r\n"));
    if (start > 0 && !lines.isEmpty())
        lines.removeFirst(); // begun in the middle of a line
    QList<LogLine> result;
    for (const QString& line : lines) {
        // Time and spaces alone take 22 characters. This also drops the empty piece that split
        // leaves after the last line end.
        if (line.size() >= 22)
            result.append(parseLogLine(line));
    }
    // Most lines are far below the 2 KiB allowed for, so the tail can hold more than were asked
    // for; the oldest go.
    if (result.size() > count)
        result.remove(0, result.size() - count);
    return result;
}

// The editing object is given the context's own plans, audit log, clock and school days, so an
// edit changes what the player uses, and the context must outlive the console.
ContextConsole::ContextConsole(AppContext& context)
    : m_context(context)
    , m_editing(context.plans, context.audit, context.clock, PlanEditor(), &context.schoolDays)
{
}

// Gathers the state for one request. It reads the live context without a lock and so belongs on
// the player's thread; the result can then go to another.
std::shared_ptr<const ConsoleSnapshot> ContextConsole::snapshot() const
{
    const PlanStore& plans = m_context.plans;
    // The console does not keep the copy alive itself: it is reused while some snapshot still
    // holds it and the plans' revision is the same. After an edit a new copy is made, and older
    // snapshots go on reading theirs.
    std::shared_ptr<const PlanStore> lists = m_lists.lock();
    if (!lists || m_listsRevision != plans.revision()) {
        // Copying a record copies pointers to its shared texts: the largest lists take some
        // milliseconds, a projection of them a second and more.
        auto copy = std::make_shared<PlanStore>(plans.planFolder(), m_context.clock);
        // Each of the five lists has to be copied here; one left out would be missing from the
        // console's pages and its backups.
        copy->replaceList(plans.once());
        copy->replaceList(plans.everyday());
        copy->replaceList(plans.everyweek());
        copy->replaceList(plans.everymonth());
        copy->replaceList(plans.holiday());
        lists = std::move(copy);
        m_lists = lists;
        m_listsRevision = plans.revision();
    }
    // The school's calendar likewise, once for each of its revisions.
    std::shared_ptr<const SchoolCalendar> calendar;
    // With no calendar in use the pointer stays null, which the snapshot and its projections take
    // as "none".
    if (const SchoolCalendar* inUse = calendarInUse(&m_context.schoolDays)) {
        calendar = m_calendar.lock();
        if (!calendar || m_calendarRevision != m_context.schoolDays.revision()) {
            calendar = std::make_shared<const SchoolCalendar>(*inUse);
            m_calendar = calendar;
            m_calendarRevision = m_context.schoolDays.revision();
        }
    }
    LogSource playLog {m_context.playLog.logFile(), m_context.playLog.waitingLines()};
    // Without a notice log of its own to ask, the console reads noticeLog.txt beside the play log,
    // with no waiting lines. This must come before playLog is moved from below.
    LogSource notices = m_notices ? LogSource {m_notices->logFile(), m_notices->waitingLines()}
                                  : LogSource {playLog.file.parent_path() / "noticeLog.txt", {}};
    auto snapshot = std::make_shared<ContextSnapshot>(std::move(lists), std::move(calendar), currentMinute(m_context.clock),
                                                      nowPlaying(), std::move(playLog), std::move(notices), m_context.clock);
    if (m_standbyStatus)
        snapshot->setStandby(m_standbyStatus());
    return snapshot;
}

QList<NowPlayingRow> ContextConsole::nowPlaying() const
{
    const PlayQueue& queue = m_context.playQueue;
    QList<NowPlayingRow> rows;
    rows.reserve(queue.size());
    // Read once, so that all rows are measured at the same moment.
    const SystemTime now = m_context.clock.localTime();
    for (int i = 0; i < queue.size(); ++i) {
        const PlayRequest& request = queue.at(i);
        NowPlayingRow row;
        row.planName = qtText(request.planName);
        row.contentPath = qtText(request.contentPath);
        row.order = request.randomOrder ? QStringLiteral("随机播放") : QStringLiteral("顺次循环");
        if (request.playing) {
            row.progress = qtText(queue.progressText(request));
            // At least 1, so that a limit of 0 does not divide by zero.
            const int limit = std::max(1, request.limitValue);
            const int done = request.limitByCount ? request.playCount : secondsBetween(now, request.startTime);
            // 3 plays of 4 give 75; 200 seconds of 180 give 111, shown as 100. A clock set back
            // can make the elapsed time negative, which shows as 0.
            row.percent = std::clamp(done * 100 / limit, 0, 100);
        } else {
            row.progress = QStringLiteral("正在初始化…");
        }
        rows.append(row);
    }
    return rows;
}

// Stops the request that the page showed, known by its plan name and path; `row` is only where to
// look first. Of several with the same name and path, the search takes the one nearest the front.
StopAnswer ContextConsole::stop(int row, const QString& planName, const QString& contentPath)
{
    PlayQueue& queue = m_context.playQueue;
    const auto matches = [&](int i) {
        return qtText(queue.at(i).planName) == planName && qtText(queue.at(i).contentPath) == contentPath;
    };
    // Rows move up as the ones before them end: the request is looked for where it was first.
    int found = row >= 0 && row < queue.size() && matches(row) ? row : -1;
    // If row 0 has ended, the request shown in row 2 is now in row 1: the first test fails and
    // this search finds it. A row out of range comes here too.
    for (int i = 0; found < 0 && i < queue.size(); ++i) {
        if (matches(i))
            found = i;
    }
    if (found < 0)
        return StopAnswer::gone;
    queue.stopAt(found);
    return StopAnswer::stopped;
}

int ContextConsole::stopAll()
{
    // Every row, as the window's stop command does for each: a request still waiting would
    // otherwise start a moment after "stop all".
    PlayQueue& queue = m_context.playQueue;
    int stopped = 0;
    // The size is asked anew each round and the first row is taken each time, so the loop needs
    // stopAt to remove the row before it returns.
    for (; queue.size() > 0; ++stopped)
        queue.stopAt(0);
    return stopped;
}

// Queues a plan at once by a key from planChoices: "w12" is position 12 of the weekly list. The
// list may have changed since the page was made, so the name must match too. The record's disabled
// mark is not looked at here.
bool ContextConsole::ringNow(const QString& key, const QString& planName)
{
    // A kind letter and a position of at most six digits.
    if (key.size() < 2 || key.size() > 7 || !std::strchr(kKindLetters, key.front().toLatin1()) || key.front() == QChar(0))
        return false;
    std::size_t index = 0;
    for (qsizetype i = 1; i < key.size(); ++i) {
        if (key[i] < u'0' || key[i] > u'9')
            return false;
        // Six digits at most were let through, so the index stays at or below 999,999 and cannot
        // overflow.
        index = index * 10 + std::size_t(key[i].unicode() - u'0');
    }
    const PlanStore& store = m_context.plans;
    const auto ring = [&](const auto& list) {
        if (index >= list.size() || qtText(list[index].name) != planName)
            return false;
        // The same request the scheduler makes when the plan fires.
        m_context.playQueue.enqueue(makePlayRequest(list[index].name, list[index].content));
        return true;
    };
    // The distance from the start of kKindLetters is the kind's number: "w" gives 2, the weekly
    // list.
    switch (std::strchr(kKindLetters, key.front().toLatin1()) - kKindLetters) {
    case 0: return ring(store.once());
    case 1: return ring(store.everyday());
    case 2: return ring(store.everyweek());
    default: return ring(store.everymonth());
    }
}

// Checks the request, runs the actions that need no form, and only then reads the dates for adding
// and modifying. The numbers come from the request, so they are tested before one is used as a
// kind or an index.
EditAnswer ContextConsole::edit(const EditRequest& request, const QString& actorText)
{
    const std::u16string actor = actorText.toStdU16String();
    const PlanKind kind = PlanKind(int(request.kind));
    // A negative index would become a huge position in the unsigned conversion for RowRef.
    if (int(request.kind) < 0 || int(request.kind) > int(PlanKind::holiday) || request.index < 0)
        return answerOf(EditAnswer::Status::invalid);
    // The window modifies no one-time plan.
    if (request.action == EditRequest::Action::modify && kind == PlanKind::once)
        return answerOf(EditAnswer::Status::invalid);
    // The position says where to look and the signature which content the page showed there;
    // editRowOf gave out both.
    const RowRef row {std::size_t(request.index), request.signature.toStdU16String()};
    const EditFields& fields = request.fields;
    using Action = EditRequest::Action;
    // The first four actions return from here. Adding and modifying go on below, because they
    // alone read the form's fields.
    switch (request.action) {
    case Action::remove: return answerOf(m_editing.remove(kind, row, actor));
    case Action::disable: return answerOf(m_editing.setDisabled(kind, row, true, actor));
    case Action::enable: return answerOf(m_editing.setDisabled(kind, row, false, actor));
    case Action::sortByName: return answerOf(m_editing.sortByName(kind, actor));
    case Action::add:
    case Action::modify: break;
    }
    // The window's pickers always hold a real date; a form can be written by hand.
    const bool once = kind == PlanKind::once;
    // Only a one-time plan has a firing date. Other kinds get an all-zero time in its place, so
    // that the test below fails for them only on the range.
    const std::optional<SystemTime> fireAt = once ? readDate(fields.date, fields.time) : std::optional<SystemTime>(SystemTime {});
    // A one-time plan sends no range: its own date fills both ends, and one test then covers every
    // kind. For the others both ends must be readable even when the range limit is switched off.
    const std::optional<SystemTime> start = once ? fireAt : readDate(fields.rangeStart);
    const std::optional<SystemTime> end = once ? fireAt : readDate(fields.rangeEnd);
    if (!fireAt || !start || !end) {
        EditAnswer answer = answerOf(EditAnswer::Status::refused, QStringLiteral("日期或时间无效"));
        answer.field = once ? QStringLiteral("date") : QStringLiteral("range");
        return answer;
    }
    const bool add = request.action == Action::add;
    if (kind == PlanKind::holiday) {
        const HolidayForm form {fields.name.toStdU16String(), *start, *end};
        return answerOf(add ? m_editing.addHoliday(form, actor) : m_editing.modifyHoliday(row, form, actor));
    }
    const PlanForm form = planFormOf(fields, *fireAt, DateRange {*start, *end});
    return answerOf(add ? m_editing.add(kind, form, actor) : m_editing.modify(kind, row, form, actor));
}

// Sends back the signature that calendarEntry gave out, so that the editor can compare the
// calendar the user saw with the present one.
EditAnswer ContextConsole::editCalendar(const CalendarFields& fields, const QString& actor)
{
    CalendarForm form;
    form.dayTypes = fields.dayTypes.toStdU16String();
    // Fewer than seven types leave the remaining weekdays as a new form has them.
    for (int day = 0; day < 7 && day < fields.weekdayTypes.size(); ++day)
        form.weekdayTypes[std::size_t(day)] = fields.weekdayTypes[day].toStdU16String();
    form.overrides = fields.overrides.toStdU16String();
    form.makeupDays = fields.makeupDays.toStdU16String();
    return answerOf(m_editing.editCalendar(form, fields.signature.toStdU16String(), actor.toStdU16String()));
}

EmergencyAnswer ContextConsole::startEmergency(const QString& by)
{
    PlayQueue& queue = m_context.playQueue;
    // Asked first, so that a second press during a broadcast neither reads the setting nor starts
    // another.
    if (queue.emergencyOn())
        return EmergencyAnswer::alreadyOn;
    const QString content = settings::emergencyContent();
    if (content.isEmpty())
        return EmergencyAnswer::notSet;
    // An empty text from the broadcast means that it started. Any other is its reason, which the
    // answer reduces to `failed`.
    return startEmergencyBroadcast(queue, m_context.audio, content.toStdU16String(), by.toStdU16String()).empty()
        ? EmergencyAnswer::started
        : EmergencyAnswer::failed;
}

bool ContextConsole::endEmergency(const QString& by)
{
    return m_context.playQueue.endEmergency(by.toStdU16String());
}

namespace {

// Compares the date alone; hour, minute and the stored day of the week play no part.
bool sameDay(const SystemTime& t, const QDate& date)
{
    return t.year == date.year() && t.month == date.month() && t.day == date.day();
}

// Goes by way of the text so that readDate's limits hold here too: an invalid date gives an empty
// text and so none, as does a year outside 1601 to 9999.
std::optional<CalendarDate> calendarDayOf(const QDate& date)
{
    const std::optional<SystemTime> t = readDate(date.toString(QStringLiteral("yyyy-MM-dd")));
    return t ? calendarDateOf(*t) : std::nullopt;
}

// Each text ends by saying that nothing was restored. That holds because both callers return on an
// error before they touch the plans. No error gives an empty text.
QString backupReadError(const PlanBackupRead& read)
{
    switch (read.error) {
    case PlanBackupRead::Error::none: break;
    case PlanBackupRead::Error::notZip: return QStringLiteral("这不是播放计划备份文件，或者文件不完整。没有恢复任何计划。");
    case PlanBackupRead::Error::compressed:
        return QStringLiteral("备份文件中的文件被其他工具压缩或加密过，无法读取。请使用本程序下载或导出的备份文件。没有恢复任何计划。");
    case PlanBackupRead::Error::damagedFile: return QStringLiteral("备份文件已损坏（校验不符）。没有恢复任何计划。");
    case PlanBackupRead::Error::noPlanFiles:
        return QStringLiteral("备份文件中没有播放计划文件，或者同一个文件出现了多次。没有恢复任何计划。");
    case PlanBackupRead::Error::damagedPair:
        return QStringLiteral("备份文件中的 %1 与 %2（%3）不匹配，这部分计划已损坏。没有恢复任何计划。")
            .arg(QString::fromStdString(std::string(countFileName(read.kind))),
                 QString::fromStdString(std::string(dataFileName(read.kind))), QString::fromStdU16String(std::u16string(kindTitle(read.kind))));
    case PlanBackupRead::Error::unwritable: return QStringLiteral("无法创建临时文件夹，没有恢复任何计划。");
    }
    return {};
}

// The archive read through a scratch folder that lives as long as the result.
struct ReadBackup {
    // Declared before `read` and therefore destroyed after it, so the folder is still there while
    // the plans read through it are released.
    QTemporaryDir scratch;
    PlanBackupRead read;
};

// The result is never null: failures are told in read.error, and callers must find `none` there
// before they use read.plans.
std::unique_ptr<ReadBackup> readBackup(const QByteArray& archive, const Clock& clock)
{
    auto backup = std::make_unique<ReadBackup>();
    if (!backup->scratch.isValid()) {
        backup->read.error = PlanBackupRead::Error::unwritable;
        return backup;
    }
    backup->read = readPlanBackup(std::string_view(archive.constData(), std::size_t(archive.size())),
                                  std::filesystem::path(QFile::encodeName(backup->scratch.path()).toStdString()), clock);
    return backup;
}

} // namespace

// Marks the entries that the player has already, so that importing the same file again need not
// double them.
void ContextConsole::markHeld(QList<ImportedEntry>& entries) const
{
    const std::vector<HolidayRange>& list = m_context.plans.holiday();
    const SchoolCalendar& calendar = m_context.schoolDays.calendar();
    for (ImportedEntry& entry : entries) {
        if (entry.makeupWorkday) {
            const std::optional<CalendarDate> day = calendarDayOf(entry.first);
            // A make-up workday counts as held by its date alone, whatever name or weekday is
            // stored for it.
            entry.held = day && calendar.makeupWorkdays.contains(*day);
            continue;
        }
        // Blanks at the ends of a name are not kept by calendar files.
        const QString name = entry.name.trimmed();
        // A holiday must match in name, first day and last day: one of the same name in another
        // year, or longer by a day, is a new entry.
        entry.held = std::any_of(list.begin(), list.end(), [&](const HolidayRange& holiday) {
            return qtText(holiday.name.str()).trimmed() == name && sameDay(holiday.dateRange.start, entry.first)
                && sameDay(holiday.dateRange.end, entry.last);
        });
    }
}

int ContextConsole::makeupWeekday() const
{
    // The remainder keeps the value within 0 (Sunday) to 6 (Saturday), the range that
    // importCalendar accepts.
    return int(settings::makeupWeekday().weekday % 7);
}

// Converts all chosen entries before the editor is called once with the whole import: a single
// unreadable date or weekday refuses everything, and nothing is stored by halves here.
EditAnswer ContextConsole::importCalendar(const QList<ImportedEntry>& chosen, const QString& actor)
{
    std::vector<HolidayRange> holidays;
    std::map<CalendarDate, MakeupWorkday> makeupWorkdays;
    for (const ImportedEntry& entry : chosen) {
        if (entry.makeupWorkday) {
            const std::optional<CalendarDate> day = calendarDayOf(entry.first);
            if (!day || entry.ringsAsWeekday < 0 || entry.ringsAsWeekday > 6)
                return answerOf(EditAnswer::Status::invalid);
            // Of two entries for the same date the later one stays, since the map has one place
            // for each day.
            makeupWorkdays[*day] = {unsigned(entry.ringsAsWeekday), entry.name.toStdU16String()};
            continue;
        }
        const std::optional<SystemTime> first = readDate(entry.first.toString(QStringLiteral("yyyy-MM-dd")));
        const std::optional<SystemTime> last = readDate(entry.last.toString(QStringLiteral("yyyy-MM-dd")));
        if (!first || !last)
            return answerOf(EditAnswer::Status::invalid);
        HolidayRange holiday {};
        setText(holiday.name, entry.name.toStdU16String());
        holiday.dateRange = {*first, *last};
        holidays.push_back(holiday);
    }
    // In date order at the list's tail, as the window's import appends them.
    std::stable_sort(holidays.begin(), holidays.end(), [](const HolidayRange& a, const HolidayRange& b) {
        // Texts are compared, so formatDate must write year, month and day in that order and at
        // fixed width for this to be date order. Holidays that start on the same day keep the
        // order in which they were chosen.
        return formatDate(a.dateRange.start) < formatDate(b.dateRange.start);
    });
    return answerOf(m_editing.importCalendar(holidays, makeupWorkdays, actor.toStdU16String()));
}

// Reads the archive in full but changes nothing. Either `error` is set and there are no rows, or
// each kind has a row with its title, the present number of records and the number in the backup.
RestorePreview ContextConsole::previewRestore(const QByteArray& archive) const
{
    RestorePreview preview;
    const std::unique_ptr<ReadBackup> backup = readBackup(archive, m_context.clock);
    if (backup->read.error != PlanBackupRead::Error::none) {
        preview.error = backupReadError(backup->read);
        return preview;
    }
    for (PlanKind kind : kAllPlanKinds)
        preview.rows.append({QString::fromStdU16String(std::u16string(kindTitle(kind))), int(m_context.plans.size(kind)), int(backup->read.plans->size(kind))});
    return preview;
}

EditAnswer ContextConsole::restorePlans(const QByteArray& archive, const QString& actor)
{
    // The archive is read and checked again, as nothing is kept from the preview. The result must
    // live until restore returns, since its scratch folder goes with it.
    const std::unique_ptr<ReadBackup> backup = readBackup(archive, m_context.clock);
    if (backup->read.error != PlanBackupRead::Error::none)
        return answerOf(EditAnswer::Status::refused, backupReadError(backup->read));
    return answerOf(m_editing.restore(*backup->read.plans, actor.toStdU16String()));
}

void ContextConsole::audit(const QString& actor, const QString& action, const QString& detail)
{
    m_context.audit.record(actor.toStdU16String(), action.toStdU16String(), detail.toStdU16String());
}

// Neither `skip` nor `count` may be negative: the conversion to an unsigned size would turn -1
// into the largest value. Whether older entries remain is told through `more`.
QList<AuditRow> ContextConsole::auditRows(int skip, int count, bool* more) const
{
    QList<AuditRow> rows;
    for (const AuditEntry& entry : m_context.audit.newestFirst(std::size_t(skip), std::size_t(count), more)) {
        rows.append({QString::fromStdU16String(entry.time), QString::fromStdU16String(entry.actor),
                     QString::fromStdU16String(entry.action), QString::fromStdU16String(entry.detail)});
    }
    return rows;
}

} // namespace sonavell::web
