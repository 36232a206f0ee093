#include "schedule/Scheduler.h"

#include "calendar/Calendar.h"
#include "text/Text.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/SchoolCalendar.h"
#include "schedule/SchoolDays.h"
#include "schedule/TickDriver.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <random>

namespace sonavell {
namespace {

using test::at;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string text(const SystemTime& t)
{
    return toUtf8(formatTimestamp(t));
}

bool sameDate(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

SystemTime dayStartOf(const SystemTime& t)
{
    return at(t.year, t.month, t.day);
}

template <typename Record>
std::vector<std::string> namesOf(const std::vector<Record>& list)
{
    std::vector<std::string> names;
    for (const Record& record : list)
        names.push_back(toUtf8(record.name.view()));
    return names;
}

struct SchedulerFixture : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0, 20)};
    PlanStore plans {home.root() / "plans", clock};
    test::RecordingQueue queue;
    test::RecordingOncePage page;
    Scheduler scheduler {plans, queue, clock};

    SchedulerFixture() { scheduler.setOncePageView(&page); }
};

using SchedulerTest = SchedulerFixture;

TEST_F(SchedulerTest, OneTimePlansFireOrExpireAndLeaveTheListAndThePage)
{
    test::fill(plans, std::vector<OncePlan> {
        test::oncePlan("A", at(2024, 3, 4, 8, 0)),
        test::oncePlan("disabled and past", at(2024, 3, 4, 7, 0), true),
        test::oncePlan("expired", at(2024, 3, 4, 7, 30)),
        test::oncePlan("C", at(2024, 3, 4, 8, 0)),
        test::oncePlan("later", at(2024, 3, 4, 9, 0)),
    });
    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("A", "C"));
    // Each index is the plan's position in the list as it stood when it was erased.
    EXPECT_THAT(page.removedRows, ElementsAre(0, 1, 1));
    EXPECT_THAT(namesOf(plans.once()), ElementsAre("disabled and past", "later"));

    // The remaining ticks of the minute find nothing more to do.
    clock.advanceSeconds(30);
    scheduler.tick();
    EXPECT_EQ(queue.requests.size(), 2u);
    EXPECT_EQ(page.removedRows.size(), 3u);
}

TEST_F(SchedulerTest, NeedsTheMinutesFirstSecondAndTheNextSecondAfterAChange)
{
    EXPECT_EQ(scheduler.tickNeeds(), TickNeeds::eachSecond()) << "nothing checked yet";
    scheduler.tick();
    EXPECT_EQ(scheduler.tickNeeds(), TickNeeds::minuteStart());

    // A plan added for the minute under way fires in the next second, as it always did.
    clock.advanceSeconds(20);
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("added", at(2024, 3, 4, 8, 0))});
    EXPECT_EQ(scheduler.tickNeeds(), TickNeeds::eachSecond());
    clock.advanceSeconds(1);
    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("added"));
    EXPECT_EQ(scheduler.tickNeeds(), TickNeeds::minuteStart());

    // A minute that has not been checked (the clock set forward, a tick that came late).
    clock.advanceSeconds(75);
    EXPECT_EQ(scheduler.tickNeeds(), TickNeeds::eachSecond());
}

TEST_F(SchedulerTest, QueuesOneTimeThenDailyWeeklyMonthlyEachInListOrder)
{
    // 2024-03-04 is a Monday, the 4th.
    test::fill(plans, std::vector<EverymonthPlan> {test::monthlyPlan("monthly 1", 4, 8, 0), test::monthlyPlan("monthly 2", 4, 8, 0)});
    test::fill(plans, std::vector<EveryweekPlan> {test::weeklyPlan("weekly 1", {1}, 8, 0), test::weeklyPlan("not today", {2}, 8, 0),
                         test::weeklyPlan("weekly 2", {1, 3}, 8, 0)});
    test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("daily 1", 8, 0), test::dailyPlan("other minute", 8, 1),
                        test::disabled(test::dailyPlan("disabled", 8, 0)), test::dailyPlan("daily 2", 8, 0)});
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("once", at(2024, 3, 4, 8, 0))});

    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("once", "daily 1", "daily 2", "weekly 1", "weekly 2", "monthly 1",
                                           "monthly 2"));
    EXPECT_EQ(text(plans.everyday()[0].lastFiredAt), text(at(2024, 3, 4, 8, 0)));
    EXPECT_EQ(text(plans.everyday()[1].nextFireAt), text(at(2024, 3, 4, 8, 1)));
    EXPECT_EQ(text(plans.everyday()[1].lastFiredAt), text(test::longAgo()));

    clock.advanceSeconds(1);
    scheduler.tick();
    EXPECT_EQ(queue.requests.size(), 7u) << "each occurrence is queued once";

    // A modify moves lastFiredAt back a minute: the plan fires once more in this minute.
    test::modify<EverydayPlan>(plans, 0, [](EverydayPlan& plan) { plan.lastFiredAt = subtractSeconds(plan.lastFiredAt, 60); });
    scheduler.tick();
    EXPECT_EQ(queue.names().back(), "daily 1");
    EXPECT_EQ(queue.requests.size(), 8u);
}

TEST_F(SchedulerTest, ChangesToTheListsInTheSameMinuteAreSeenAtTheNextTick)
{
    test::fill(plans, std::vector<EverydayPlan> {test::disabled(test::dailyPlan("enabled later", 8, 0))});
    scheduler.tick();
    clock.advanceSeconds(1);
    scheduler.tick();
    EXPECT_TRUE(queue.requests.empty());

    plans.setDisabled(PlanKind::everyday, 0, false);
    clock.advanceSeconds(1);
    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("enabled later"));

    plans.append(test::oncePlan("added later", at(2024, 3, 4, 8, 0)));
    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("enabled later", "added later"));
    EXPECT_TRUE(plans.once().empty());
}

TEST_F(SchedulerTest, HolidaysStopPeriodicPlansButNotOneTimePlans)
{
    test::fill(plans, std::vector<HolidayRange> {test::holiday("disabled", at(2024, 3, 4), at(2024, 3, 4), true),
                       test::holiday("holiday", at(2024, 3, 1), at(2024, 3, 4))});
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("once", at(2024, 3, 4, 8, 0))});
    // The first plan's nextFireAt is up to date already, the second's is not.
    std::vector<EverydayPlan> daily = {test::dailyPlan("later", 9, 0), test::dailyPlan("daily", 8, 0)};
    daily[0].nextFireAt = at(2024, 3, 4, 9, 0);
    daily[1].nextFireAt = at(2001, 1, 1);
    test::fill(plans, daily);
    test::fill(plans, std::vector<EveryweekPlan> {test::weeklyPlan("weekly", {1}, 8, 0)});
    test::fill(plans, std::vector<EverymonthPlan> {test::monthlyPlan("monthly", 4, 8, 0)});

    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("once"));
    EXPECT_EQ(text(plans.everyday()[1].nextFireAt), text(at(2001, 1, 1))) << "left as it was";
    EXPECT_EQ(text(plans.everyday()[1].lastFiredAt), text(test::longAgo()));
    EXPECT_EQ(text(plans.everymonth()[0].nextFireAt), text(SystemTime {}));

    // The day after, the daily plan is back.
    clock.set(at(2024, 3, 5, 8, 0, 0, 20));
    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("once", "daily"));
    EXPECT_EQ(text(plans.everyday()[1].nextFireAt), text(at(2024, 3, 5, 8, 0)));
}

TEST(Scheduler, RequestCopiesNameAndContent)
{
    EverydayPlan plan = test::dailyPlan("a long plan name", 8, 0);
    plan.name = u"short";
    plan.content.contentPath = u"/music/folder";
    plan.content.isFolder = 1;
    plan.content.limitByCount = 1;
    plan.content.limitValue = 3;
    plan.content.randomOrder = 1;
    const PlayRequest request = makePlayRequest(plan.name, plan.content);
    EXPECT_EQ(toUtf8(request.planName), "short");
    EXPECT_EQ(toUtf8(request.contentPath), "/music/folder");
    EXPECT_EQ(request.isFolder, 1);
    EXPECT_EQ(request.limitByCount, 1);
    EXPECT_EQ(request.limitValue, 3);
    EXPECT_EQ(request.randomOrder, 1);
    EXPECT_EQ(request.playing, 0);
    EXPECT_EQ(request.playCount, 0);
    EXPECT_EQ(request.lastIndex, -1);
    EXPECT_EQ(request.graph, nullptr);
    EXPECT_TRUE(request.playedFiles.empty());

    // A name that fills its whole buffer, as a plan file without a terminator gives it.
    OncePlan full = test::oncePlan("", at(2024, 3, 4, 8, 0));
    full.name = std::u16string(kNameUnits, u'x');
    EXPECT_EQ(makePlayRequest(full.name, full.content).planName.size(), kNameUnits);
}

// A clock whose readings come from a list, the last one repeating.
class ScriptedClock final : public Clock {
public:
    explicit ScriptedClock(std::deque<SystemTime> readings) : m_readings(std::move(readings)) {}
    SystemTime localTime() const override
    {
        const SystemTime now = m_readings.front();
        if (m_readings.size() > 1)
            m_readings.pop_front();
        return now;
    }

private:
    mutable std::deque<SystemTime> m_readings;
};

TEST(Scheduler, MinuteTurningDuringTheOneTimePassStartsItOver)
{
    // After each removal the walk starts again from the head with the clock read afresh; a
    // plan earlier in the list whose minute has just come fires in the same tick.
    test::TempHome home;
    ScriptedClock clock({at(2024, 3, 4, 8, 0, 59, 999), at(2024, 3, 4, 8, 1, 0, 0)});
    PlanStore plans(home.root() / "plans", clock);
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("08:01", at(2024, 3, 4, 8, 1)), test::oncePlan("08:00", at(2024, 3, 4, 8, 0)),
                    test::oncePlan("08:02", at(2024, 3, 4, 8, 2))});
    test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("daily 08:01", 8, 1)});
    test::RecordingQueue queue;
    test::RecordingOncePage page;
    Scheduler scheduler(plans, queue, clock);
    scheduler.setOncePageView(&page);
    scheduler.tick();
    EXPECT_THAT(queue.names(), ElementsAre("08:00", "08:01", "daily 08:01"));
    EXPECT_THAT(page.removedRows, ElementsAre(1, 0));
    EXPECT_THAT(namesOf(plans.once()), ElementsAre("08:02"));
}

// The one-time pass as it is defined: erase, tell the page, start again from the head.
void referenceOncePass(std::vector<OncePlan>& list, const SystemTime& now, std::vector<std::string>& queued,
                       std::vector<int>& removed)
{
    for (bool again = true; again;) {
        again = false;
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (list[k].disabled != 0)
                continue;
            const OnceState state = onceState(list[k], now);
            if (state == OnceState::waiting)
                continue;
            if (state == OnceState::due)
                queued.push_back(toUtf8(list[k].name.view()));
            list.erase(list.begin() + std::ptrdiff_t(k));
            removed.push_back(int(k));
            again = true;
            break;
        }
    }
}

TEST_F(SchedulerTest, OneTimePassMatchesRemovingOnePlanAtATime)
{
    std::mt19937 random(20240304);
    const SystemTime times[] = {at(2024, 3, 4, 7, 0), at(2024, 3, 4, 8, 0), at(2024, 3, 4, 9, 0)};
    for (int round = 0; round < 20; ++round) {
        std::vector<OncePlan> list;
        for (int i = 0; i < 60; ++i) {
            list.push_back(test::oncePlan("p" + std::to_string(i), times[random() % 3], random() % 5 == 0));
        }
        std::vector<OncePlan> expectedList = list;
        std::vector<std::string> expectedQueue;
        std::vector<int> expectedRows;
        referenceOncePass(expectedList, at(2024, 3, 4, 8, 0), expectedQueue, expectedRows);

        test::fill(plans, list);
        queue.requests.clear();
        page.removedRows.clear();
        scheduler.tick();
        ASSERT_THAT(queue.names(), ElementsAreArray(expectedQueue));
        ASSERT_THAT(page.removedRows, ElementsAreArray(expectedRows));
        ASSERT_THAT(namesOf(plans.once()), ElementsAreArray(namesOf(expectedList)));
    }
}

// Whether the plain rules ring the plan at `now` on a working day so resolved: at its minute,
// on a day its rule puts it (a weekly plan by the weekday the day rings as, a monthly one by
// nextMonthlyTime from midnight), within its dates, not fired at this minute, of the day's type.
template <class Plan>
bool ringsPlainly(const Plan& plan, const SystemTime& now, const DayResolution& day, const SchoolCalendar& calendar)
{
    if (plan.disabled || !minuteOfDay(plan) || *minuteOfDay(plan) != now.hour * 60 + now.minute)
        return false;
    if constexpr (std::is_same_v<Plan, EveryweekPlan>) {
        if (!plan.weekdays[day.ringsAsWeekday])
            return false;
    } else if constexpr (std::is_same_v<Plan, EverymonthPlan>) {
        if (!sameDate(nextMonthlyTime(plan, dayStartOf(now)), now))
            return false;
    }
    return (!plan.limitDateRange || dateWithin(plan.dateRange, now)) && compareTimes(plan.lastFiredAt, now) != 0
        && belongsToDay(calendar, planKey(kKindOf<Plan>, plan), day);
}

// The periodic pass as it is defined: every plan of every list in order, the holiday test
// (or the day as the school's calendar resolves it plainly) at the first plan whose step is
// not `none`. On a working day of the calendar a plan fires when the plain rules ring it, and
// otherwise keeps its rule's bookkeeping.
void referencePeriodicPass(std::vector<EverydayPlan>& daily, std::vector<EveryweekPlan>& weekly,
                           std::vector<EverymonthPlan>& monthly, const std::vector<HolidayRange>& holidays,
                           const SystemTime& now, std::vector<std::string>& queued,
                           const SchoolCalendar* calendar = nullptr)
{
    std::optional<bool> holiday;
    std::optional<DayResolution> day;
    const auto pass = [&](auto& list) {
        for (auto& plan : list) {
            SystemTime next;
            const PeriodicStep step = previewPeriodic(plan, now, next);
            bool fires = step == PeriodicStep::fire;
            if (calendar) {
                if (!day)
                    day = resolveDayPlainly(*calendar, holidays, *calendarDateOf(now));
                if (day->silent() && step != PeriodicStep::none)
                    return false;
                fires = !day->silent() && ringsPlainly(plan, now, *day, *calendar);
                if (fires)
                    next = now;
            } else {
                if (step == PeriodicStep::none)
                    continue;
                if (!holiday)
                    holiday = isHoliday(holidays, now);
                if (*holiday)
                    return false;
            }
            if (step != PeriodicStep::none || fires)
                plan.nextFireAt = next;
            if (fires) {
                plan.lastFiredAt = next;
                queued.push_back(toUtf8(plan.name.view()));
            }
        }
        return true;
    };
    pass(daily) && pass(weekly) && pass(monthly);
}

// Each plan's name, next occurrence and last firing, one line each.
template <class Plan>
std::vector<std::string> bookkeeping(const std::vector<Plan>& plans)
{
    std::vector<std::string> lines;
    for (const Plan& plan : plans)
        lines.push_back(toUtf8(plan.name.view()) + " next " + text(plan.nextFireAt) + " last " + text(plan.lastFiredAt));
    return lines;
}

const std::u16string kDayTypes[] = {u"正常日", u"考试日", u"半天"};

// A school year's calendar from 2025-09-01 on: weekday types, a rotation whose holiday weeks
// are skipped or counted, overrides, make-up workdays on any weekday, and holidays.
SchoolCalendar randomCalendar(std::mt19937& random, bool holidayWeeksCount, std::vector<HolidayRange>& holidays)
{
    const CalendarDate first = *calendarDateOf(at(2025, 9, 1));
    const auto someDay = [&] { return first + std::chrono::days(int(random() % 365)); };
    const auto someType = [&]() -> std::u16string { return random() % 5 == 0 ? u"" : kDayTypes[random() % 3]; };
    SchoolCalendar calendar;
    calendar.dayTypes.assign(std::begin(kDayTypes), std::end(kDayTypes));
    for (std::u16string& type : calendar.weekdayTypes)
        type = someType();
    WeekRotation rotation;
    rotation.anchor = first;
    rotation.holidayWeeksCount = holidayWeeksCount;
    rotation.weeks.resize(2);
    for (auto& week : rotation.weeks)
        for (std::u16string& type : week)
            type = random() % 2 ? someType() : u"";
    calendar.rotation = rotation;
    for (int i = 0; i < 30; ++i)
        calendar.overrides[someDay()] = kDayTypes[random() % 3];
    for (int i = 0; i < 20; ++i)
        calendar.makeupWorkdays[someDay()] = {unsigned(random() % 7), u"调休"};
    // Whole weeks among them, so that the rotation has holiday weeks to skip or count.
    for (int i = 0; i < 12; ++i) {
        const CalendarDate start = someDay();
        holidays.push_back(test::holiday("h" + std::to_string(i), systemTimeOf(start),
                                         systemTimeOf(start + std::chrono::days(int(random() % 12))), random() % 6 == 0));
    }
    return calendar;
}

template <class Plan>
void giveRandomTypes(std::mt19937& random, SchoolCalendar& calendar, const Plan& plan)
{
    if (random() % 2 == 0)
        return;
    std::set<std::u16string> types {kDayTypes[random() % 3]};
    if (random() % 3 == 0)
        types.insert(kDayTypes[random() % 3]);
    calendar.planDayTypes[planKey(kKindOf<Plan>, plan)] = types;
}

// Without the school's calendar; with one whose rotation skips holiday weeks; with one that
// counts them.
enum class Calendar { none, skippingHolidayWeeks, countingHolidayWeeks };

class FastPathTest : public ::testing::TestWithParam<Calendar> {};

// The scheduler reads only the plans whose minute lies since its last check, tests a plan's
// day types by bits and a day's holiday by sorted spans; whatever the clock does and whatever
// the user changes, over a school year, it must do what checking every plan by the plain
// rules does.
TEST_P(FastPathTest, ReadingOnlyWhatCanBeDueMatchesCheckingEveryPlanByThePlainRules)
{
    const bool withCalendar = GetParam() != Calendar::none;
    std::mt19937 random(20241222 + int(GetParam()));
    test::TempHome home;
    test::FakeClock clock(at(2025, 8, 25, 7, 55));
    PlanStore plans(home.root() / "plans", clock);
    std::vector<EverydayPlan> daily;
    std::vector<EveryweekPlan> weekly;
    std::vector<EverymonthPlan> monthly;
    // Plans between 07:50 and 08:20, so that most minutes of the walk have some.
    const auto minuteNear = [&] { return int(random() % 30); };
    for (int i = 0; i < 40; ++i) {
        const int m = minuteNear();
        daily.push_back(test::dailyPlan("d" + std::to_string(i), 7 + (50 + m) / 60, (50 + m) % 60));
        if (i % 5 == 0)
            daily.back() = test::limitedTo(daily.back(), at(2025, 10, 27), at(2026, 3, 1));
        weekly.push_back(test::weeklyPlan("w" + std::to_string(i), {int(random() % 7), int(random() % 7)},
                                          7 + (50 + m) / 60, (50 + m) % 60));
        monthly.push_back(test::monthlyPlan("m" + std::to_string(i), 1 + int(random() % 31), 7 + (50 + m) / 60,
                                            (50 + m) % 60));
    }
    std::vector<HolidayRange> holidays = {test::holiday("h", at(2025, 9, 10), at(2025, 9, 10))};
    SchoolCalendar calendar;
    SchoolDays schoolDays;
    if (withCalendar) {
        calendar = randomCalendar(random, GetParam() == Calendar::countingHolidayWeeks, holidays);
        for (const EverydayPlan& plan : daily)
            giveRandomTypes(random, calendar, plan);
        for (const EveryweekPlan& plan : weekly)
            giveRandomTypes(random, calendar, plan);
        for (const EverymonthPlan& plan : monthly)
            giveRandomTypes(random, calendar, plan);
        schoolDays.replace(calendar);
    }
    test::fill(plans, daily);
    test::fill(plans, weekly);
    test::fill(plans, monthly);
    test::fill(plans, holidays);
    test::RecordingQueue queue;
    Scheduler scheduler(plans, queue, clock, &schoolDays);

    std::vector<std::string> expected;
    const SystemTime end = at(2026, 9, 1);
    std::optional<SystemTime> checkedMinute;
    int step = 0;
    for (; compareTimes(clock.localTime(), end) < 0; ++step) {
        bool changed = false;
        // Mostly the next minute; sometimes the same one, a jump back or ahead, or a day on.
        const unsigned roll = random() % 100;
        if (roll < 80)
            clock.advanceSeconds(60);
        else if (roll < 85)
            clock.advanceSeconds(1);
        else if (roll < 90)
            clock.rewindSeconds(60 * (1 + random() % 20));
        else if (roll < 95)
            clock.advanceSeconds(60 * (2 + random() % 40));
        else
            clock.advanceSeconds(86'400 + 60 * (random() % 10));
        // Past the plans' half hour: the next morning shortly before it.
        if (const SystemTime t = clock.localTime(); t.hour * 60 + t.minute > 8 * 60 + 25)
            clock.set(addSeconds(at(t.year, t.month, t.day, 7, 45), kSecondsPerDay));
        // Now and then the user changes a plan, between two ticks.
        if (random() % 25 == 0) {
            const std::size_t i = random() % daily.size();
            daily[i].disabled = !daily[i].disabled;
            plans.setDisabled(PlanKind::everyday, i, daily[i].disabled);
            changed = true;
        }
        if (random() % 25 == 0) {
            const std::size_t i = random() % weekly.size();
            weekly[i].minute = (weekly[i].minute + 1) % 60;
            weekly[i].lastFiredAt = subtractSeconds(weekly[i].lastFiredAt, 60);
            plans.replace(i, weekly[i]);
            changed = true;
        }
        // ... or the school's calendar: today overridden, a plan's day types given anew.
        if (withCalendar && random() % 60 == 0) {
            calendar.overrides[*calendarDateOf(clock.localTime())] = kDayTypes[random() % 3];
            giveRandomTypes(random, calendar, monthly[random() % monthly.size()]);
            schoolDays.replace(calendar);
            changed = true;
        }

        scheduler.tick();
        // A second check in the same minute of lists that nobody else changed finds nothing
        // new, as the scheduler says: the reference passes it over too.
        const SystemTime minute = currentMinute(clock);
        if (changed || !checkedMinute || compareTimes(*checkedMinute, minute) != 0)
            referencePeriodicPass(daily, weekly, monthly, holidays, minute, expected, withCalendar ? &calendar : nullptr);
        checkedMinute = minute;
        ASSERT_THAT(queue.names(), ElementsAreArray(expected)) << "step " << step << " at " << text(clock.localTime());
        ASSERT_EQ(bookkeeping(plans.everyday()), bookkeeping(daily)) << "step " << step << " at " << text(clock.localTime());
        ASSERT_EQ(bookkeeping(plans.everyweek()), bookkeeping(weekly)) << "step " << step << " at " << text(clock.localTime());
        ASSERT_EQ(bookkeeping(plans.everymonth()), bookkeeping(monthly)) << "step " << step << " at " << text(clock.localTime());
        ASSERT_TRUE(plans.everyday() == daily && plans.everyweek() == weekly && plans.everymonth() == monthly)
            << "step " << step;
    }
    EXPECT_GT(step, 3'000);
    EXPECT_GT(expected.size(), 1'000u);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, FastPathTest,
                         ::testing::Values(Calendar::none, Calendar::skippingHolidayWeeks, Calendar::countingHolidayWeeks),
                         [](const auto& info) {
                             switch (info.param) {
                             case Calendar::none: return std::string("WithoutACalendar");
                             case Calendar::skippingHolidayWeeks: return std::string("SkippingHolidayWeeks");
                             case Calendar::countingHolidayWeeks: return std::string("CountingHolidayWeeks");
                             }
                             return std::string();
                         });

// A week and eight hours of the program's life, tick by tick through the tick driver, with
// a timer that fires a little early or late, and the clock set back and forward once. The
// timer ticks every second, or rests through the seconds that nothing needs (the scheduler's
// minute and the play queue's lead before it) and wakes at once when the clock is set.
enum class Timer { everySecond, resting };

class SimulatedWeek : public ::testing::TestWithParam<Timer> {};

TEST_P(SimulatedWeek, FiresEveryOccurrenceOnceInItsMinute)
{
    const bool resting = GetParam() == Timer::resting;
    test::TempHome home;
    test::FakeClock clock(at(2024, 2, 25, 23, 59, 59, 500)); // a Sunday night; 2024-02-26 is a Monday
    PlanStore plans(home.root() / "plans", clock);
    test::fill(plans, std::vector<OncePlan> {
        test::oncePlan("O-past", at(2024, 2, 25, 10, 0)),
        test::oncePlan("O-twin1", at(2024, 2, 28, 8, 0)),
        test::oncePlan("O-disabled", at(2024, 2, 26, 9, 0), true),
        test::oncePlan("O-0805", at(2024, 2, 27, 8, 5)),
        test::oncePlan("O-twin2", at(2024, 2, 28, 8, 0)),
        test::oncePlan("O-skipped", at(2024, 2, 29, 3, 10)), // inside the hours the clock jumps over
        test::oncePlan("O-holiday", at(2024, 3, 2, 10, 0)),
    });
    test::fill(plans, std::vector<EverydayPlan> {
        test::dailyPlan("D-0800", 8, 0),
        test::disabled(test::dailyPlan("D-disabled", 9, 0)),
        // The dates as a dialog may leave them, with a time of day that plays no part.
        test::limitedTo(test::dailyPlan("D-ranged", 12, 0), at(2024, 2, 27, 15, 30), at(2024, 2, 28, 9, 12)),
        test::dailyPlan("D-0300", 3, 0),
    });
    test::fill(plans, std::vector<EveryweekPlan> {
        test::weeklyPlan("W-MonFri", {1, 5}, 8, 0),
        test::weeklyPlan("W-Sun", {0}, 23, 59),
        test::weeklyPlan("W-none", {}, 10, 0),
    });
    test::fill(plans, std::vector<EverymonthPlan> {
        test::monthlyPlan("M-29", 29, 8, 0),
        test::monthlyPlan("M-31", 31, 7, 0), // February's last day
        test::monthlyPlan("M-1", 1, 0, 0),
    });
    test::fill(plans, std::vector<HolidayRange> {
        test::holiday("H-disabled", at(2024, 2, 27), at(2024, 2, 27), true),
        test::holiday("H-weekend", at(2024, 3, 2), at(2024, 3, 3)),
    });

    test::RecordingQueue queue(&clock);
    test::RecordingOncePage page;
    Scheduler scheduler(plans, queue, clock);
    scheduler.setOncePageView(&page);

    int schedulerTicks = 0;
    int playbackTicks = 0;
    bool awaitingPlayback = false;
    std::vector<std::uint64_t> tickSeconds;
    TickDriver driver(
        clock,
        [&] {
            EXPECT_FALSE(awaitingPlayback);
            scheduler.tick();
            ++schedulerTicks;
            awaitingPlayback = true;
            tickSeconds.push_back(ticksOrZero(clock.localTime()) / kTicksPerSecond);
        },
        [&] {
            EXPECT_TRUE(awaitingPlayback);
            awaitingPlayback = false;
            ++playbackTicks;
        });

    struct ClockChange { SystemTime when; std::int64_t seconds; bool done; };
    ClockChange changes[] = {
        {at(2024, 2, 27, 8, 10), -30 * 60, false}, // 07:40 to 08:10 comes twice
        {at(2024, 2, 29, 2, 0), 2 * 3600, false},  // 02:00 to 04:00 never comes
    };
    std::vector<std::size_t> jumpTicks;

    const SystemTime end = at(2024, 3, 4, 8, 0, 30);
    std::minstd_rand jitter(7);
    while (compareTimes(clock.localTime(), end) < 0) {
        if (resting) {
            // The resting timer counts time in suspend and is never early; up to 300 ms late.
            const TickNeeds needs = scheduler.tickNeeds() | TickNeeds::seconds(57, 59);
            const std::uint64_t wake = ticksOrZero(clock.localTime())
                + std::uint64_t(driver.msUntilNeededTick(needs) + int(jitter() % 301)) * 10'000;
            // A clock set meanwhile ends the rest at once.
            ClockChange* change = nullptr;
            for (ClockChange& c : changes) {
                if (!c.done && ticksOrZero(c.when) <= wake) {
                    change = &c;
                    break;
                }
            }
            clock.set(fromTicks(change ? ticksOrZero(change->when) : wake));
            if (change) {
                change->done = true;
                if (change->seconds < 0)
                    clock.rewindSeconds(std::uint32_t(-change->seconds));
                else
                    clock.advanceSeconds(std::uint32_t(change->seconds));
                jumpTicks.push_back(tickSeconds.size());
            }
            driver.runTick();
            continue;
        }
        // The timer fires up to 30 ms early or 300 ms late.
        const int late = int(jitter() % 331) - 30;
        const int wait = driver.msUntilNextTick() + late;
        clock.advanceMs(std::uint32_t(wait < 0 ? 0 : wait));
        for (ClockChange& change : changes) {
            if (!change.done && compareTimes(clock.localTime(), change.when) >= 0) {
                change.done = true;
                if (change.seconds < 0)
                    clock.rewindSeconds(std::uint32_t(-change.seconds));
                else
                    clock.advanceSeconds(std::uint32_t(change.seconds));
                jumpTicks.push_back(tickSeconds.size());
            }
        }
        driver.runTick();
    }

    EXPECT_THAT(queue.log, ElementsAre(
        "2024-02-25 23:59 W-Sun",     // the first tick, on a Sunday that is no holiday
        "2024-02-26 03:00 D-0300",
        "2024-02-26 08:00 D-0800",
        "2024-02-26 08:00 W-MonFri",
        "2024-02-27 03:00 D-0300",
        "2024-02-27 08:00 D-0800",   // not again when 08:00 comes a second time
        "2024-02-27 08:05 O-0805",
        "2024-02-27 12:00 D-ranged",
        "2024-02-28 03:00 D-0300",
        "2024-02-28 08:00 O-twin1",
        "2024-02-28 08:00 O-twin2",
        "2024-02-28 08:00 D-0800",
        "2024-02-28 12:00 D-ranged",
        "2024-02-29 07:00 M-31",     // D-0300 jumped over
        "2024-02-29 08:00 D-0800",
        "2024-02-29 08:00 M-29",
        "2024-03-01 00:00 M-1",
        "2024-03-01 03:00 D-0300",
        "2024-03-01 08:00 D-0800",
        "2024-03-01 08:00 W-MonFri",
        "2024-03-02 10:00 O-holiday", // the holiday weekend stops all but one-time plans: no W-Sun
        "2024-03-04 03:00 D-0300",
        "2024-03-04 08:00 D-0800",
        "2024-03-04 08:00 W-MonFri"));
    // O-past and O-skipped expired and left without a request.
    EXPECT_THAT(page.removedRows, ElementsAre(0, 2, 0, 1, 1, 1));
    EXPECT_THAT(namesOf(plans.once()), ElementsAre("O-disabled"));

    EXPECT_EQ(schedulerTicks, playbackTicks);
    ASSERT_EQ(jumpTicks.size(), 2u);
    if (resting) {
        // Four ticks a minute: its first second and the three before it, in order, none
        // twice; every minute has its first second's tick, but where the clock jumped.
        ASSERT_GT(tickSeconds.size(), 4u * 7u * 1440u);
        ASSERT_LT(tickSeconds.size(), 4u * 8u * 1440u);
        for (std::size_t i = 1; i < tickSeconds.size(); ++i) {
            if (i == jumpTicks[0] || i == jumpTicks[1])
                continue;
            const std::uint64_t second = tickSeconds[i] % 60;
            ASSERT_TRUE(second == 0 || second >= 57) << "tick " << i << " in second " << second;
            ASSERT_EQ(tickSeconds[i], second == 57 ? tickSeconds[i - 1] + 57 : tickSeconds[i - 1] + 1) << "tick " << i;
        }
        // The clock's changes were seen where they happened: the first tick after each is
        // at the new clock's time of the change.
        EXPECT_EQ(tickSeconds[jumpTicks[0]], ticksOrZero(at(2024, 2, 27, 7, 40)) / kTicksPerSecond);
        EXPECT_EQ(tickSeconds[jumpTicks[1]], ticksOrZero(at(2024, 2, 29, 4, 0)) / kTicksPerSecond);
        return;
    }
    // One tick in every second, in order, none twice and none skipped, but at the clock changes.
    ASSERT_GT(tickSeconds.size(), 7u * 86400u);
    for (std::size_t i = 1; i < tickSeconds.size(); ++i) {
        if (i == jumpTicks[0] || i == jumpTicks[1])
            continue;
        ASSERT_EQ(tickSeconds[i], tickSeconds[i - 1] + 1) << "tick " << i;
    }
    EXPECT_EQ(tickSeconds[jumpTicks[0]] + 1800, tickSeconds[jumpTicks[0] - 1] + 1);
    EXPECT_EQ(tickSeconds[jumpTicks[1]] - 7200, tickSeconds[jumpTicks[1] - 1] + 1);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, SimulatedWeek, ::testing::Values(Timer::everySecond, Timer::resting),
                         [](const auto& info) { return info.param == Timer::resting ? "Resting" : "EverySecond"; });

} // namespace
} // namespace sonavell
