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

enum class OnceState { waiting, due, expired };
OnceState onceState(const OncePlan& plan, const SystemTime& now);

// Today lies in an enabled holiday range.
bool isHoliday(const std::vector<HolidayRange>& holidays, const SystemTime& now);

} // namespace sonavell
