#include "web/ContextConsole.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolDays.h"
#include "text/Text.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace sonavell::web {
namespace {

QString qtText(const std::u16string& text) { return QString::fromStdU16String(text); }

template <std::size_t N> QString qtText(const RecordText<N>& text) { return qtText(text.str()); }

QString limitText(const PlanContent& content)
{
    return QString::number(content.limitValue) + (content.limitByCount ? QStringLiteral(" 次") : QStringLiteral(" 秒"));
}

QDateTime toDateTime(const SystemTime& t)
{
    return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute));
}

constexpr char kKindLetters[] = "odwm";
const QString kKindTexts[] = {QStringLiteral("一次"), QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")};

LogLine parseLogLine(const QString& line)
{
    // "yyyy-MM-dd HH:mm:ss", three spaces, the category, eight spaces, the message.
    LogLine parsed;
    parsed.time = line.left(19);
    const qsizetype split = line.indexOf(QStringLiteral("        "), 22);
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

QList<PlanChoice> planChoices(const PlanStore& store, int first, int count)
{
    QList<PlanChoice> choices;
    std::size_t skip = std::size_t(std::max(first, 0));
    std::size_t left = std::size_t(std::max(count, 0));
    const auto add = [&](int kind, const auto& list) {
        const std::size_t from = std::min(skip, list.size());
        skip -= from;
        for (std::size_t i = from; i < list.size() && left > 0; ++i, --left) {
            PlanChoice choice;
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

// `calendar`: the school's calendar where one is in use, whose working days add their type
// and why to the status; a silent day's status names its holiday already.
QList<Occurrence> rowsOf(const PlanStore& plans, const std::vector<sonavell::Occurrence>& listed,
                         const SchoolCalendar* calendar)
{
    std::optional<DayResolver> resolver;
    if (calendar)
        resolver.emplace(*calendar, plans.holiday());
    QList<Occurrence> result;
    result.reserve(qsizetype(listed.size()));
    // A local QDateTime asks the C library for the zone each time it is made: rows of the same
    // minute, a score of them at the largest lists, share one.
    SystemTime rowMinute {};
    QDateTime rowAt;
    for (const sonavell::Occurrence& o : listed) {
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
        row.limitSeconds = content.limitByCount ? 0 : content.limitValue;
        row.status = qtText(occurrenceStatus(plans, o));
        if (resolver) {
            const DayResolution& day = resolver->resolve(*calendarDateOf(o.at));
            if (!day.silent() && !dayText(day).empty())
                row.status += QStringLiteral("；") + qtText(dayText(day));
        }
    }
    return result;
}

class ContextPieces final : public OccurrencePieces {
public:
    ContextPieces(std::shared_ptr<const PlanStore> lists, std::shared_ptr<const SchoolCalendar> calendar,
                  const SystemTime& from, const SystemTime& until)
        : m_lists(std::move(lists))
        , m_calendar(std::move(calendar))
        , m_from(from)
        , m_until(until)
    {
    }

    QList<Occurrence> next(int count) override
    {
        if (compareTimes(m_from, m_until) >= 0)
            return {};
        const std::size_t wanted = std::size_t(std::max(count, 1));
        std::vector<sonavell::Occurrence> listed = occurrencesFrom(*m_lists, m_from, m_until, wanted, m_calendar.get());
        if (listed.size() < wanted) {
            m_from = m_until;
        } else {
            // The last minute may go on past the piece: it starts the next one, unless it is
            // the whole piece.
            const SystemTime last = listed.back().at;
            std::erase_if(listed, [&](const sonavell::Occurrence& o) { return compareTimes(o.at, last) == 0; });
            if (listed.empty()) {
                listed = occurrencesBetween(*m_lists, last, addSeconds(last, 60), m_calendar.get());
                m_from = addSeconds(last, 60);
            } else {
                m_from = last;
            }
        }
        return rowsOf(*m_lists, listed, m_calendar.get());
    }

private:
    std::shared_ptr<const PlanStore> m_lists;
    std::shared_ptr<const SchoolCalendar> m_calendar;
    SystemTime m_from;
    SystemTime m_until;
};

class ContextSnapshot final : public ConsoleSnapshot {
public:
    ContextSnapshot(std::shared_ptr<const PlanStore> lists, std::shared_ptr<const SchoolCalendar> calendar,
                    const SystemTime& minute, QList<NowPlayingRow> rows, LogSource playLog, LogSource notices)
        : m_lists(std::move(lists))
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
        return rowsOf(*m_lists,
                      occurrencesFrom(*m_lists, m_minute, until(days), std::size_t(std::max(limit, 0)), m_calendar.get()),
                      m_calendar.get());
    }

    std::unique_ptr<OccurrencePieces> occurrencePieces(int days) const override
    {
        return std::make_unique<ContextPieces>(m_lists, m_calendar, m_minute, until(days));
    }

    QList<LogLine> latestNotices(int count) const override { return latestOf(m_notices, count); }
    QList<LogLine> latestPlayLog(int count) const override { return latestOf(m_playLog, count); }

private:
    SystemTime until(int days) const { return dayStart(m_minute, std::clamp(days, 1, 31)); }
    static QList<LogLine> latestOf(const LogSource& log, int count)
    {
        return withWaitingLines(readLatestLogLines(log.file, count), log.waiting, count);
    }

    std::shared_ptr<const PlanStore> m_lists;
    std::shared_ptr<const SchoolCalendar> m_calendar; // null where none is in use
    SystemTime m_minute;
    QList<NowPlayingRow> m_rows;
    LogSource m_playLog;
    LogSource m_notices;
};

} // namespace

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
    bytes.resize(std::size_t(std::max<std::streamsize>(0, in.gcount())));

    QStringList lines = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).split(QStringLiteral("\r\n"));
    if (start > 0 && !lines.isEmpty())
        lines.removeFirst(); // begun in the middle of a line
    QList<LogLine> result;
    for (const QString& line : lines) {
        if (line.size() >= 22)
            result.append(parseLogLine(line));
    }
    if (result.size() > count)
        result.remove(0, result.size() - count);
    return result;
}

ContextConsole::ContextConsole(AppContext& context)
    : m_context(context)
{
}

std::shared_ptr<const ConsoleSnapshot> ContextConsole::snapshot() const
{
    const PlanStore& plans = m_context.plans;
    std::shared_ptr<const PlanStore> lists = m_lists.lock();
    if (!lists || m_listsRevision != plans.revision()) {
        // Copying a record copies pointers to its shared texts: the largest lists take some
        // milliseconds, a projection of them a second and more.
        auto copy = std::make_shared<PlanStore>(plans.planFolder(), m_context.clock);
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
    if (const SchoolCalendar* inUse = calendarInUse(&m_context.schoolDays)) {
        calendar = m_calendar.lock();
        if (!calendar || m_calendarRevision != m_context.schoolDays.revision()) {
            calendar = std::make_shared<const SchoolCalendar>(*inUse);
            m_calendar = calendar;
            m_calendarRevision = m_context.schoolDays.revision();
        }
    }
    LogSource playLog {m_context.playLog.logFile(), m_context.playLog.waitingLines()};
    LogSource notices = m_notices ? LogSource {m_notices->logFile(), m_notices->waitingLines()}
                                  : LogSource {playLog.file.parent_path() / "noticeLog.txt", {}};
    return std::make_shared<ContextSnapshot>(std::move(lists), std::move(calendar), currentMinute(m_context.clock), nowPlaying(),
                                             std::move(playLog), std::move(notices));
}

QList<NowPlayingRow> ContextConsole::nowPlaying() const
{
    const PlayQueue& queue = m_context.playQueue;
    QList<NowPlayingRow> rows;
    rows.reserve(queue.size());
    const SystemTime now = m_context.clock.localTime();
    for (int i = 0; i < queue.size(); ++i) {
        const PlayRequest& request = queue.at(i);
        NowPlayingRow row;
        row.planName = qtText(request.planName);
        row.contentPath = qtText(request.contentPath);
        row.order = request.randomOrder ? QStringLiteral("随机播放") : QStringLiteral("顺次循环");
        if (request.playing) {
            row.progress = qtText(queue.progressText(request));
            const int limit = std::max(1, request.limitValue);
            const int done = request.limitByCount ? request.playCount : secondsBetween(now, request.startTime);
            row.percent = std::clamp(done * 100 / limit, 0, 100);
        } else {
            row.progress = QStringLiteral("正在初始化…");
        }
        rows.append(row);
    }
    return rows;
}

StopAnswer ContextConsole::stop(int row, const QString& planName, const QString& contentPath)
{
    PlayQueue& queue = m_context.playQueue;
    const auto matches = [&](int i) {
        return qtText(queue.at(i).planName) == planName && qtText(queue.at(i).contentPath) == contentPath;
    };
    // Rows move up as the ones before them end: the request is looked for where it was first.
    int found = row >= 0 && row < queue.size() && matches(row) ? row : -1;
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
    for (; queue.size() > 0; ++stopped)
        queue.stopAt(0);
    return stopped;
}

bool ContextConsole::ringNow(const QString& key, const QString& planName)
{
    // A kind letter and a position of at most six digits.
    if (key.size() < 2 || key.size() > 7 || !std::strchr(kKindLetters, key.front().toLatin1()) || key.front() == QChar(0))
        return false;
    std::size_t index = 0;
    for (qsizetype i = 1; i < key.size(); ++i) {
        if (key[i] < u'0' || key[i] > u'9')
            return false;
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
    switch (std::strchr(kKindLetters, key.front().toLatin1()) - kKindLetters) {
    case 0: return ring(store.once());
    case 1: return ring(store.everyday());
    case 2: return ring(store.everyweek());
    default: return ring(store.everymonth());
    }
}

void ContextConsole::audit(const QString& actor, const QString& action, const QString& detail)
{
    m_context.audit.record(actor.toStdU16String(), action.toStdU16String(), detail.toStdU16String());
}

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
