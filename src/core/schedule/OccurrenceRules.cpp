#include "schedule/OccurrenceRules.h"

#include "calendar/Calendar.h"

#include <chrono>

namespace sonavell {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;
using std::chrono::year_month_day_last;

constexpr int kMsPerMinute = 60'000;

// A valid `now` as the rules need it: its date, and its time of day to the millisecond.
struct Today {
    sys_days date;
    int msOfDay = 0;
};

std::optional<Today> todayOf(const RuleMinute& now)
{
    if (now.msOfDay() < 0)
        return std::nullopt;
    return Today {sys_days(days(now.day())), now.msOfDay()};
}

// The next occurrence, and whether it is now to the millisecond.
struct Next {
    SystemTime at;
    bool isNow = false;
};

SystemTime atMinute(sys_days date, int minuteOfDay)
{
    const year_month_day ymd(date);
    return SystemTime {
        std::uint16_t(int(ymd.year())),
        std::uint16_t(unsigned(ymd.month())),
        std::uint16_t(std::chrono::weekday(date).c_encoding()),
        std::uint16_t(unsigned(ymd.day())),
        std::uint16_t(minuteOfDay / 60),
        std::uint16_t(minuteOfDay % 60),
        0,
        0,
    };
}

std::optional<int> validMinuteOfDay(std::int32_t hour, std::int32_t minute)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

Next nextAt(const Today& today, sys_days date, int minuteOfDay)
{
    return {atMinute(date, minuteOfDay), date == today.date && minuteOfDay * kMsPerMinute == today.msOfDay};
}

// Today at the plan's minute when that is not past, else the first later day that `takes`.
template <class TakesDay>
Next nextOnDays(const Today& today, int minuteOfDay, int daysAhead, TakesDay takes)
{
    const bool todayPassed = minuteOfDay * kMsPerMinute < today.msOfDay;
    for (int ahead = todayPassed ? 1 : 0; ahead <= daysAhead; ++ahead) {
        const sys_days date = today.date + days(ahead);
        if (takes(date))
            return nextAt(today, date, minuteOfDay);
    }
    return {};
}

Next nextOf(const EverydayPlan& plan, const Today& today)
{
    const std::optional<int> minute = minuteOfDay(plan);
    if (!minute)
        return {};
    return nextOnDays(today, *minute, 1, [](sys_days) { return true; });
}

Next nextOf(const EveryweekPlan& plan, const Today& today)
{
    const std::optional<int> minute = minuteOfDay(plan);
    if (!minute)
        return {};
    // Up to today a week on.
    return nextOnDays(today, *minute, 7, [&](sys_days date) {
        return plan.weekdays[std::chrono::weekday(date).c_encoding()];
    });
}

Next nextOf(const EverymonthPlan& plan, const Today& today)
{
    const std::optional<int> minute = minuteOfDay(plan);
    if (!minute)
        return {};
    // The plan's day in this month or the next; a day past the month's end means its last day.
    const year_month_day date(today.date);
    const auto planDay = [&](std::chrono::year_month month) {
        const unsigned last = unsigned(year_month_day_last(month / std::chrono::last).day());
        return sys_days(month / std::chrono::day(std::min(unsigned(plan.dayOfMonth), last)));
    };
    const sys_days thisMonth = planDay(date.year() / date.month());
    if (thisMonth > today.date || (thisMonth == today.date && *minute * kMsPerMinute >= today.msOfDay))
        return nextAt(today, thisMonth, *minute);
    return nextAt(today, planDay(date.year() / date.month() + std::chrono::months(1)), *minute);
}

// dateOrderKey without the optional, which the loops over whole lists would pay for in a
// stall on every return.
constexpr std::uint32_t kNoDateKey = ~std::uint32_t(0);

std::uint32_t dateKeyOf(std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    if (month > 99 || day > 99)
        return kNoDateKey;
    // A 4-digit year is its digits followed by "-", a 5-digit one five digits; "-" sorts
    // before every digit, so 1000 < 10000 < 1001 as texts.
    const std::uint32_t yearKey = year < 10000 ? year * 11 : (year / 10) * 11 + year % 10 + 1;
    return (yearKey * 100 + month) * 100 + day;
}

std::uint32_t dateKeyOf(const SystemTime& t)
{
    return dateKeyOf(t.year, t.month, t.day);
}

std::uint32_t dateKeyOf(const PackedTime& t)
{
    if (t.isHeldApart())
        return dateKeyOf(t.value());
    return dateKeyOf(t.year(), t.month(), t.day());
}

std::optional<std::uint32_t> optionalKey(std::uint32_t key)
{
    return key == kNoDateKey ? std::nullopt : std::optional(key);
}

// Whether a day lies between the days of a range, by their keys; a date without a key takes
// the texts themselves.
template <class Range>
bool keysWithin(const Range& range, std::uint32_t day, const SystemTime& t)
{
    const std::uint32_t first = dateKeyOf(range.start);
    const std::uint32_t last = dateKeyOf(range.end);
    if (first == kNoDateKey || last == kNoDateKey || day == kNoDateKey)
        return isDateInRange(range, t);
    return first <= day && day <= last;
}

template <class Plan>
Next nextOccurrence(const Plan& plan, const RuleMinute& now)
{
    const std::optional<Today> today = todayOf(now);
    return today ? nextOf(plan, *today) : Next {};
}

template <class Plan>
SystemTime nextTime(const Plan& plan, const SystemTime& now)
{
    return nextOccurrence(plan, RuleMinute(now)).at;
}

template <class Plan>
PeriodicStep preview(const Plan& plan, const RuleMinute& now, SystemTime& next)
{
    // A disabled plan is not computed at all: its nextFireAt keeps its old value.
    if (plan.disabled)
        return PeriodicStep::none;
    const Next occurrence = nextOccurrence(plan, now);
    next = occurrence.at;
    if (occurrence.isNow && compareTimes(next, plan.lastFiredAt) != 0 && (!plan.limitDateRange || dateWithin(plan.dateRange, now.now())))
        return PeriodicStep::fire;
    return next == plan.nextFireAt ? PeriodicStep::none : PeriodicStep::refresh;
}

template <class Plan>
bool periodicDue(Plan& plan, const SystemTime& now)
{
    SystemTime next;
    const PeriodicStep step = preview(plan, RuleMinute(now), next);
    if (step != PeriodicStep::none)
        plan.nextFireAt = next;
    return step == PeriodicStep::fire;
}

} // namespace

// Any date of the proleptic Gregorian calendar that <chrono> holds, so that the rules give an
// answer for the dates the calendar operations refuse too (years before 1601).
RuleMinute::RuleMinute(const SystemTime& now)
    : m_now(now)
{
    const year_month_day date {std::chrono::year(now.year), std::chrono::month(now.month), std::chrono::day(now.day)};
    if (now.year > 32'000 || !date.ok() || now.hour > 23 || now.minute > 59 || now.second > 59
        || now.milliseconds > 999)
        return;
    m_day = std::int32_t(sys_days(date).time_since_epoch().count());
    m_msOfDay = ((now.hour * 60 + now.minute) * 60 + now.second) * 1000 + now.milliseconds;
}

std::optional<int> minuteOfDay(const EverydayPlan& plan)
{
    return validMinuteOfDay(plan.hour, plan.minute);
}

std::optional<int> minuteOfDay(const EveryweekPlan& plan)
{
    bool anyDay = false;
    for (bool day : plan.weekdays)
        anyDay = anyDay || day;
    // Firing every day, which taking today's date would do, is surely not what a plan
    // without weekdays meant; only a plan file can hold one.
    return anyDay ? validMinuteOfDay(plan.hour, plan.minute) : std::nullopt;
}

std::optional<int> minuteOfDay(const EverymonthPlan& plan)
{
    // A day past the month's end means its last day, whatever the number.
    if (plan.dayOfMonth < 1)
        return std::nullopt;
    return validMinuteOfDay(plan.hour, plan.minute);
}

SystemTime nextDailyTime(const EverydayPlan& plan, const SystemTime& now) { return nextTime(plan, now); }
SystemTime nextWeeklyTime(const EveryweekPlan& plan, const SystemTime& now) { return nextTime(plan, now); }
SystemTime nextMonthlyTime(const EverymonthPlan& plan, const SystemTime& now) { return nextTime(plan, now); }

PeriodicStep previewPeriodic(const EverydayPlan& plan, const SystemTime& now, SystemTime& next)
{
    return preview(plan, RuleMinute(now), next);
}

PeriodicStep previewPeriodic(const EveryweekPlan& plan, const SystemTime& now, SystemTime& next)
{
    return preview(plan, RuleMinute(now), next);
}

PeriodicStep previewPeriodic(const EverymonthPlan& plan, const SystemTime& now, SystemTime& next)
{
    return preview(plan, RuleMinute(now), next);
}

PeriodicStep previewPeriodic(const EverydayPlan& plan, const RuleMinute& now, SystemTime& next)
{
    return preview(plan, now, next);
}

PeriodicStep previewPeriodic(const EveryweekPlan& plan, const RuleMinute& now, SystemTime& next)
{
    return preview(plan, now, next);
}

PeriodicStep previewPeriodic(const EverymonthPlan& plan, const RuleMinute& now, SystemTime& next)
{
    return preview(plan, now, next);
}

bool isPeriodicDue(EverydayPlan& plan, const SystemTime& now) { return periodicDue(plan, now); }
bool isPeriodicDue(EveryweekPlan& plan, const SystemTime& now) { return periodicDue(plan, now); }
bool isPeriodicDue(EverymonthPlan& plan, const SystemTime& now) { return periodicDue(plan, now); }

OnceState onceState(const OncePlan& plan, const SystemTime& now)
{
    if (plan.disabled)
        return OnceState::waiting;
    const int order = compareTimes(plan.fireAt, now);
    if (order > 0)
        return OnceState::waiting;
    return order == 0 ? OnceState::due : OnceState::expired;
}

std::optional<std::uint32_t> dateOrderKey(const SystemTime& t)
{
    return optionalKey(dateKeyOf(t));
}

std::optional<std::uint32_t> dateOrderKey(const PackedTime& t)
{
    return optionalKey(dateKeyOf(t));
}

bool dateWithin(const DateRange& range, const SystemTime& t)
{
    return keysWithin(range, dateKeyOf(t), t);
}

bool dateWithin(const PackedDateRange& range, const SystemTime& t)
{
    return keysWithin(range, dateKeyOf(t), t);
}

int firstHolidayOn(const std::vector<HolidayRange>& holidays, const SystemTime& t)
{
    // Only the date counts: a range covers its first and last day from 00:00 to 23:59.
    const std::uint32_t today = dateKeyOf(t);
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        if (!holidays[i].disabled && keysWithin(holidays[i].dateRange, today, t))
            return int(i);
    }
    return -1;
}

} // namespace sonavell
