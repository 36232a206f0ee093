#pragma once
// The school's calendar as a player holds it, beside the plan lists, and what it makes of a
// periodic plan on a resolved day. Everything that decides what rings (the scheduler, the
// preroll's look-ahead, the run sheet, the pre-flight check, the missed-play watch) asks the
// same rules here, so that there is one answer everywhere. A player without a calendar file
// holds the empty calendar, and every rule then gives the answer it gave before calendars.

#include "plans/PlanStore.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/SchoolCalendar.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace sonavell {

class SchoolDays {
public:
    const SchoolCalendar& calendar() const { return m_calendar; }
    // False for the empty calendar: nothing then differs from a school without one.
    bool inUse() const { return m_inUse; }
    // Grows with every replacement.
    std::uint64_t revision() const { return m_revision; }

    void replace(SchoolCalendar calendar);

private:
    SchoolCalendar m_calendar;
    bool m_inUse = false;
    std::uint64_t m_revision = 0;
};

// The calendar where one is in use, else null (what the run sheet's functions take).
inline const SchoolCalendar* calendarInUse(const SchoolDays* days)
{
    return days && days->inUse() ? &days->calendar() : nullptr;
}

// The day types of the plan where it has some, else null (it belongs to all).
template <class Plan>
const std::set<std::u16string>* planDayTypesOf(const SchoolCalendar& calendar, const Plan& plan)
{
    if (calendar.planDayTypes.empty())
        return nullptr;
    const auto found = calendar.planDayTypes.find(planKey(kKindOf<Plan>, plan));
    return found == calendar.planDayTypes.end() || found->second.empty() ? nullptr : &found->second;
}

// Whether the plan's occurrences fall on the date of a day so resolved, by its own rule and
// ignoring its time of day and dates: a daily plan on every day, a weekly plan on the days of
// its weekdays (a make-up day counting as the weekday it follows), a monthly plan on its day
// of the month (its last day where the month is shorter).
bool fallsOn(const EverydayPlan& plan, CalendarDate date, const DayResolution& day);
bool fallsOn(const EveryweekPlan& plan, CalendarDate date, const DayResolution& day);
bool fallsOn(const EverymonthPlan& plan, CalendarDate date, const DayResolution& day);

// Whether the plan rings on a day so resolved: not a silent day, and the day's type among
// the plan's (every plan belongs to all types until it is given some).
template <class Plan>
bool ringsOnDay(const SchoolCalendar& calendar, const Plan& plan, const DayResolution& day)
{
    if (day.silent())
        return false;
    const std::set<std::u16string>* types = planDayTypesOf(calendar, plan);
    return !types || types->contains(day.dayType);
}

// previewPeriodic on a day of the school's calendar: `fire` only when the plan falls on the
// day, belongs to its type and has not fired at this minute; otherwise `refresh` or `none`
// as previewPeriodic says of nextFireAt. On a silent day the step is previewPeriodic's own
// (the caller stops at any step but `none`, as on a holiday).
template <class Plan>
PeriodicStep previewOnDay(const SchoolCalendar& calendar, const Plan& plan, const RuleMinute& minute,
                          const DayResolution& day, SystemTime& next);

// The days resolved for one state of the calendar and the holiday list, made again once
// either changed. For one thread: each owner keeps its own.
class ResolvedDays {
public:
    // The day of the date, or null while no calendar is in use (or `days` is null).
    const DayResolution* resolve(const SchoolDays* days, const PlanStore& plans, CalendarDate date);
    const DayResolution* resolve(const SchoolDays* days, const PlanStore& plans, const SystemTime& t);

private:
    std::optional<std::uint64_t> m_calendarRevision;
    std::uint64_t m_holidayRevision = 0;
    std::unique_ptr<DayResolver> m_resolver;
};

// The words of a resolved day for the run sheets: "考试日（覆盖）", "调休上班（按周一）",
// "正常日（调休上班，按周一）", "半天（轮换）", "节假日：春节", or just the day type of a weekday;
// empty for a weekday without a type.
std::u16string dayText(const DayResolution& day);

} // namespace sonavell
