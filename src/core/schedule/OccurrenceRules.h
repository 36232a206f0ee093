#pragma once
// When each kind of plan is due. The rules work at whole minutes: `now` is the local time,
// truncated to its minute by the scheduler. They keep no state of their own.

#include "calendar/SystemTime.h"
#include "plans/PlanRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sonavell {

// The next occurrence at or after now, with seconds and milliseconds 0 and the weekday
// filled in. A plan without an occurrence (a weekly plan without weekdays, a time of day or
// a day of the month before the first that no plan file can hold, a `now` that is no
// calendar date) gives the zero value and is never due.
SystemTime nextDailyTime(const EverydayPlan& plan, const SystemTime& now);
SystemTime nextWeeklyTime(const EveryweekPlan& plan, const SystemTime& now);
SystemTime nextMonthlyTime(const EverymonthPlan& plan, const SystemTime& now);

// `now` worked out once, for asking many plans about the same minute.
class RuleMinute {
public:
    explicit RuleMinute(const SystemTime& now);
    const SystemTime& now() const { return m_now; }
    // Days since 1970-01-01 of a now that is a calendar date; its time of day in milliseconds,
    // or -1 when it is none.
    std::int32_t day() const { return m_day; }
    std::int32_t msOfDay() const { return m_msOfDay; }

private:
    SystemTime m_now;
    std::int32_t m_day = 0;
    std::int32_t m_msOfDay = -1;
};

// What a tick does with an enabled periodic plan; `next` gets its next occurrence.
enum class PeriodicStep {
    none,    // disabled, or nextFireAt holds the occurrence already and the plan does not fire
    refresh, // nextFireAt gets a new value; the plan does not fire
    fire,    // the plan fires in this minute: its occurrence is now, it has not fired yet, and
             // now lies within its dates if it is limited to them
};
PeriodicStep previewPeriodic(const EverydayPlan& plan, const SystemTime& now, SystemTime& next);
PeriodicStep previewPeriodic(const EveryweekPlan& plan, const SystemTime& now, SystemTime& next);
PeriodicStep previewPeriodic(const EverymonthPlan& plan, const SystemTime& now, SystemTime& next);
PeriodicStep previewPeriodic(const EverydayPlan& plan, const RuleMinute& now, SystemTime& next);
PeriodicStep previewPeriodic(const EveryweekPlan& plan, const RuleMinute& now, SystemTime& next);
PeriodicStep previewPeriodic(const EverymonthPlan& plan, const RuleMinute& now, SystemTime& next);

// previewPeriodic, then nextFireAt = next unless the step is `none`: true when the plan fires.
bool isPeriodicDue(EverydayPlan& plan, const SystemTime& now);
bool isPeriodicDue(EveryweekPlan& plan, const SystemTime& now);
bool isPeriodicDue(EverymonthPlan& plan, const SystemTime& now);

enum class OnceState { waiting, due, expired };
// A disabled plan waits for good. A fireAt that is no calendar value counts as the earliest
// instant, as everywhere else.
OnceState onceState(const OncePlan& plan, const SystemTime& now);

// The date of t lies within the range, the dates compared as their "%.4d-%.2d-%.2d" texts.
bool dateWithin(const DateRange& range, const SystemTime& t);
bool dateWithin(const PackedDateRange& range, const SystemTime& t);

// The position of the first enabled holiday range, in list order, that covers the date of t,
// or -1: the one test of whether a day is a holiday (the schedule index is its fast path).
int firstHolidayOn(const std::vector<HolidayRange>& holidays, const SystemTime& t);
// Today lies in an enabled holiday range.
inline bool isHoliday(const std::vector<HolidayRange>& holidays, const SystemTime& now)
{
    return firstHolidayOn(holidays, now) >= 0;
}

// The minute of the day (0 .. 1439) at which a plan's occurrences lie, or nullopt when it
// has none (see nextDailyTime).
std::optional<int> minuteOfDay(const EverydayPlan& plan);
std::optional<int> minuteOfDay(const EveryweekPlan& plan);
std::optional<int> minuteOfDay(const EverymonthPlan& plan);

// A key of the date of t that orders dates as their "%.4d-%.2d-%.2d" texts do, or nullopt
// for a month or day of more than two digits, which takes the texts themselves.
std::optional<std::uint32_t> dateOrderKey(const SystemTime& t);
std::optional<std::uint32_t> dateOrderKey(const PackedTime& t);

} // namespace sonavell
