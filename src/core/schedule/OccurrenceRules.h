#pragma once
// When each kind of plan is due. All rules work at whole minutes: `now` is the
// minute-truncated local time.

#include "calendar/SystemTime.h"
#include "plans/PlanRecords.h"

#include <vector>

namespace sonavell {

// Next occurrence at or after now; seconds and milliseconds 0, wDayOfWeek correct.
SystemTime nextDailyTime(const EverydayPlan& plan, const SystemTime& now);
SystemTime nextWeeklyTime(const EveryweekPlan& plan, const SystemTime& now);
SystemTime nextMonthlyTime(const EverymonthPlan& plan, const SystemTime& now);

// The plan fires in this minute. Refreshes nextFireAt of an enabled plan whatever the outcome.
bool isPeriodicDue(EverydayPlan& plan, const SystemTime& now);
bool isPeriodicDue(EveryweekPlan& plan, const SystemTime& now);
bool isPeriodicDue(EverymonthPlan& plan, const SystemTime& now);

// isPeriodicDue in two steps, for a caller that must know whether anything would change
// before it lets it: the occurrence goes into `next` and the plan is left as it is. Storing
// `next` in nextFireAt unless the step is `none` then does what isPeriodicDue does.
enum class PeriodicStep {
    none,    // disabled, or nextFireAt holds the occurrence already and the plan does not fire
    refresh, // nextFireAt gets a new value; the plan does not fire
    fire,    // the plan fires in this minute
};
PeriodicStep previewPeriodic(const EverydayPlan& plan, const SystemTime& now, SystemTime& next);
PeriodicStep previewPeriodic(const EveryweekPlan& plan, const SystemTime& now, SystemTime& next);
PeriodicStep previewPeriodic(const EverymonthPlan& plan, const SystemTime& now, SystemTime& next);

enum class OnceState { waiting, due, expired };
OnceState onceState(const OncePlan& plan, const SystemTime& now);

// Today lies in an enabled holiday range.
bool isHoliday(const std::vector<HolidayRange>& holidays, const SystemTime& now);

} // namespace sonavell
