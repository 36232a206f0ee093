// What the run sheet costs at the largest lists the plan files can hold (some 12,000 plans
// of each kind and 51,000 holiday ranges, a quarter of them covering days of the sheet):
//   Project/31 and Project/7: every occurrence of 31 (7) days in queue order; goal 100 ms for 31.
//   SheetText/31: the same as the command line's text.
//   SchedulerTick: one first-of-the-minute scheduler tick over the same lists, for scale.

#include "calendar/Calendar.h"
#include "plans/PlanStore.h"
#include "schedule/RunSheet.h"
#include "schedule/Scheduler.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"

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

struct Lists {
    test::FakeClock clock {kNow};
    PlanStore plans {"/nonexistent/sonavell-bench", clock};

    Lists()
    {
        std::mt19937 random(42);
        auto hour = [&] { return int(random() % 24); };
        auto minute = [&] { return int(random() % 60); };
        for (int i = 0; i < 12'264; ++i) {
            const SystemTime fireAt = addSeconds(at(2024, 3, 4, 8, 1), std::uint32_t(random() % (2 * 365 * 1440)) * 60);
            plans.append(test::oncePlan("once", fireAt, random() % 10 == 0));
        }
        for (int i = 0; i < 11'275; ++i) {
            EverydayPlan plan = test::dailyPlan("daily", hour(), minute());
            if (random() % 4 == 0)
                plan = test::limitedTo(plan, at(2024, 1, 1), at(2024, 12, 31));
            plan.disabled = random() % 10 == 0 ? 1 : 0;
            plans.append(plan);
        }
        for (int i = 0; i < 10'866; ++i) {
            EveryweekPlan plan = test::weeklyPlan("weekly", {}, hour(), minute());
            const unsigned days = 1 + random() % 127;
            for (int d = 0; d < 7; ++d)
                plan.weekdays[std::size_t(d)] = (days >> d) & 1;
            plans.append(plan);
        }
        for (int i = 0; i < 11'214; ++i)
            plans.append(test::monthlyPlan("monthly", int(1 + random() % 31), hour(), minute()));
        for (int i = 0; i < 51'150; ++i) {
            const SystemTime first = addSeconds(at(1990, 1, 1), std::uint32_t(random() % (35 * 365)) * kSecondsPerDay);
            const SystemTime last = addSeconds(first, std::uint32_t(random() % 10) * kSecondsPerDay);
            plans.append(test::holiday("holiday", first, last, random() % 5 == 0));
        }
    }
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

} // namespace
} // namespace sonavell

BENCHMARK_MAIN();
