// What the run sheet costs at the largest lists the plan files can hold (some 12,000 plans
// of each kind and 51,000 holiday ranges, a quarter of them covering days of the sheet):
//   Project/31 and Project/7: every occurrence of 31 (7) days in queue order; goal 100 ms for 31.
//   SheetText/31: the same as the command line's text.
//   SchedulerTick: one first-of-the-minute scheduler tick over the same lists, for scale.
//   ConsoleBefore and ConsoleAfter, side by side: the web console's rows, the status page's
//   (7 days, 10 rows), the sheet page's (31 days, 2,001 rows) and the sheet file's (31 days,
//   200,000 rows); before, with the console's own lazy merge (kept below as the peer), after,
//   with the run sheet's lazy form.

#include "calendar/Calendar.h"
#include "plans/PlanStore.h"
#include "schedule/RunSheet.h"
#include "schedule/Scheduler.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"

#if SONAVELL_BENCH_CONSOLE
#include "schedule/OccurrenceRules.h"
#include "text/Text.h"
#include "web/ContextConsole.h"

#include "FakeAudioGraph.h"
#include "FixedRandom.h"
#include "TempHome.h"

#include <QDate>
#include <QTime>

#include <map>
#include <queue>
#include <tuple>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace sonavell {
namespace {

using test::at;

const SystemTime kNow = at(2024, 3, 4, 7, 59, 30);

double smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// The same lists every time: the generator's seed is fixed. Numbered, each record has a name
// of its own, so that rows can be told apart.
void fillLargest(PlanStore& plans, bool numbered = false)
{
    std::mt19937 random(42);
    auto name = [&](const char* kind, int i) {
        std::string text(kind);
        if (numbered)
            text.append(1, ' ').append(std::to_string(i));
        return text;
    };
    auto hour = [&] { return int(random() % 24); };
    auto minute = [&] { return int(random() % 60); };
    for (int i = 0; i < 12'264; ++i) {
        const SystemTime fireAt = addSeconds(at(2024, 3, 4, 8, 1), std::uint32_t(random() % (2 * 365 * 1440)) * 60);
        plans.append(test::oncePlan(name("once", i), fireAt, random() % 10 == 0));
    }
    for (int i = 0; i < 11'275; ++i) {
        EverydayPlan plan = test::dailyPlan(name("daily", i), hour(), minute());
        if (random() % 4 == 0)
            plan = test::limitedTo(plan, at(2024, 1, 1), at(2024, 12, 31));
        plan.disabled = random() % 10 == 0 ? 1 : 0;
        plans.append(plan);
    }
    for (int i = 0; i < 10'866; ++i) {
        EveryweekPlan plan = test::weeklyPlan(name("weekly", i), {}, hour(), minute());
        const unsigned days = 1 + random() % 127;
        for (int d = 0; d < 7; ++d)
            plan.weekdays[std::size_t(d)] = (days >> d) & 1;
        plans.append(plan);
    }
    for (int i = 0; i < 11'214; ++i)
        plans.append(test::monthlyPlan(name("monthly", i), int(1 + random() % 31), hour(), minute()));
    for (int i = 0; i < 51'150; ++i) {
        const SystemTime first = addSeconds(at(1990, 1, 1), std::uint32_t(random() % (35 * 365)) * kSecondsPerDay);
        const SystemTime last = addSeconds(first, std::uint32_t(random() % 10) * kSecondsPerDay);
        plans.append(test::holiday(name("holiday", i), first, last, random() % 5 == 0));
    }
}

struct Lists {
    test::FakeClock clock {kNow};
    PlanStore plans {"/nonexistent/sonavell-bench", clock};

    Lists() { fillLargest(plans); }
};

Lists& lists()
{
    static Lists shared;
    return shared;
}

void Project(benchmark::State& state)
{
    const PlanStore& plans = lists().plans;
    const int days = int(state.range(0));
    std::size_t count = 0;
    for (auto _ : state) {
        const std::vector<Occurrence> sheet = occurrencesBetween(plans, kNow, dayStart(kNow, days));
        count = sheet.size();
        benchmark::DoNotOptimize(sheet.data());
    }
    state.counters["occurrences"] = double(count);
}
BENCHMARK(Project)->Arg(7)->Arg(31)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);

void SheetText(benchmark::State& state)
{
    const PlanStore& plans = lists().plans;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = runSheetText(plans, kNow, int(state.range(0)));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(SheetText)->Arg(31)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);

void SchedulerTick(benchmark::State& state)
{
    Lists& shared = lists();
    test::RecordingQueue queue;
    Scheduler scheduler(shared.plans, queue, shared.clock);
    for (auto _ : state) {
        // A mutable access counts as a change, so every tick checks every list.
        benchmark::DoNotOptimize(shared.plans.holiday().data());
        scheduler.tick();
    }
}
BENCHMARK(SchedulerTick)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);

#if SONAVELL_BENCH_CONSOLE
// The console as it was: its own merge of the plans' occurrences, by minute, then one-time,
// daily, weekly and monthly plans, each in list order.
namespace before {

using web::Occurrence;

QString qtText(const std::u16string& text) { return QString::fromStdU16String(text); }

template <std::size_t N> QString qtText(const RecordText<N>& text) { return qtText(text.str()); }

QString limitText(const PlanContent& content)
{
    return QString::number(content.limitValue) + (content.limitByCount ? QStringLiteral(" 次") : QStringLiteral(" 秒"));
}

QDateTime toDateTime(const SystemTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute));
}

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

QList<Occurrence> occurrences(const PlanStore& plans, const SystemTime& now, int days, int limit)
{
    SystemTime end = now;
    end.hour = 23;
    end.minute = 59;
    end = addSeconds(end, std::uint32_t(std::clamp(days, 1, 31) - 1) * kSecondsPerDay);
    Projection projection(plans, now, end);
    QList<Occurrence> result;
    Occurrence occurrence;
    while (result.size() < limit && projection.next(occurrence))
        result.append(occurrence);
    return result;
}

} // namespace before

// The console over the largest lists. Its clock stays in a minute's first seconds, where it
// keeps no rows from one request to the next, so every request works them out.
struct Console {
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 7, 59, 1)};
    test::FakeAudioGraphFactory audio {&clock};
    test::FixedRandom random;
    AppContext context {AppPaths {home.root() / "plans", home.root() / "settings"}, clock, audio, random};
    web::ContextConsole console {context};

    Console() { fillLargest(context.plans, true); }
};

Console& console()
{
    static Console shared;
    return shared;
}

void consoleArgs(benchmark::internal::Benchmark* b)
{
    b->Args({7, 10})->Args({31, 2'001})->Args({31, 200'000});
}

void ConsoleBefore(benchmark::State& state)
{
    Console& shared = console();
    const SystemTime now = currentMinute(shared.clock);
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<web::Occurrence> listed = before::occurrences(shared.context.plans, now, int(state.range(0)), int(state.range(1)));
        rows = listed.size();
        benchmark::DoNotOptimize(listed.constData());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(ConsoleBefore)->Apply(consoleArgs)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);

void ConsoleAfter(benchmark::State& state)
{
    Console& shared = console();
    const std::shared_ptr<const web::ConsoleSnapshot> snapshot = shared.console.snapshot();
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<web::Occurrence> listed = snapshot->occurrences(int(state.range(0)), int(state.range(1)));
        rows = listed.size();
        benchmark::DoNotOptimize(listed.constData());
    }
    state.counters["rows"] = double(rows);
    // The two give the same rows at these lists, or the figures compare different work.
    const QList<web::Occurrence> after = snapshot->occurrences(int(state.range(0)), int(state.range(1)));
    const QList<web::Occurrence> previous
        = before::occurrences(shared.context.plans, currentMinute(shared.clock), int(state.range(0)), int(state.range(1)));
    qsizetype differing = std::abs(after.size() - previous.size());
    for (qsizetype i = 0; i < std::min(after.size(), previous.size()); ++i) {
        const web::Occurrence& a = after[i];
        const web::Occurrence& b = previous[i];
        if (std::tie(a.at, a.kind, a.planName, a.contentPath, a.limit, a.limitSeconds, a.status)
            != std::tie(b.at, b.kind, b.planName, b.contentPath, b.limit, b.limitSeconds, b.status))
            ++differing;
    }
    state.counters["differing"] = double(differing);
}
BENCHMARK(ConsoleAfter)->Apply(consoleArgs)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);

// What a page or download costs the player's thread: the snapshot, with the copy of the lists
// that the first snapshot of a revision makes (none is kept between the iterations here).
void ConsoleSnapshotTaken(benchmark::State& state)
{
    Console& shared = console();
    for (auto _ : state) {
        const std::shared_ptr<const web::ConsoleSnapshot> snapshot = shared.console.snapshot();
        benchmark::DoNotOptimize(snapshot.get());
    }
}
BENCHMARK(ConsoleSnapshotTaken)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);
#endif

} // namespace
} // namespace sonavell

BENCHMARK_MAIN();
