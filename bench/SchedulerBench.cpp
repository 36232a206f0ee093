// The cost of the once-a-second check at the largest lists the plan files can hold.
//   RuleWork:     the rules of one tick (onceState of every one-time plan, one holiday test,
//                 isPeriodicDue of every periodic plan); goal 2 ms.
//   QuietTick:    one Scheduler::tick at the largest lists with nothing due, checking every
//                 list as the first tick of a minute (or the first after a change) does; goal 2 ms.
//   RepeatTick:   the other ticks of that minute, which find the lists unchanged.
//   BusyTick:     one Scheduler::tick in which 100 plans fall due; goal 10 ms.
//   OptionsSave:  one all-or-nothing rewrite of options.ini (synced to the disk).
// The lists are some 42 MB of records, more than the caches keep, so the figures depend on
// the memory's speed and on whatever else the machine is doing; with repetitions
// (--benchmark_repetitions=N) the "min" row is the least disturbed run.

#include "options/Options.h"
#include "calendar/Calendar.h"
#include "plans/PlanStore.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/Scheduler.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace sonavell {
namespace {

using test::at;

constexpr std::size_t kOnce = 12'264;
constexpr std::size_t kEveryday = 11'275;
constexpr std::size_t kEveryweek = 10'866;
constexpr std::size_t kEverymonth = 11'214;
constexpr std::size_t kHoliday = 51'150;

// Monday 2024-03-04 08:00 with nothing due: no plan of any kind at 08:00, no holiday today.
const SystemTime kNow = at(2024, 3, 4, 8, 0);

double smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// A time of day other than 08:00.
void quietTime(std::mt19937& random, int& hour, int& minute)
{
    do {
        hour = int(random() % 24);
        minute = int(random() % 60);
    } while (hour == 8 && minute == 0);
}

void fillLists(PlanStore& plans)
{
    std::mt19937 random(42);
    int hour = 0;
    int minute = 0;
    for (std::size_t i = 0; i < kOnce; ++i) {
        // Waiting plans over the coming two years; one in ten disabled.
        const SystemTime fireAt = addSeconds(at(2024, 3, 4, 8, 1), std::uint32_t(random() % (2 * 365 * 1440)) * 60);
        plans.once().push_back(test::oncePlan("once", fireAt, random() % 10 == 0));
    }
    for (std::size_t i = 0; i < kEveryday; ++i) {
        quietTime(random, hour, minute);
        EverydayPlan plan = test::dailyPlan("daily", hour, minute);
        if (random() % 4 == 0)
            plan = test::limitedTo(plan, at(2024, 1, 1), at(2024, 12, 31));
        plan.disabled = random() % 10 == 0 ? 1 : 0;
        plans.everyday().push_back(plan);
    }
    for (std::size_t i = 0; i < kEveryweek; ++i) {
        quietTime(random, hour, minute);
        EveryweekPlan plan = test::weeklyPlan("weekly", {}, hour, minute);
        const unsigned days = 1 + random() % 127;
        for (int d = 0; d < 7; ++d)
            plan.weekdays[std::size_t(d)] = (days >> d) & 1;
        plan.disabled = random() % 10 == 0 ? 1 : 0;
        plans.everyweek().push_back(plan);
    }
    for (std::size_t i = 0; i < kEverymonth; ++i) {
        quietTime(random, hour, minute);
        EverymonthPlan plan = test::monthlyPlan("monthly", int(1 + random() % 31), hour, minute);
        plan.disabled = random() % 10 == 0 ? 1 : 0;
        plans.everymonth().push_back(plan);
    }
    for (std::size_t i = 0; i < kHoliday; ++i) {
        // Ranges of one to ten days in the years before this one; one in five disabled.
        const SystemTime first = addSeconds(at(1990, 1, 1), std::uint32_t(random() % (33 * 365)) * kSecondsPerDay);
        const SystemTime last = addSeconds(first, std::uint32_t(random() % 10) * kSecondsPerDay);
        plans.holiday().push_back(test::holiday("holiday", first, last, random() % 5 == 0));
    }
}

struct Lists {
    test::FakeClock clock {kNow};
    PlanStore plans {"/nonexistent/sonavell-bench", clock};
    Lists() { fillLists(plans); }
};

void RuleWork(benchmark::State& state)
{
    Lists lists;
    PlanStore& plans = lists.plans;
    for (auto _ : state) {
        int due = 0;
        for (const OncePlan& plan : plans.once())
            due += onceState(plan, kNow) != OnceState::waiting;
        due += isHoliday(plans.holiday(), kNow);
        for (EverydayPlan& plan : plans.everyday())
            due += isPeriodicDue(plan, kNow);
        for (EveryweekPlan& plan : plans.everyweek())
            due += isPeriodicDue(plan, kNow);
        for (EverymonthPlan& plan : plans.everymonth())
            due += isPeriodicDue(plan, kNow);
        if (due != 0)
            state.SkipWithError("something was due");
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(RuleWork)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void QuietTick(benchmark::State& state)
{
    Lists lists;
    test::RecordingQueue queue;
    Scheduler scheduler(lists.plans, queue, lists.clock);
    for (auto _ : state) {
        // A mutable access counts as a change, so every tick checks every list.
        benchmark::DoNotOptimize(lists.plans.holiday().data());
        scheduler.tick();
    }
    if (!queue.requests.empty() || lists.plans.once().size() != kOnce)
        state.SkipWithError("something was due");
}
BENCHMARK(QuietTick)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void RepeatTick(benchmark::State& state)
{
    Lists lists;
    test::RecordingQueue queue;
    Scheduler scheduler(lists.plans, queue, lists.clock);
    scheduler.tick();
    for (auto _ : state)
        scheduler.tick();
    if (!queue.requests.empty())
        state.SkipWithError("something was due");
}
BENCHMARK(RepeatTick)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void BusyTick(benchmark::State& state)
{
    Lists lists;
    PlanStore& plans = lists.plans;
    // 25 plans of each kind fall due, spread over their lists; the one-time ones from near
    // the head, where each removal moves the most records.
    for (std::size_t i = 0; i < 25; ++i) {
        plans.once()[i * 40].fireAt = kNow;
        plans.once()[i * 40].disabled = 0;
        EverydayPlan& daily = plans.everyday()[i * 400];
        daily.hour = 8, daily.minute = 0, daily.disabled = 0, daily.limitDateRange = 0;
        EveryweekPlan& weekly = plans.everyweek()[i * 400];
        weekly.hour = 8, weekly.minute = 0, weekly.disabled = 0, weekly.weekdays[1] = 1;
        EverymonthPlan& monthly = plans.everymonth()[i * 400];
        monthly.hour = 8, monthly.minute = 0, monthly.disabled = 0, monthly.dayOfMonth = 4;
    }
    const std::vector<OncePlan> once = plans.once();
    const std::vector<EverydayPlan> everyday = plans.everyday();
    const std::vector<EveryweekPlan> everyweek = plans.everyweek();
    const std::vector<EverymonthPlan> everymonth = plans.everymonth();
    test::RecordingQueue queue;
    Scheduler scheduler(plans, queue, lists.clock);
    for (auto _ : state) {
        scheduler.tick();
        state.PauseTiming();
        if (queue.requests.size() != 100)
            state.SkipWithError("not 100 plans fired");
        queue.requests.clear();
        plans.once() = once;
        plans.everyday() = everyday;
        plans.everyweek() = everyweek;
        plans.everymonth() = everymonth;
        state.ResumeTiming();
    }
}
BENCHMARK(BusyTick)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void OptionsSave(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "sonavell-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Options options(folder);
    for (auto _ : state) {
        options.volume = -int(state.iterations() % 10000);
        if (!options.save().empty())
            state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(OptionsSave)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

} // namespace
} // namespace sonavell

BENCHMARK_MAIN();
