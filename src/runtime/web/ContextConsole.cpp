#include "web/ContextConsole.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "schedule/OccurrenceRules.h"
#include "text/Text.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <queue>
#include <tuple>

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
const std::vector<HolidayRange> kNoHolidays;
const QString kKindTexts[] = {QStringLiteral("一次"), QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")};

// One plan's occurrences, one after the other.
struct PlanCursor {
    std::uint64_t ticks = 0;
    int kind = 0;        // 0 once, 1 daily, 2 weekly, 3 monthly: the scheduler's order within a minute
    std::size_t index = 0;
    SystemTime at;
    bool operator>(const PlanCursor& other) const
    {
        return std::tie(ticks, kind, index) > std::tie(other.ticks, other.kind, other.index);
    }
};

// Merges the plans' occurrences in the order the scheduler would queue them: by minute, then
// one-time, daily, weekly and monthly plans, each in list order.
class Projection {
public:
    Projection(const PlanStore& plans, const SystemTime& now, const SystemTime& end)
        : m_plans(plans)
        , m_now(now)
        , m_end(end)
    {
        for (std::size_t i = 0; i < plans.once().size(); ++i) {
            const OncePlan& plan = plans.once()[i];
            if (plan.disabled == 0 && onceState(plan, now) == OnceState::waiting && compareTimes(plan.fireAt, end) <= 0)
                push(0, i, plan.fireAt);
        }
        seed(1, plans.everyday(), nextDailyTime);
        seed(2, plans.everyweek(), nextWeeklyTime);
        seed(3, plans.everymonth(), nextMonthlyTime);
    }

    bool next(Occurrence& out)
    {
        if (m_heap.empty())
            return false;
        const PlanCursor cursor = m_heap.top();
        m_heap.pop();
        const PlanContent* content = nullptr;
        switch (cursor.kind) {
        case 0: {
            const OncePlan& plan = m_plans.once()[cursor.index];
            content = &plan.content;
            out.planName = qtText(plan.name);
            break;
        }
        case 1: content = &advance(cursor, m_plans.everyday(), nextDailyTime, out); break;
        case 2: content = &advance(cursor, m_plans.everyweek(), nextWeeklyTime, out); break;
        default: content = &advance(cursor, m_plans.everymonth(), nextMonthlyTime, out); break;
        }
        out.at = toDateTime(cursor.at);
        out.kind = kKindTexts[cursor.kind];
        out.contentPath = qtText(content->contentPath);
        out.limit = limitText(*content);
        out.limitSeconds = content->limitByCount ? 0 : content->limitValue;
        out.status = QStringLiteral("将播放");
        // Holidays stop periodic plans, never one-time ones.
        if (cursor.kind != 0) {
            if (const QString holiday = holidayOf(cursor.at); !holiday.isEmpty())
                out.status = QStringLiteral("节假日：") + holiday;
        }
        return true;
    }

private:
    void push(int kind, std::size_t index, const SystemTime& at)
    {
        m_heap.push(PlanCursor {ticksOrZero(at), kind, index, at});
    }

    // The plan's first occurrence at or after `from` that the scheduler would fire, if it
    // comes before the end.
    template <typename Plan, typename Rule>
    bool following(const Plan& plan, SystemTime from, Rule rule, SystemTime& at) const
    {
        for (;;) {
            const SystemTime next = rule(plan, from);
            if (!isValidCalendarValue(next) || compareTimes(next, from) < 0 || compareTimes(next, m_end) > 0)
                return false;
            const bool firedAlready = compareTimes(next, m_now) == 0 && compareTimes(next, plan.lastFiredAt) == 0;
            const bool inDates = plan.limitDateRange == 0 || isDateInRange(plan.dateRange, next);
            if (!firedAlready && inDates) {
                at = next;
                return true;
            }
            from = addSeconds(next, 60);
        }
    }

    template <typename Plan, typename Rule> void seed(int kind, const std::vector<Plan>& plans, Rule rule)
    {
        for (std::size_t i = 0; i < plans.size(); ++i) {
            SystemTime at;
            if (plans[i].disabled == 0 && following(plans[i], m_now, rule, at))
                push(kind, i, at);
        }
    }

    template <typename Plan, typename Rule>
    const PlanContent& advance(const PlanCursor& cursor, const std::vector<Plan>& plans, Rule rule, Occurrence& out)
    {
        const Plan& plan = plans[cursor.index];
        out.planName = qtText(plan.name);
        SystemTime at;
        if (following(plan, addSeconds(cursor.at, 60), rule, at))
            push(cursor.kind, cursor.index, at);
        return plan.content;
    }

    QString holidayOf(const SystemTime& at)
    {
        const std::uint64_t day = ticksOrZero(at) / (std::uint64_t(kSecondsPerDay) * kTicksPerSecond);
        const auto found = m_holidayOfDay.find(day);
        if (found != m_holidayOfDay.end())
            return found->second;
        QString name;
        // The core's test first: it is fast, and the names are looked for only on a holiday.
        for (const HolidayRange& range : isHoliday(m_plans.holiday(), at) ? m_plans.holiday() : kNoHolidays) {
            if (range.disabled == 0 && isDateInRange(range.dateRange, at)) {
                name = qtText(range.name);
                break;
            }
        }
        m_holidayOfDay.emplace(day, name);
        return name;
    }

    const PlanStore& m_plans;
    SystemTime m_now;
    SystemTime m_end;
    std::priority_queue<PlanCursor, std::vector<PlanCursor>, std::greater<>> m_heap;
    std::map<std::uint64_t, QString> m_holidayOfDay;
};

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

QList<PlanChoice> ContextConsole::plans() const
{
    const PlanStore& store = m_context.plans;
    QList<PlanChoice> choices;
    const auto add = [&choices](int kind, const auto& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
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

QList<Occurrence> ContextConsole::occurrences(int days, int limit) const
{
    const SystemTime now = currentMinute(m_context.clock);
    // At the largest lists a projection takes some milliseconds, and the status page asks for
    // the same one every few seconds: it is kept for the rest of the minute while the lists
    // stay as they are. Not in the minute's first seconds, while the scheduler may still fire
    // (and so drop) one of its occurrences.
    const SystemTime exact = m_context.clock.localTime();
    const ProjectionKey key {ticksOrZero(now), m_context.plans.revision(), days, limit};
    if (m_cached && m_cachedKey == key)
        return m_cachedOccurrences;
    SystemTime end = now;
    end.wHour = 23;
    end.wMinute = 59;
    end = addSeconds(end, std::uint32_t(std::clamp(days, 1, 31) - 1) * kSecondsPerDay);
    Projection projection(m_context.plans, now, end);
    QList<Occurrence> result;
    Occurrence occurrence;
    while (result.size() < limit && projection.next(occurrence))
        result.append(occurrence);
    m_cached = exact.wSecond >= 2;
    m_cachedKey = key;
    m_cachedOccurrences = result;
    return result;
}

QList<LogLine> ContextConsole::latestNotices(int count) const
{
    return readLatestLogLines(m_context.playLog.logFile().parent_path() / "noticeLog.txt", count);
}

QList<LogLine> ContextConsole::latestPlayLog(int count) const
{
    return readLatestLogLines(m_context.playLog.logFile(), count);
}

} // namespace sonavell::web
