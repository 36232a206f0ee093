#include "schedule/OccurrenceRules.h"

#include "calendar/Calendar.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace sonavell {
namespace {

// The scheduler asks every plan of every list once a second, so the rules work on the
// fields of `now` directly instead of converting each candidate to ticks and back.

// What the rules need to know about a valid "now". The scheduler asks the same minute of
// some 45,000 plans in one tick, so it is worked out once per minute and kept.
struct Today {
    int year = 0;
    int month = 0;
    int day = 0;
    int dayOfWeek = 0;   // of the date itself, whatever the wDayOfWeek field says
    int monthLength = 0;
    int msOfDay = 0;     // time of day in milliseconds, seconds included
    std::uint64_t instant = 0; // instantKey of now
};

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

// The same test as isValidCalendarValue, inline: it runs for every one-time plan of a tick.
inline bool isCalendarValue(const SystemTime& t)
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

bool sameValue(const SystemTime& a, const SystemTime& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Both values valid: the fields in order compare as the tick counts do.
std::uint64_t instantKey(const SystemTime& t)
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

// Null for a "now" that is no valid calendar value.
const Today* todayOf(const SystemTime& now)
{
    struct Cache {
        bool filled = false;
        SystemTime now;
        const Today* today = nullptr;
        Today value;
    };
    thread_local Cache cache;
    if (cache.filled && sameValue(cache.now, now))
        return cache.today;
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

bool isPlanTime(int hour, int minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// A result of the rules, written into its SystemTime as two 64-bit words. A record's
// nextFireAt is only rewritten when the value changes, which it does once per occurrence:
// the tick then leaves the records' memory clean.
struct Packed {
    std::uint64_t low;  // wYear, wMonth, wDayOfWeek, wDay
    std::uint64_t high; // wHour, wMinute, wSecond 0, wMilliseconds 0
};
static_assert(offsetof(SystemTime, wHour) == 8);

Packed packed(int year, int month, int day, int dayOfWeek, int hour, int minute)
{
    return {std::uint64_t(year) | std::uint64_t(month) << 16 | std::uint64_t(dayOfWeek) << 32
                | std::uint64_t(day) << 48,
            std::uint64_t(hour) | std::uint64_t(minute) << 16};
}

void store(SystemTime& out, const Packed& value)
{
    std::uint64_t words[2];
    std::memcpy(words, &out, sizeof words);
    if (words[0] != value.low || words[1] != value.high) {
        words[0] = value.low;
        words[1] = value.high;
        std::memcpy(&out, words, sizeof words);
    }
}

void store(SystemTime& out, const SystemTime& value)
{
    if (!sameValue(out, value))
        out = value;
}

// The plan's time of day `days` after today, at most into the next month. True when that
// is now, to the millisecond.
bool daysAhead(SystemTime& out, const Today& today, int days, int hour, int minute)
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
    store(out, packed(year, month, day, (today.dayOfWeek + days) % 7, hour, minute));
    return days == 0 && (hour * 60 + minute) * kMsPerMinute == today.msOfDay;
}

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

// Each rule writes the next occurrence at or after now into `out` and says whether it is
// now. The general form, with the calendar operations step by step, serves values that no
// plan file can hold (an hour of 24, a "now" that does not convert), so that those give
// the same results too.
bool dailyOccurrence(const EverydayPlan& plan, const SystemTime& now, SystemTime& out)
{
    const Today* fast = todayOf(now);
    if (fast && isPlanTime(plan.hour, plan.minute)) {
        const bool passed = (plan.hour * 60 + plan.minute) * kMsPerMinute < fast->msOfDay;
        return daysAhead(out, *fast, passed ? 1 : 0, plan.hour, plan.minute);
    }
    SystemTime base = baseOf(now, plan.hour, plan.minute);
    if (compareTimes(base, now) < 0)
        base = addSeconds(base, kSecondsPerDay);
    return general(out, base, now);
}

// A plan without any weekday has no occurrence at all: `out` becomes the zero value of a
// new record. Only a plan file can hold such a plan (the dialogs refuse it), and firing it
// every day, which is what taking today's date would do, is surely not what anybody wanted.
bool weeklyOccurrence(const EveryweekPlan& plan, const SystemTime& now, SystemTime& out)
{
    const WeekdayFlags& days = plan.weekdays;
    const Today* fast = todayOf(now);
    if (fast && isPlanTime(plan.hour, plan.minute)) {
        const Today& today = *fast;
        const int d = today.dayOfWeek;
        const bool todayStillAhead = (plan.hour * 60 + plan.minute) * kMsPerMinute >= today.msOfDay;
        // This week, from today to Saturday; today only while its time has not passed.
        if (days[d] != 0 && todayStillAhead)
            return daysAhead(out, today, 0, plan.hour, plan.minute);
        for (int i = d + 1; i <= 6; ++i) {
            if (days[i] != 0)
                return daysAhead(out, today, i - d, plan.hour, plan.minute);
        }
        // Otherwise the earliest chosen day of next week, which may be today a week on.
        for (int i = 0; i <= d; ++i) {
            if (days[i] != 0)
                return daysAhead(out, today, i - d + 7, plan.hour, plan.minute);
        }
        store(out, SystemTime {});
        return false;
    }

    const SystemTime base = baseOf(now, plan.hour, plan.minute);
    // The weekday as the value carries it; kept inside the week should it be garbage.
    const int d = base.wDayOfWeek <= 6 ? base.wDayOfWeek : 6;
    for (int i = d; i <= 6; ++i) {
        if (days[i] == 0)
            continue;
        const SystemTime candidate = addSeconds(base, std::uint32_t(i - d) * kSecondsPerDay);
        if (compareTimes(candidate, now) >= 0)
            return general(out, candidate, now);
    }
    for (int i = 0; i <= d; ++i) {
        if (days[i] != 0) {
            const SystemTime sameDayBefore = subtractSeconds(base, std::uint32_t(d - i) * kSecondsPerDay);
            return general(out, addSeconds(sameDayBefore, kSecondsPerWeek), now);
        }
    }
    store(out, SystemTime {});
    return false;
}

bool monthlyOccurrence(const EverymonthPlan& plan, const SystemTime& now, SystemTime& out)
{
    const Today* fast = todayOf(now);
    if (fast && isPlanTime(plan.hour, plan.minute) && plan.dayOfMonth >= 1 && plan.dayOfMonth <= 31) {
        const Today& today = *fast;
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

    const int n = daysInMonth(now.wYear, now.wMonth);
    const int a = std::min(plan.dayOfMonth, n);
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

// A key that orders dates as their "%.4d-%.2d-%.2d" texts compare unit by unit. A 4-digit
// year is its digits followed by "-", a 5-digit one five digits; "-" sorts before every
// digit, so 1000 < 10000 < 1001 as texts. Months and days of up to two digits complete the
// key; a field with more digits than that takes the text comparison itself.
bool hasDateKey(const SystemTime& t)
{
    return t.wMonth <= 99 && t.wDay <= 99;
}

std::uint32_t dateKey(const SystemTime& t)
{
    const std::uint32_t year = t.wYear;
    const std::uint32_t yearKey = year < 10000 ? year * 11 : (year / 10) * 11 + year % 10 + 1;
    return (yearKey * 100 + t.wMonth) * 100 + t.wDay;
}

bool dateWithin(const DateRange& r, std::uint32_t dayKey, const SystemTime& t)
{
    if (!hasDateKey(r.start) || !hasDateKey(r.end) || !hasDateKey(t))
        return isDateInRange(r, t);
    return dateKey(r.start) <= dayKey && dayKey <= dateKey(r.end);
}

// The scheduler asks the plans of a list one after another, and a list keeps its records
// side by side; at the largest lists a tick would spend most of its time waiting for memory
// record by record. So each question also asks the memory for the fields of the record a
// few places further on. A prefetch is only a hint: it never faults, whatever the address.
constexpr std::size_t kPrefetchAhead = 8;

template <typename Record>
void prefetchAhead(const Record& record, std::size_t offset)
{
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(&record) + kPrefetchAhead * sizeof(Record) + offset;
    __builtin_prefetch(reinterpret_cast<const void*>(ahead));
}

template <typename Plan, typename Rule>
bool periodicDue(Plan& plan, const SystemTime& now, Rule occurrenceOf)
{
    // From `disabled` to the time fields, and nextFireAt.
    prefetchAhead(plan, offsetof(Plan, disabled));
    prefetchAhead(plan, offsetof(Plan, content) - 1);
    prefetchAhead(plan, offsetof(Plan, nextFireAt));
    if (plan.disabled != 0)
        return false;
    if (!occurrenceOf(plan, now, plan.nextFireAt))
        return false;
    if (compareTimes(plan.nextFireAt, plan.lastFiredAt) == 0)
        return false;
    return plan.limitDateRange == 0 || dateWithin(plan.dateRange, dateKey(now), now);
}

// compareTimes(a, now) for every one-time plan of a tick.
int compareWithNow(const SystemTime& a, const SystemTime& now)
{
    const Today* today = todayOf(now);
    if (!today || !isCalendarValue(a))
        return compareTimes(a, now);
    const std::uint64_t key = instantKey(a);
    return key < today->instant ? -1 : (key > today->instant ? 1 : 0);
}

} // namespace

SystemTime nextDailyTime(const EverydayPlan& plan, const SystemTime& now)
{
    SystemTime next;
    dailyOccurrence(plan, now, next);
    return next;
}

SystemTime nextWeeklyTime(const EveryweekPlan& plan, const SystemTime& now)
{
    SystemTime next;
    weeklyOccurrence(plan, now, next);
    return next;
}

SystemTime nextMonthlyTime(const EverymonthPlan& plan, const SystemTime& now)
{
    SystemTime next;
    monthlyOccurrence(plan, now, next);
    return next;
}

bool isPeriodicDue(EverydayPlan& plan, const SystemTime& now)
{
    return periodicDue(plan, now, [](const auto& p, const SystemTime& n, SystemTime& out) {
        return dailyOccurrence(p, n, out);
    });
}

bool isPeriodicDue(EveryweekPlan& plan, const SystemTime& now)
{
    return periodicDue(plan, now, [](const auto& p, const SystemTime& n, SystemTime& out) {
        return weeklyOccurrence(p, n, out);
    });
}

bool isPeriodicDue(EverymonthPlan& plan, const SystemTime& now)
{
    return periodicDue(plan, now, [](const auto& p, const SystemTime& n, SystemTime& out) {
        return monthlyOccurrence(p, n, out);
    });
}

OnceState onceState(const OncePlan& plan, const SystemTime& now)
{
    prefetchAhead(plan, offsetof(OncePlan, disabled));
    prefetchAhead(plan, offsetof(OncePlan, content) - 1);
    // A disabled plan waits for good: it neither fires nor expires.
    if (plan.disabled != 0)
        return OnceState::waiting;
    const int order = compareWithNow(plan.fireAt, now);
    if (order > 0)
        return OnceState::waiting;
    return order == 0 ? OnceState::due : OnceState::expired;
}

bool isHoliday(const std::vector<HolidayRange>& holidays, const SystemTime& now)
{
    const std::uint32_t today = dateKey(now);
    for (const HolidayRange& range : holidays) {
        prefetchAhead(range, offsetof(HolidayRange, disabled));
        prefetchAhead(range, sizeof(HolidayRange) - 1);
        if (range.disabled != 0)
            continue;
        if (dateWithin(range.dateRange, today, now))
            return true;
    }
    return false;
}

} // namespace sonavell
