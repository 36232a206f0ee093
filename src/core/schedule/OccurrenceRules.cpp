#include "schedule/OccurrenceRules.h"

#include "calendar/Calendar.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

// The scheduler asks every plan of every list once a second, up to some 45,000 periodic
// plans, 12,000 one-time plans and 51,000 holiday ranges in one tick. So the rules work on
// the fields of `now` directly instead of converting each candidate to ticks and back, and
// what they need to know about `now` is worked out once per minute. Values that no plan file
// can hold (an hour of 24, a "now" that does not convert) take the rules step by step with
// the calendar operations, so that they give the same results as well.

#define SONAVELL_HOT [[gnu::always_inline]] inline
#define SONAVELL_COLD [[gnu::noinline, gnu::cold]]

namespace sonavell {
namespace {

constexpr int kMsPerMinute = 60'000;

constexpr bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int monthLength(int year, int month)
{
    constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

// The test of isValidCalendarValue, inline: it runs for every one-time plan of a tick.
SONAVELL_HOT bool isCalendarValue(const SystemTime& t)
{
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1
        && t.wDay <= monthLength(t.wYear, t.wMonth) && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59
        && t.wMilliseconds <= 999;
}

// 0 = Sunday (Sakamoto's method, proleptic Gregorian).
int weekdayOf(int year, int month, int day)
{
    static constexpr int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
}

SONAVELL_HOT bool sameValue(const SystemTime& a, const SystemTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// For two valid values, the fields in this order compare as the tick counts do.
SONAVELL_HOT std::uint64_t instantKey(const SystemTime& t)
{
    std::uint64_t key = t.wYear;
    key = key << 4 | t.wMonth;
    key = key << 5 | t.wDay;
    key = key << 5 | t.wHour;
    key = key << 6 | t.wMinute;
    key = key << 6 | t.wSecond;
    key = key << 10 | t.wMilliseconds;
    return key;
}

// What the rules need to know about a valid "now".
struct Today {
    int year = 0;
    int month = 0;
    int day = 0;
    int dayOfWeek = 0; // of the date itself, whatever the wDayOfWeek field says
    int monthLength = 0;
    int msOfDay = 0;   // time of day in milliseconds, seconds included
    std::uint64_t instant = 0;
};

struct TodayCache {
    bool filled = false;
    SystemTime now;
    const Today* today = nullptr; // null when `now` does not convert
    Today value;
};
thread_local TodayCache todayCache;

SONAVELL_COLD const Today* fillToday(const SystemTime& now)
{
    TodayCache& cache = todayCache;
    cache.filled = true;
    cache.now = now;
    cache.today = nullptr;
    if (isCalendarValue(now)) {
        cache.value = Today {
            now.wYear,
            now.wMonth,
            now.wDay,
            weekdayOf(now.wYear, now.wMonth, now.wDay),
            monthLength(now.wYear, now.wMonth),
            ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds,
            instantKey(now),
        };
        cache.today = &cache.value;
    }
    return cache.today;
}

SONAVELL_HOT const Today* todayOf(const SystemTime& now)
{
    const TodayCache& cache = todayCache;
    if (cache.filled && sameValue(cache.now, now))
        return cache.today;
    return fillToday(now);
}

SONAVELL_HOT bool isPlanTime(int hour, int minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// Writes a result as two 64-bit words, and only when it differs from what is there: a
// record's nextFireAt changes once per occurrence, and the tick leaves the memory of the
// other records clean.
static_assert(offsetof(SystemTime, wHour) == 8);

SONAVELL_HOT void store(SystemTime& out, int year, int month, int day, int dayOfWeek, int hour, int minute)
{
    const std::uint64_t low = std::uint64_t(year) | std::uint64_t(month) << 16 | std::uint64_t(dayOfWeek) << 32
        | std::uint64_t(day) << 48;
    const std::uint64_t high = std::uint64_t(hour) | std::uint64_t(minute) << 16;
    std::uint64_t words[2];
    std::memcpy(words, &out, sizeof words);
    if (words[0] != low || words[1] != high) {
        words[0] = low;
        words[1] = high;
        std::memcpy(&out, words, sizeof words);
    }
}

void store(SystemTime& out, const SystemTime& value)
{
    if (!sameValue(out, value))
        out = value;
}

// The plan's time of day `days` after today, at most into the next month, written into
// `out`. True when that is now, to the millisecond.
SONAVELL_HOT bool daysAhead(SystemTime& out, const Today& today, int days, int hour, int minute)
{
    int year = today.year;
    int month = today.month;
    int day = today.day + days;
    if (day > today.monthLength) {
        day -= today.monthLength;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    store(out, year, month, day, (today.dayOfWeek + days) % 7, hour, minute);
    return days == 0 && (hour * 60 + minute) * kMsPerMinute == today.msOfDay;
}

// Each rule writes the next occurrence at or after now into `out` and says whether it is
// this very minute.

SONAVELL_HOT bool dailyOccurrence(const EverydayPlan& plan, const Today& today, SystemTime& out)
{
    // Still ahead, or this very minute: today; passed: tomorrow.
    const bool passed = (plan.hour * 60 + plan.minute) * kMsPerMinute < today.msOfDay;
    return daysAhead(out, today, passed ? 1 : 0, plan.hour, plan.minute);
}

// A plan without any weekday has no occurrence at all: `out` becomes the zero value of a new
// record and the result is false. Only a plan file can hold such a plan (the dialogs refuse
// it), and firing it every day, which is what taking today's date would do, is surely not
// what anybody wanted.
SONAVELL_HOT bool weeklyOccurrence(const EveryweekPlan& plan, const Today& today, SystemTime& out)
{
    const WeekdayFlags& days = plan.weekdays;
    unsigned chosen = 0;
    for (unsigned i = 0; i < 7; ++i)
        chosen |= unsigned(days[i] != 0) << i;
    // Bit k: the weekday k days after today, for k = 0 .. 7 (7 is today a week on).
    const int d = today.dayOfWeek;
    const unsigned ahead = ((chosen | chosen << 7) >> d) & 0xFF;
    // Today while its time has not passed; then the rest of this week up to Saturday, then
    // next week from Sunday on: together the nearest chosen day, which may be today a week
    // on.
    if ((ahead & 1) != 0 && (plan.hour * 60 + plan.minute) * kMsPerMinute >= today.msOfDay)
        return daysAhead(out, today, 0, plan.hour, plan.minute);
    const unsigned later = ahead & ~1u;
    if (later != 0)
        return daysAhead(out, today, std::countr_zero(later), plan.hour, plan.minute);
    store(out, SystemTime {});
    return false;
}

SONAVELL_HOT bool monthlyOccurrence(const EverymonthPlan& plan, const Today& today, SystemTime& out)
{
    const int planMs = (plan.hour * 60 + plan.minute) * kMsPerMinute;
    // A day past the month's end means the month's last day.
    const int day = std::min(plan.dayOfMonth, today.monthLength);
    if (day > today.day || (day == today.day && planMs >= today.msOfDay))
        return daysAhead(out, today, day - today.day, plan.hour, plan.minute);
    // Next month; a month never gets two occurrences.
    const int nextLength = today.month == 12 ? 31 : monthLength(today.year, today.month + 1);
    const int nextDay = std::min(plan.dayOfMonth, nextLength);
    return daysAhead(out, today, today.monthLength - today.day + nextDay, plan.hour, plan.minute);
}

// The same rules step by step with the calendar operations.

// Today's date at the plan's time, seconds and milliseconds 0.
SystemTime baseOf(const SystemTime& now, int hour, int minute)
{
    SystemTime base = now;
    base.wHour = std::uint16_t(hour);
    base.wMinute = std::uint16_t(minute);
    base.wSecond = 0;
    base.wMilliseconds = 0;
    return base;
}

bool general(SystemTime& out, const SystemTime& at, const SystemTime& now)
{
    store(out, at);
    return compareTimes(now, at) == 0;
}

SONAVELL_COLD bool dailyStepByStep(const EverydayPlan& plan, const SystemTime& now, SystemTime& out)
{
    SystemTime base = baseOf(now, plan.hour, plan.minute);
    if (compareTimes(base, now) < 0)
        base = addSeconds(base, kSecondsPerDay);
    return general(out, base, now);
}

SONAVELL_COLD bool weeklyStepByStep(const EveryweekPlan& plan, const SystemTime& now, SystemTime& out)
{
    const SystemTime base = baseOf(now, plan.hour, plan.minute);
    // The weekday as the value carries it, kept inside the week should it be garbage.
    const int d = base.wDayOfWeek <= 6 ? base.wDayOfWeek : 6;
    for (int i = d; i <= 6; ++i) {
        if (plan.weekdays[i] == 0)
            continue;
        const SystemTime candidate = addSeconds(base, std::uint32_t(i - d) * kSecondsPerDay);
        if (compareTimes(candidate, now) >= 0)
            return general(out, candidate, now);
    }
    for (int i = 0; i <= d; ++i) {
        if (plan.weekdays[i] != 0) {
            const SystemTime sameDayBefore = subtractSeconds(base, std::uint32_t(d - i) * kSecondsPerDay);
            return general(out, addSeconds(sameDayBefore, kSecondsPerWeek), now);
        }
    }
    store(out, SystemTime {});
    return false;
}

SONAVELL_COLD bool monthlyStepByStep(const EverymonthPlan& plan, const SystemTime& now, SystemTime& out)
{
    const int a = std::min(plan.dayOfMonth, daysInMonth(now.wYear, now.wMonth));
    SystemTime base = baseOf(now, plan.hour, plan.minute);
    if (a < now.wDay)
        base = subtractSeconds(base, std::uint32_t(now.wDay - a) * kSecondsPerDay);
    else
        base = addSeconds(base, std::uint32_t(a - now.wDay) * kSecondsPerDay);
    if (compareTimes(base, now) >= 0)
        return general(out, base, now);
    std::uint16_t year = now.wYear;
    std::uint16_t month = now.wMonth;
    sonavell::nextMonth(year, month);
    SystemTime next = baseOf(now, plan.hour, plan.minute);
    next.wYear = year;
    next.wMonth = month;
    next.wDay = std::uint16_t(std::min(plan.dayOfMonth, daysInMonth(year, month)));
    // The conversion fills in the weekday.
    return general(out, addSeconds(next, 0), now);
}

SONAVELL_HOT bool occurrence(const EverydayPlan& plan, const SystemTime& now, SystemTime& out)
{
    const Today* today = todayOf(now);
    if (today && isPlanTime(plan.hour, plan.minute))
        return dailyOccurrence(plan, *today, out);
    return dailyStepByStep(plan, now, out);
}

SONAVELL_HOT bool occurrence(const EveryweekPlan& plan, const SystemTime& now, SystemTime& out)
{
    const Today* today = todayOf(now);
    if (today && isPlanTime(plan.hour, plan.minute))
        return weeklyOccurrence(plan, *today, out);
    return weeklyStepByStep(plan, now, out);
}

SONAVELL_HOT bool occurrence(const EverymonthPlan& plan, const SystemTime& now, SystemTime& out)
{
    const Today* today = todayOf(now);
    if (today && isPlanTime(plan.hour, plan.minute) && plan.dayOfMonth >= 1 && plan.dayOfMonth <= 31)
        return monthlyOccurrence(plan, *today, out);
    return monthlyStepByStep(plan, now, out);
}

// A key that orders dates as their "%.4d-%.2d-%.2d" texts compare unit by unit. A 4-digit
// year is its digits followed by "-", a 5-digit one five digits; "-" sorts before every
// digit, so 1000 < 10000 < 1001 as texts. Months and days of up to two digits complete the
// key; a field with more digits than that takes the text comparison itself.
SONAVELL_HOT bool hasDateKey(const SystemTime& t)
{
    return t.wMonth <= 99 && t.wDay <= 99;
}

SONAVELL_HOT std::uint32_t dateKey(const SystemTime& t)
{
    const std::uint32_t year = t.wYear;
    const std::uint32_t yearKey = year < 10000 ? year * 11 : (year / 10) * 11 + year % 10 + 1;
    return (yearKey * 100 + t.wMonth) * 100 + t.wDay;
}

SONAVELL_HOT bool dateWithin(const DateRange& r, const SystemTime& t)
{
    if (!hasDateKey(r.start) || !hasDateKey(r.end) || !hasDateKey(t))
        return isDateInRange(r, t);
    const std::uint32_t day = dateKey(t);
    return dateKey(r.start) <= day && day <= dateKey(r.end);
}

// The scheduler asks the plans of a list one after another, and a list keeps its records
// side by side, some 750 bytes apart. Most of a tick at the largest lists would be spent
// waiting for memory, record after record; so each question also asks the memory for the
// fields of a record further on. A prefetch is only a hint and never faults, whatever the
// address, and the integer arithmetic keeps the compiler from assuming anything about it.
constexpr std::size_t kPrefetchAhead = 16;

template <typename Record>
SONAVELL_HOT void prefetchAhead(const Record& record, std::size_t offset)
{
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(&record) + kPrefetchAhead * sizeof(Record) + offset;
    __builtin_prefetch(reinterpret_cast<const void*>(ahead));
}

template <typename Plan>
SONAVELL_HOT PeriodicStep preview(const Plan& plan, const SystemTime& now, SystemTime& next)
{
    // The lines from `disabled` to the time fields, and nextFireAt's.
    prefetchAhead(plan, offsetof(Plan, disabled));
    prefetchAhead(plan, offsetof(Plan, content) - 1);
    prefetchAhead(plan, offsetof(Plan, nextFireAt));
    // A disabled plan is not computed at all: its nextFireAt keeps its old value.
    if (plan.disabled != 0)
        return PeriodicStep::none;
    next = plan.nextFireAt;
    const bool thisMinute = occurrence(plan, now, next);
    // Not fired yet, and inside the plan's dates if it has any.
    if (thisMinute && compareTimes(next, plan.lastFiredAt) != 0
        && (plan.limitDateRange == 0 || dateWithin(plan.dateRange, now)))
        return PeriodicStep::fire;
    return sameValue(next, plan.nextFireAt) ? PeriodicStep::none : PeriodicStep::refresh;
}

template <typename Plan>
SONAVELL_HOT bool periodicDue(Plan& plan, const SystemTime& now)
{
    SystemTime next;
    const PeriodicStep step = preview(plan, now, next);
    if (step != PeriodicStep::none)
        plan.nextFireAt = next;
    return step == PeriodicStep::fire;
}

} // namespace

SystemTime nextDailyTime(const EverydayPlan& plan, const SystemTime& now)
{
    SystemTime next;
    occurrence(plan, now, next);
    return next;
}

SystemTime nextWeeklyTime(const EveryweekPlan& plan, const SystemTime& now)
{
    SystemTime next;
    occurrence(plan, now, next);
    return next;
}

SystemTime nextMonthlyTime(const EverymonthPlan& plan, const SystemTime& now)
{
    SystemTime next;
    occurrence(plan, now, next);
    return next;
}

PeriodicStep previewPeriodic(const EverydayPlan& plan, const SystemTime& now, SystemTime& next)
{
    return preview(plan, now, next);
}

PeriodicStep previewPeriodic(const EveryweekPlan& plan, const SystemTime& now, SystemTime& next)
{
    return preview(plan, now, next);
}

PeriodicStep previewPeriodic(const EverymonthPlan& plan, const SystemTime& now, SystemTime& next)
{
    return preview(plan, now, next);
}

bool isPeriodicDue(EverydayPlan& plan, const SystemTime& now)
{
    return periodicDue(plan, now);
}

bool isPeriodicDue(EveryweekPlan& plan, const SystemTime& now)
{
    return periodicDue(plan, now);
}

bool isPeriodicDue(EverymonthPlan& plan, const SystemTime& now)
{
    return periodicDue(plan, now);
}

OnceState onceState(const OncePlan& plan, const SystemTime& now)
{
    prefetchAhead(plan, offsetof(OncePlan, disabled));
    prefetchAhead(plan, offsetof(OncePlan, content) - 1);
    // A disabled plan waits for good: it neither fires nor expires.
    if (plan.disabled != 0)
        return OnceState::waiting;
    int order;
    const Today* today = todayOf(now);
    if (today && isCalendarValue(plan.fireAt)) {
        const std::uint64_t key = instantKey(plan.fireAt);
        order = key < today->instant ? -1 : (key > today->instant ? 1 : 0);
    } else {
        order = compareTimes(plan.fireAt, now);
    }
    if (order > 0)
        return OnceState::waiting;
    return order == 0 ? OnceState::due : OnceState::expired;
}

bool isHoliday(const std::vector<HolidayRange>& holidays, const SystemTime& now)
{
    // Only the date counts: a range covers its first and last day from 00:00 to 23:59.
    for (const HolidayRange& range : holidays) {
        prefetchAhead(range, offsetof(HolidayRange, disabled));
        prefetchAhead(range, sizeof(HolidayRange) - 1);
        if (range.disabled != 0)
            continue;
        if (dateWithin(range.dateRange, now))
            return true;
    }
    return false;
}

} // namespace sonavell
