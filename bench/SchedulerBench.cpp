// The cost of the once-a-second check at the largest lists the plan files can hold.
//   RuleWork:           the rules applied to every plan (onceState of every one-time plan, one
//                       holiday test, isPeriodicDue of every periodic plan).
//   WholeCheck:         the first tick after every list changed (or after start-up), which
//                       checks every plan.
//   NewMinuteTick/cold: the first tick of each new minute, the caches emptied before it as the
//                       program's minute of sleep empties them; goal 0.2 ms. About 30 plans
//                       fall due in each minute of the day, as at the largest lists.
//   NewMinuteTick/warm: the same with whatever the caches hold.
//   RepeatTick:         the other ticks of a minute, which find the lists unchanged.
//   BusyTick:           one Scheduler::tick in which 100 plans fall due; goal 2 ms.
//   OptionsSave:        one all-or-nothing rewrite of options.ini (synced to the disk).
// The ticks' "/calendar" rows are the same with a school calendar in use: day types on
// every weekday, a two-week rotation, overrides and make-up days, and a third of the periodic
// plans given day types, today's among them so that the same plans fire; goal within 10 % of
// the row without it. WholeCheck/calendar includes looking up every plan's day types, which a
// tick does once after each change of a list or of the calendar.
// With repetitions (--benchmark_repetitions=N) the "min" row is the least disturbed run.

#include "options/Options.h"
#include "calendar/Calendar.h"
#include "plans/PlanStore.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/Scheduler.h"
#include "schedule/SchoolDays.h"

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
        plans.append(test::oncePlan("once", fireAt, random() % 10 == 0));
    }
    for (std::size_t i = 0; i < kEveryday; ++i) {
        quietTime(random, hour, minute);
        EverydayPlan plan = test::dailyPlan("daily", hour, minute);
        if (random() % 4 == 0)
            plan = test::limitedTo(plan, at(2024, 1, 1), at(2024, 12, 31));
        plan.disabled = random() % 10 == 0;
        plans.append(plan);
    }
    for (std::size_t i = 0; i < kEveryweek; ++i) {
        quietTime(random, hour, minute);
        EveryweekPlan plan = test::weeklyPlan("weekly", {}, hour, minute);
        const unsigned days = 1 + random() % 127;
        for (int d = 0; d < 7; ++d)
            plan.weekdays[std::size_t(d)] = (days >> d) & 1;
        plan.disabled = random() % 10 == 0;
        plans.append(plan);
    }
    for (std::size_t i = 0; i < kEverymonth; ++i) {
        quietTime(random, hour, minute);
        EverymonthPlan plan = test::monthlyPlan("monthly", int(1 + random() % 31), hour, minute);
        plan.disabled = random() % 10 == 0;
        plans.append(plan);
    }
    for (std::size_t i = 0; i < kHoliday; ++i) {
        // Ranges of one to ten days in the years before this one; one in five disabled.
        const SystemTime first = addSeconds(at(1990, 1, 1), std::uint32_t(random() % (33 * 365)) * kSecondsPerDay);
        const SystemTime last = addSeconds(first, std::uint32_t(random() % 10) * kSecondsPerDay);
        plans.append(test::holiday("holiday", first, last, random() % 5 == 0));
    }
}

struct Lists {
    test::FakeClock clock {kNow};
    PlanStore plans {"/nonexistent/sonavell-bench", clock};
    SchoolDays days;
    Lists() { fillLists(plans); }
};

template <class Plan>
void giveTypes(SchoolCalendar& calendar, const std::vector<Plan>& plans, std::mt19937& random)
{
    static const std::u16string kTypes[] = {u"正常日", u"考试日", u"半天", u"活动日"};
    for (const Plan& plan : plans) {
        if (random() % 3 == 0)
            // Today's type among them, so that the same plans fire as without the calendar.
            calendar.planDayTypes[planKey(kKindOf<Plan>, plan)] = {kTypes[0], kTypes[random() % 4]};
    }
}

// A school's calendar over the lists as they stand: kNow is a normal day.
SchoolCalendar schoolCalendarFor(const PlanStore& plans)
{
    using namespace std::chrono;
    std::mt19937 random(7);
    SchoolCalendar calendar;
    calendar.dayTypes = {u"正常日", u"考试日", u"半天", u"活动日"};
    for (unsigned d = 1; d <= 5; ++d)
        calendar.weekdayTypes[d] = u"正常日";
    WeekRotation rotation;
    rotation.anchor = sys_days(year(2023) / 9 / 4);
    rotation.weeks.resize(2);
    rotation.weeks[1][5] = u"半天";
    calendar.rotation = rotation;
    for (int i = 0; i < 30; ++i) {
        calendar.overrides[sys_days(year(2024) / 3 / 5) + days(int(random() % 300))] = u"考试日";
        calendar.makeupWorkdays[sys_days(year(2024) / 3 / 9) + weeks(int(random() % 40))] = {1, u"调休"};
    }
    giveTypes(calendar, plans.everyday(), random);
    giveTypes(calendar, plans.everyweek(), random);
    giveTypes(calendar, plans.everymonth(), random);
    return calendar;
}

// With `calendar`, the lists' school calendar in use; else none.
const SchoolDays* schoolDaysOf(Lists& lists, bool calendar)
{
    if (!calendar)
        return nullptr;
    lists.days.replace(schoolCalendarFor(lists.plans));
    return &lists.days;
}

void RuleWork(benchmark::State& state)
{
    Lists lists;
    const PlanStore& plans = lists.plans;
    std::vector<EverydayPlan> everyday = plans.everyday();
    std::vector<EveryweekPlan> everyweek = plans.everyweek();
    std::vector<EverymonthPlan> everymonth = plans.everymonth();
    for (auto _ : state) {
        int due = 0;
        for (const OncePlan& plan : plans.once())
            due += onceState(plan, kNow) != OnceState::waiting;
        due += isHoliday(plans.holiday(), kNow);
        for (EverydayPlan& plan : everyday)
            due += isPeriodicDue(plan, kNow);
        for (EveryweekPlan& plan : everyweek)
            due += isPeriodicDue(plan, kNow);
        for (EverymonthPlan& plan : everymonth)
            due += isPeriodicDue(plan, kNow);
        if (due != 0)
            state.SkipWithError("something was due");
        benchmark::DoNotOptimize(due);
    }
}
BENCHMARK(RuleWork)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void WholeCheck(benchmark::State& state, bool calendar)
{
    Lists lists;
    test::RecordingQueue queue;
    const SchoolDays* days = schoolDaysOf(lists, calendar);
    for (auto _ : state) {
        // A scheduler that has not seen the lists yet checks every plan.
        Scheduler scheduler(lists.plans, queue, lists.clock, days);
        scheduler.tick();
    }
    if (!queue.requests.empty() || lists.plans.once().size() != kOnce)
        state.SkipWithError("something was due");
}
BENCHMARK_CAPTURE(WholeCheck, plain, false)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK_CAPTURE(WholeCheck, calendar, true)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

// Writes a buffer larger than the last-level cache, so that the tick after it finds none of
// its data there.
void evictCaches()
{
    static std::vector<std::uint64_t> buffer(64u << 20 >> 3);
    static std::uint64_t round = 0;
    ++round;
    for (std::size_t i = 0; i < buffer.size(); i += 8)
        buffer[i] = round + i;
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

void NewMinuteTick(benchmark::State& state, bool cold, bool calendar)
{
    Lists lists;
    test::RecordingQueue queue;
    Scheduler scheduler(lists.plans, queue, lists.clock, schoolDaysOf(lists, calendar));
    scheduler.tick();
    std::size_t fired = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fired += queue.requests.size();
        queue.requests.clear();
        lists.clock.advanceSeconds(60);
        if (cold)
            evictCaches();
        state.ResumeTiming();
        scheduler.tick();
    }
    state.counters["fired per minute"] = double(fired + queue.requests.size()) / double(state.iterations());
}
BENCHMARK_CAPTURE(NewMinuteTick, cold, true, false)->Iterations(300)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK_CAPTURE(NewMinuteTick, cold/calendar, true, true)->Iterations(300)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK_CAPTURE(NewMinuteTick, warm, false, false)->Iterations(300)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK_CAPTURE(NewMinuteTick, warm/calendar, false, true)->Iterations(300)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void RepeatTick(benchmark::State& state, bool calendar)
{
    Lists lists;
    test::RecordingQueue queue;
    Scheduler scheduler(lists.plans, queue, lists.clock, schoolDaysOf(lists, calendar));
    scheduler.tick();
    for (auto _ : state)
        scheduler.tick();
    if (!queue.requests.empty())
        state.SkipWithError("something was due");
}
BENCHMARK_CAPTURE(RepeatTick, plain, false)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK_CAPTURE(RepeatTick, calendar, true)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

void BusyTick(benchmark::State& state, bool calendar)
{
    Lists lists;
    PlanStore& plans = lists.plans;
    // 25 plans of each kind fall due, spread over their lists; the one-time ones from near
    // the head, where each removal moves the most records.
    for (std::size_t i = 0; i < 25; ++i) {
        test::modify<OncePlan>(plans, i * 40, [](OncePlan& plan) {
            plan.fireAt = kNow;
            plan.disabled = false;
        });
        test::modify<EverydayPlan>(plans, i * 400, [](EverydayPlan& plan) {
            plan.hour = 8, plan.minute = 0, plan.disabled = false, plan.limitDateRange = false;
        });
        test::modify<EveryweekPlan>(plans, i * 400, [](EveryweekPlan& plan) {
            plan.hour = 8, plan.minute = 0, plan.disabled = false, plan.weekdays[1] = true;
        });
        test::modify<EverymonthPlan>(plans, i * 400, [](EverymonthPlan& plan) {
            plan.hour = 8, plan.minute = 0, plan.disabled = false, plan.dayOfMonth = 4;
        });
    }
    const std::vector<OncePlan> once = plans.once();
    const std::vector<EverydayPlan> everyday = plans.everyday();
    const std::vector<EveryweekPlan> everyweek = plans.everyweek();
    const std::vector<EverymonthPlan> everymonth = plans.everymonth();
    test::RecordingQueue queue;
    const SchoolDays* days = schoolDaysOf(lists, calendar);
    if (days) {
        // The plans due now belong to today's type among others.
        SchoolCalendar withDue = days->calendar();
        for (std::size_t i = 0; i < 25; ++i) {
            withDue.planDayTypes[planKey(PlanKind::everyday, plans.everyday()[i * 400])] = {u"正常日", u"半天"};
            withDue.planDayTypes[planKey(PlanKind::everyweek, plans.everyweek()[i * 400])] = {u"正常日"};
            withDue.planDayTypes[planKey(PlanKind::everymonth, plans.everymonth()[i * 400])] = {u"正常日", u"考试日"};
        }
        lists.days.replace(std::move(withDue));
    }
    Scheduler scheduler(plans, queue, lists.clock, days);
    scheduler.tick();
    for (auto _ : state) {
        state.PauseTiming();
        // The same lists again, and a scheduler that checked them all at the minute before,
        // as the program's scheduler has when the minute comes.
        test::fill(plans, once);
        test::fill(plans, everyday);
        test::fill(plans, everyweek);
        test::fill(plans, everymonth);
        lists.clock.set(subtractSeconds(kNow, 60));
        Scheduler fresh(plans, queue, lists.clock, days);
        fresh.tick();
        queue.requests.clear();
        lists.clock.set(kNow);
        state.ResumeTiming();
        fresh.tick();
        state.PauseTiming();
        if (queue.requests.size() != 100)
            state.SkipWithError("not 100 plans fired");
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BusyTick, plain, false)->Iterations(30)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);
BENCHMARK_CAPTURE(BusyTick, calendar, true)->Iterations(30)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", smallest);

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
