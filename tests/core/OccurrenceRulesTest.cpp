/*
 * Checks the rules that give a plan's next occurrence, say whether it fires now and tell holidays
 * from school days. Hand-worked rows come first: each goes through a next-time rule, then through
 * isPeriodicDue, which stores the occurrence it found in nextFireAt, so that field is read only
 * after the call. Date ranges and holidays follow, with several implementations held to one
 * answer. Last, slow reference rules built from calendar additions are compared with the real ones
 * over three years of minutes. Times are compared as texts that include the weekday.
 */
#include "schedule/OccurrenceRules.h"
#include "schedule/ScheduleIndex.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"

#include <gtest/gtest.h>

#include <optional>

namespace sonavell {
namespace {

using test::at;
using test::setField;

// Milliseconds and weekday are part of the text, so a rule that moves the date but keeps the old
// weekday fails. Tuesday 2024-03-05 at 08:00 ends in ".0 dow 2".
std::string text(const SystemTime& t)
{
    return toUtf8(formatTimestamp(t)) + "." + std::to_string(t.milliseconds) + " dow " + std::to_string(t.dayOfWeek);
}

// The expected occurrence: the date and time of `at`, its true weekday, no seconds.
void expectOccurrence(const SystemTime& actual, const SystemTime& expected, const std::string& where)
{
    EXPECT_EQ(text(actual), text(expected)) << where;
}

// One minute and its answer. A row is due exactly where next equals now: an occurrence at this
// very minute counts as the next one, not as passed.
struct Row {
    const char* what;
    SystemTime now;
    SystemTime next;
    bool due;
};

template <typename Plan, typename NextRule>
void checkRows(const Plan& prototype, std::initializer_list<Row> rows, NextRule nextRule)
{
    for (const Row& row : rows) {
        // A fresh copy for each row, because isPeriodicDue writes to the plan. With a shared one,
        // a nextFireAt left by an earlier row could hide a call that stored nothing.
        Plan plan = prototype;
        expectOccurrence(nextRule(plan, row.now), row.next, row.what);
        EXPECT_EQ(isPeriodicDue(plan, row.now), row.due) << row.what;
        expectOccurrence(plan.nextFireAt, row.next, std::string(row.what) + " (nextFireAt)");
    }
}

TEST(OccurrenceRules, DailyPlans)
{
    // Midnight is the edge where the plan's time on today's date is already behind every later
    // minute: from 00:01 on, the answer is tomorrow, over the year's end too.
    checkRows(test::dailyPlan("midnight", 0, 0), {
        {"at 23:59 the next is tomorrow", at(2024, 3, 4, 23, 59), at(2024, 3, 5, 0, 0), false},
        {"at 00:00 it is due", at(2024, 3, 4, 0, 0), at(2024, 3, 4, 0, 0), true},
        {"last day of the year", at(2023, 12, 31, 0, 1), at(2024, 1, 1, 0, 0), false},
    }, nextDailyTime);
    // The row with seconds fixes a precondition: the comparison is exact, so at 08:00:30 the 08:00
    // occurrence has passed and the plan is not due. A caller that wants the minute to fire must
    // pass its start.
    checkRows(test::dailyPlan("eight", 8, 0), {
        {"due in its minute", at(2024, 3, 4, 8, 0), at(2024, 3, 4, 8, 0), true},
        {"still ahead today", at(2024, 3, 4, 7, 59), at(2024, 3, 4, 8, 0), false},
        {"passed: tomorrow", at(2024, 3, 4, 8, 1), at(2024, 3, 5, 8, 0), false},
        {"a now with seconds is past the minute's start", at(2024, 3, 4, 8, 0, 30), at(2024, 3, 5, 8, 0), false},
        {"into the leap day", at(2024, 2, 28, 9, 0), at(2024, 2, 29, 8, 0), false},
        {"out of the leap day", at(2024, 2, 29, 9, 0), at(2024, 3, 1, 8, 0), false},
        {"no leap day in 2023", at(2023, 2, 28, 9, 0), at(2023, 3, 1, 8, 0), false},
        {"no leap day in 1900", at(1900, 2, 28, 9, 0), at(1900, 3, 1, 8, 0), false},
        {"a leap day in 2000", at(2000, 2, 28, 9, 0), at(2000, 2, 29, 8, 0), false},
        {"month of 30 days", at(2023, 4, 30, 9, 0), at(2023, 5, 1, 8, 0), false},
    }, nextDailyTime);
}

TEST(OccurrenceRules, WeeklyPlans)
{
    // 2024-03-03 is a Sunday, 2024-03-04 a Monday.
    checkRows(test::weeklyPlan("sunday", {0}, 8, 0), {
        {"Sunday after its time gives next Sunday", at(2024, 3, 3, 9, 0), at(2024, 3, 10, 8, 0), false},
        {"Saturday gives the next day", at(2024, 3, 2, 9, 0), at(2024, 3, 3, 8, 0), false},
        {"Sunday at its time is due", at(2024, 3, 3, 8, 0), at(2024, 3, 3, 8, 0), true},
        {"Sunday before its time", at(2024, 3, 3, 7, 0), at(2024, 3, 3, 8, 0), false},
        {"Monday", at(2024, 3, 4, 7, 0), at(2024, 3, 10, 8, 0), false},
    }, nextWeeklyTime);
    // The wrap, worked: 2023-12-30 is a Saturday, weekday 6, and no chosen day is left in its
    // week. The first chosen day, Monday, lies 5 days back on 12-25; a week later is 2024-01-01.
    checkRows(test::weeklyPlan("monday and friday", {1, 5}, 8, 0), {
        {"Wednesday gives Friday", at(2024, 3, 6, 12, 0), at(2024, 3, 8, 8, 0), false},
        {"Friday after its time gives next Monday", at(2024, 3, 8, 9, 0), at(2024, 3, 11, 8, 0), false},
        {"Friday at its time is due", at(2024, 3, 8, 8, 0), at(2024, 3, 8, 8, 0), true},
        {"Monday after its time gives Friday", at(2024, 3, 4, 8, 1), at(2024, 3, 8, 8, 0), false},
        {"the week wraps over the year's end", at(2023, 12, 30, 9, 0), at(2024, 1, 1, 8, 0), false},
        {"and over the leap day", at(2024, 2, 28, 9, 0), at(2024, 3, 1, 8, 0), false},
    }, nextWeeklyTime);
    checkRows(test::weeklyPlan("saturday", {6}, 23, 59), {
        {"Saturday's last minute", at(2024, 3, 9, 23, 59), at(2024, 3, 9, 23, 59), true},
        {"Sunday gives Saturday", at(2024, 3, 10, 0, 0), at(2024, 3, 16, 23, 59), false},
    }, nextWeeklyTime);
    // With all days chosen, Saturday still has to wrap from weekday 6 to weekday 0 to reach the
    // very next day.
    checkRows(test::weeklyPlan("every day", {0, 1, 2, 3, 4, 5, 6}, 8, 0), {
        {"after its time: tomorrow", at(2024, 3, 9, 9, 0), at(2024, 3, 10, 8, 0), false},
    }, nextWeeklyTime);
}

TEST(OccurrenceRules, WeeklyPlanWithoutWeekdaysNeverFires)
{
    // Only a plan file can hold one. Taking today's date at the plan's time would fire it
    // every day; it has no occurrence instead.
    EveryweekPlan plan = test::weeklyPlan("no day", {}, 8, 0);
    // A Sunday and a Monday exactly at the plan's time, where a fallback to today's date would
    // fire, and a Saturday before it, where the fallback would show as a coming occurrence.
    for (const SystemTime& now : {at(2024, 3, 3, 8, 0), at(2024, 3, 4, 8, 0), at(2024, 3, 9, 7, 0)}) {
        // An empty SystemTime is how the rules say "no occurrence"; nextFireAt takes the same
        // value.
        EXPECT_EQ(text(nextWeeklyTime(plan, now)), text(SystemTime {}));
        EXPECT_FALSE(isPeriodicDue(plan, now)) << text(now);
        EXPECT_EQ(text(plan.nextFireAt), text(SystemTime {}));
    }
}

TEST(OccurrenceRules, MonthlyPlans)
{
    // The day is cut to the length of the month at hand, and anew for each month from the plan's
    // own 31. From 29 February 2024 after 08:00 the next is therefore 31 March, not 29 March.
    checkRows(test::monthlyPlan("31st", 31, 8, 0), {
        {"February 2023 ends on the 28th", at(2023, 2, 10, 9, 0), at(2023, 2, 28, 8, 0), false},
        {"leap day after its time gives 31 March", at(2024, 2, 29, 9, 0), at(2024, 3, 31, 8, 0), false},
        {"leap day at its time is due", at(2024, 2, 29, 8, 0), at(2024, 2, 29, 8, 0), true},
        {"30 April after its time gives 31 May", at(2023, 4, 30, 9, 0), at(2023, 5, 31, 8, 0), false},
        {"30 April at its time is due", at(2023, 4, 30, 8, 0), at(2023, 4, 30, 8, 0), true},
        {"31 January 2023 gives 28 February", at(2023, 1, 31, 9, 0), at(2023, 2, 28, 8, 0), false},
        {"31 January 2024 gives 29 February", at(2024, 1, 31, 9, 0), at(2024, 2, 29, 8, 0), false},
        {"1900 has no leap day", at(1900, 1, 31, 9, 0), at(1900, 2, 28, 8, 0), false},
        {"2000 has one", at(2000, 1, 31, 9, 0), at(2000, 2, 29, 8, 0), false},
    }, nextMonthlyTime);
    checkRows(test::monthlyPlan("15th", 15, 8, 0), {
        {"on the 20th: the 15th of next month", at(2024, 3, 20, 9, 0), at(2024, 4, 15, 8, 0), false},
        {"in December: 15 January", at(2023, 12, 20, 9, 0), at(2024, 1, 15, 8, 0), false},
        {"earlier in the month", at(2024, 3, 1, 0, 0), at(2024, 3, 15, 8, 0), false},
        {"due on the 15th", at(2024, 3, 15, 8, 0), at(2024, 3, 15, 8, 0), true},
        {"the 15th after its time", at(2024, 3, 15, 8, 1), at(2024, 4, 15, 8, 0), false},
    }, nextMonthlyTime);
    checkRows(test::monthlyPlan("1st", 1, 0, 0), {
        {"the first minute of the month", at(2024, 3, 1, 0, 0), at(2024, 3, 1, 0, 0), true},
        {"the month's last minute", at(2024, 2, 29, 23, 59), at(2024, 3, 1, 0, 0), false},
    }, nextMonthlyTime);
}

TEST(OccurrenceRules, PeriodicPlanFiresOnceAndOnlyInsideItsDates)
{
    const SystemTime eight = at(2024, 3, 4, 8, 0);

    EverydayPlan fired = test::dailyPlan("fired", 8, 0);
    // The time still matches, so lastFiredAt alone holds the plan back; this is what keeps a
    // second check within the same minute from firing again.
    fired.lastFiredAt = eight;
    EXPECT_FALSE(isPeriodicDue(fired, eight)) << "this occurrence has fired";
    // Moved back a minute by a modify: the same occurrence fires once more.
    fired.lastFiredAt = subtractSeconds(eight, 60);
    EXPECT_TRUE(isPeriodicDue(fired, eight));

    // Disabled: not computed at all, nextFireAt keeps its old value.
    EverydayPlan off = test::disabled(test::dailyPlan("off", 8, 0));
    // A date that no rule could give for this plan at this minute, so any recomputation would
    // show.
    off.nextFireAt = at(2001, 2, 3, 4, 5);
    EXPECT_FALSE(isPeriodicDue(off, eight));
    EXPECT_EQ(text(off.nextFireAt), text(at(2001, 2, 3, 4, 5)));

    struct Range { const char* what; SystemTime first; SystemTime last; bool due; };
    // Both ends are inclusive and count as dates only. In the third row the first date carries
    // 23:59:59, yet 08:00 on that day is inside; comparing full times would refuse it.
    const Range ranges[] = {
        {"ended yesterday", at(2024, 3, 1), at(2024, 3, 3), false},
        {"today only", at(2024, 3, 4), at(2024, 3, 4), true},
        {"today only, time of day ignored", at(2024, 3, 4, 23, 59, 59), at(2024, 3, 4, 0, 0), true},
        {"starts tomorrow", at(2024, 3, 5), at(2024, 4, 1), false},
        {"around today", at(2023, 1, 1), at(2025, 1, 1), true},
        {"reversed, containing no date", at(2024, 3, 5), at(2024, 3, 3), false},
    };
    for (const Range& range : ranges) {
        // The 4th and, below, Monday both fall on 2024-03-04, so the time matches for either plan
        // and the range alone decides.
        EverymonthPlan monthly = test::limitedTo(test::monthlyPlan("monthly", 4, 8, 0), range.first, range.last);
        EXPECT_EQ(isPeriodicDue(monthly, eight), range.due) << range.what;
        EXPECT_EQ(text(monthly.nextFireAt), text(eight)) << "computed whatever the outcome";
        EveryweekPlan weekly = test::limitedTo(test::weeklyPlan("weekly", {1}, 8, 0), range.first, range.last);
        EXPECT_EQ(isPeriodicDue(weekly, eight), range.due) << range.what;
    }
    // Dates kept but not limited: the plan fires whatever they say.
    EverydayPlan unlimited = test::limitedTo(test::dailyPlan("unlimited", 8, 0), at(2020, 1, 1), at(2020, 1, 2));
    unlimited.limitDateRange = 0;
    EXPECT_TRUE(isPeriodicDue(unlimited, eight));

    // A range ending yesterday never fires, though nextFireAt keeps advancing.
    EverydayPlan ended = test::limitedTo(test::dailyPlan("ended", 0, 0), at(2024, 3, 1), at(2024, 3, 3));
    EXPECT_FALSE(isPeriodicDue(ended, at(2024, 3, 4, 0, 0)));
    EXPECT_EQ(text(ended.nextFireAt), text(at(2024, 3, 4, 0, 0)));
    EXPECT_FALSE(isPeriodicDue(ended, at(2024, 3, 4, 0, 1)));
    EXPECT_EQ(text(ended.nextFireAt), text(at(2024, 3, 5, 0, 0)));
}

TEST(OccurrenceRules, OnceState)
{
    const OncePlan plan = test::oncePlan("once", at(2024, 3, 4, 8, 0));
    EXPECT_EQ(onceState(plan, at(2024, 3, 4, 7, 59)), OnceState::waiting);
    EXPECT_EQ(onceState(plan, at(2024, 3, 4, 8, 0)), OnceState::due);
    EXPECT_EQ(onceState(plan, at(2024, 3, 4, 8, 1)), OnceState::expired);
    // The same day and time a year early: the year counts, so a one-time plan does not recur.
    EXPECT_EQ(onceState(plan, at(2023, 3, 4, 8, 0)), OnceState::waiting);
    EXPECT_EQ(onceState(plan, at(2025, 1, 1, 0, 0)), OnceState::expired);
    // A disabled plan is never due and never expires.
    const OncePlan off = test::oncePlan("off", at(2024, 3, 4, 8, 0), true);
    EXPECT_EQ(onceState(off, at(2024, 3, 4, 8, 0)), OnceState::waiting);
    EXPECT_EQ(onceState(off, at(2025, 1, 1, 0, 0)), OnceState::waiting);
    // A time that does not convert counts as the earliest instant, as everywhere else.
    OncePlan broken = plan;
    setField(broken.fireAt, &SystemTime::month, 13);
    EXPECT_EQ(onceState(broken, at(2024, 3, 4, 8, 0)), OnceState::expired);
}

TEST(OccurrenceRules, Holidays)
{
    using test::holiday;
    // 6 April lies in two ranges, so the tests must take the union: the end of "spring" must not
    // end the holiday while "overlapping" runs on to the 8th.
    const std::vector<HolidayRange> ranges = {
        holiday("off", at(2024, 3, 1), at(2024, 3, 31), true),
        holiday("spring", at(2024, 4, 4), at(2024, 4, 6)),
        holiday("overlapping", at(2024, 4, 6), at(2024, 4, 8)),
        holiday("one day", at(2024, 5, 1), at(2024, 5, 1)),
    };
    struct Case { SystemTime now; bool holiday; };
    const Case cases[] = {
        {at(2024, 3, 15, 12, 0), false}, // only a disabled range covers it
        {at(2024, 4, 3, 23, 59), false},
        {at(2024, 4, 4, 0, 0), true},    // the first day from 00:00
        {at(2024, 4, 6, 23, 59), true},
        {at(2024, 4, 8, 23, 59), true},  // the union of the overlapping ranges
        {at(2024, 4, 9, 0, 0), false},
        {at(2024, 5, 1, 0, 0), true},
        {at(2024, 5, 1, 23, 59), true},
        {at(2025, 4, 5, 12, 0), false},
    };
    // The scheduler's index of the ranges gives the same answers.
    const HolidayCalendar calendar(ranges);
    for (const Case& c : cases) {
        EXPECT_EQ(isHoliday(ranges, c.now), c.holiday) << text(c.now);
        EXPECT_EQ(calendar.contains(c.now), c.holiday) << text(c.now);
    }
    EXPECT_FALSE(isHoliday({}, at(2024, 4, 5)));
    EXPECT_EQ(HolidayCalendar().contains(at(2024, 4, 5)), false);
}

// The holiday and date-range tests compare dates as their "%.4d-%.2d-%.2d" texts do. For
// 4-digit years that is the order of the dates; with 5-digit years it is not (the text of
// 10000-01-01 sorts before that of 2024-03-04), and the rules must give the text's answer.
TEST(OccurrenceRules, DateTestsOrderDatesAsTheirTexts)
{
    // Chosen for the places where text and calendar order part. "1024-05-05" sorts before
    // "10240-01-01" because '-' precedes '0', and "10000-01-01" sorts before "1999-12-31". A range
    // from 10000-01-01 to 2024-03-04 thus holds 2024-02-29, although its first date is the later
    // one.
    const SystemTime dates[] = {
        at(1601, 1, 1), at(1999, 12, 31), at(2024, 2, 29), at(2024, 3, 4), at(9999, 12, 31), at(10000, 1, 1),
        at(10001, 6, 15), at(10240, 1, 1), at(20240, 3, 4), at(30827, 12, 31), at(1024, 5, 5), at(2024, 10, 1),
    };
    // All 12 x 12 pairs, reversed and equal ones included, are tried on all 12 days: 1728 cases.
    // ASSERT stops at the first mismatch instead of printing hundreds.
    for (const SystemTime& first : dates) {
        for (const SystemTime& last : dates) {
            const DateRange range {first, last};
            const std::vector<HolidayRange> holidays = {test::holiday("h", first, last)};
            for (const SystemTime& day : dates) {
                const bool expected = isDateInRange(range, day);
                ASSERT_EQ(isHoliday(holidays, day), expected)
                    << text(first) << " .. " << text(last) << " on " << text(day);
                ASSERT_EQ(HolidayCalendar(holidays).contains(day), expected) << text(day);
                // The plan rings at 00:00 and each day is given at 00:00, so the time matches
                // throughout and only the range can refuse.
                EverydayPlan plan = test::limitedTo(test::dailyPlan("p", 0, 0), first, last);
                ASSERT_EQ(isPeriodicDue(plan, day), expected) << text(day);
            }
        }
    }
}

// The rules step by step with the calendar operations, as they are defined; the program's
// rules work on the fields directly for speed and must give the same answers.
SystemTime baseAt(const SystemTime& now, int hour, int minute)
{
    // Keeps the date and the weekday of now; referenceWeekly counts from that weekday, so now must
    // carry a true one.
    SystemTime base = now;
    base.hour = std::uint16_t(hour);
    base.minute = std::uint16_t(minute);
    base.second = 0;
    base.milliseconds = 0;
    return base;
}

SystemTime referenceDaily(const EverydayPlan& plan, const SystemTime& now)
{
    SystemTime base = baseAt(now, plan.hour, plan.minute);
    // Strictly less: a base equal to now stays, which makes the plan due at that minute.
    if (compareTimes(base, now) < 0)
        base = addSeconds(base, kSecondsPerDay);
    return addSeconds(base, 0);
}

// Two passes: from today to Saturday, then from Sunday up to today in the following week. The
// second includes today again, for a plan whose only day is today and whose time has passed:
// Sunday 2024-03-03 at 09:00 gives 03-10. Only a plan with no weekday gets nullopt.
std::optional<SystemTime> referenceWeekly(const EveryweekPlan& plan, const SystemTime& now)
{
    const SystemTime base = baseAt(now, plan.hour, plan.minute);
    const int d = base.dayOfWeek;
    for (int i = d; i <= 6; ++i) {
        if (plan.weekdays[std::size_t(i)] == 0)
            continue;
        const SystemTime candidate = addSeconds(base, std::uint32_t(i - d) * kSecondsPerDay);
        // Can fail only for today itself; any later day is past now whatever the hour.
        if (compareTimes(candidate, now) >= 0)
            return candidate;
    }
    for (int i = 0; i <= d; ++i) {
        // Going back and then a week on keeps both unsigned amounts from being negative. Friday
        // 2024-03-08 to Monday: 4 days back is 03-04, plus 7 is 03-11.
        if (plan.weekdays[std::size_t(i)] != 0)
            return addSeconds(subtractSeconds(base, std::uint32_t(d - i) * kSecondsPerDay), kSecondsPerWeek);
    }
    return std::nullopt;
}

SystemTime referenceMonthly(const EverymonthPlan& plan, const SystemTime& now)
{
    const int a = std::min(plan.dayOfMonth, daysInMonth(now.year, now.month));
    SystemTime base = baseAt(now, plan.hour, plan.minute);
    // The two branches keep the day difference positive before the cast to unsigned; a negative
    // one would become a huge number of seconds.
    base = a < now.day ? subtractSeconds(base, std::uint32_t(now.day - a) * kSecondsPerDay)
                        : addSeconds(base, std::uint32_t(a - now.day) * kSecondsPerDay);
    if (compareTimes(base, now) >= 0)
        return base;
    // Copies, since nextMonth changes its arguments; from December it must move the year as well.
    std::uint16_t year = now.year;
    std::uint16_t month = now.month;
    nextMonth(year, month);
    SystemTime next = baseAt(now, plan.hour, plan.minute);
    next.year = year;
    next.month = month;
    next.day = std::uint16_t(std::min(plan.dayOfMonth, daysInMonth(year, month)));
    // Adding nothing still sends the time through the calendar, which renews the weekday: next was
    // copied from now and would otherwise keep that day's.
    return addSeconds(next, 0);
}

TEST(OccurrenceRules, AgreeWithTheStepByStepRulesOverThreeYears)
{
    // Used both as the minutes to ask about and as the daily plans' times: the day's first and
    // last minute, and the minutes before, at and after the 08:00 of the other plans.
    const int times[][2] = {{0, 0}, {7, 59}, {8, 0}, {8, 1}, {12, 30}, {23, 59}};
    std::vector<EverydayPlan> daily;
    std::vector<EveryweekPlan> weekly;
    std::vector<EverymonthPlan> monthly;
    for (const auto& time : times)
        daily.push_back(test::dailyPlan("d", time[0], time[1]));
    // Each number is a set of weekdays, bit 0 for Sunday: 4 is Tuesday alone, 127 all seven. Steps
    // of 3 from 1 give 43 sets and skip 0, the set without an occurrence.
    for (int days = 1; days < 128; days += 3) {
        EveryweekPlan plan = test::weeklyPlan("w", {}, 8, 0);
        for (int i = 0; i < 7; ++i)
            plan.weekdays[std::size_t(i)] = (days >> i) & 1;
        weekly.push_back(plan);
    }
    for (int day = 1; day <= 31; ++day)
        monthly.push_back(test::monthlyPlan("m", day, 8, 0));

    // 2023 to 2025 has a leap year between two common ones. Stepping with addSeconds keeps the
    // weekday true, which the weekly rules need.
    for (SystemTime day = at(2023, 1, 1); day.year < 2026; day = addSeconds(day, kSecondsPerDay)) {
        for (const auto& time : times) {
            const SystemTime now = baseAt(day, time[0], time[1]);
            for (EverydayPlan& plan : daily) {
                const SystemTime expected = referenceDaily(plan, now);
                ASSERT_EQ(text(nextDailyTime(plan, now)), text(expected)) << text(now);
                // No lastFiredAt or date range is set on these plans, so being due comes down to
                // the occurrence equalling now.
                ASSERT_EQ(isPeriodicDue(plan, now), compareTimes(expected, now) == 0);
            }
            for (EveryweekPlan& plan : weekly) {
                // The dereference relies on every plan having a weekday, as the loop that builds
                // them ensures.
                const SystemTime expected = *referenceWeekly(plan, now);
                ASSERT_EQ(text(nextWeeklyTime(plan, now)), text(expected)) << text(now);
                ASSERT_EQ(isPeriodicDue(plan, now), compareTimes(expected, now) == 0);
            }
            for (EverymonthPlan& plan : monthly) {
                const SystemTime expected = referenceMonthly(plan, now);
                ASSERT_EQ(text(nextMonthlyTime(plan, now)), text(expected)) << text(now) << " day " << plan.dayOfMonth;
                ASSERT_EQ(isPeriodicDue(plan, now), compareTimes(expected, now) == 0);
            }
        }
    }
}

// Values that no plan file can hold (the loader refuses them, the dialogs correct them): a
// time outside the day and a day before the first have no occurrence; a day past the 31st
// means the month's last day, as the 31st does.
TEST(OccurrenceRules, ValuesOutsideTheStoredRange)
{
    const SystemTime now = at(2024, 3, 4, 8, 0);
    // None may roll over into a valid time: 24:00 is not the next midnight, and 08:60 is not
    // 09:00.
    for (EverydayPlan plan : {test::dailyPlan("hour 24", 24, 0), test::dailyPlan("minute 60", 8, 60),
                              test::dailyPlan("negative", -1, 0)}) {
        EXPECT_EQ(text(nextDailyTime(plan, now)), text(SystemTime {}));
        EXPECT_FALSE(isPeriodicDue(plan, now));
    }
    EverymonthPlan dayZero = test::monthlyPlan("day 0", 0, 8, 0);
    EXPECT_EQ(text(nextMonthlyTime(dayZero, now)), text(SystemTime {}));
    // The 1st at the plan's time would be due if day 0 were raised to 1.
    EXPECT_FALSE(isPeriodicDue(dayZero, at(2024, 3, 1, 8, 0)));
    EverymonthPlan farDay = test::monthlyPlan("far day", 40, 8, 0);
    EXPECT_EQ(text(nextMonthlyTime(farDay, now)), text(at(2024, 3, 31, 8, 0)));
    // Day 40 is cut to 29 in this February, so the leap day is its occurrence.
    EXPECT_TRUE(isPeriodicDue(farDay, at(2024, 2, 29, 8, 0)));
}

} // namespace
} // namespace sonavell
