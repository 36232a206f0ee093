#pragma once
// The school's own calendar on top of the holiday ranges: the day types it names (正常日,
// 考试日, 半天, ...), which of them each weekday is, a rotation of weeks (week A / week B, or a
// cycle of N weeks), one-date overrides and make-up workdays (调休上班: a working day whatever
// its weekday, ringing as the weekday it follows). A date resolves, in this order:
//   a one-date override → a holiday range (silent) → a make-up workday → the rotation →
//   the weekday's default day type.
// A periodic plan belongs to one or more day types, or to all of them (the default, so that
// a school that names no day type rings exactly as without this calendar); on a resolved
// day only the plans of its day type ring. One-time plans are not touched by any of it.

#include "calendar/SystemTime.h"
#include "plans/PlanKind.h"
#include "plans/PlanRecords.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sonavell {

class HolidayCalendar;

using CalendarDate = std::chrono::sys_days;

// 0 = Sunday ... 6 = Saturday, as SystemTime's dayOfWeek.
unsigned weekdayOf(CalendarDate date);
// The date of a calendar value of t (its time of day ignored); nullopt for one that no
// calendar holds.
std::optional<CalendarDate> calendarDateOf(const SystemTime& t);
// Midnight of the date, dayOfWeek filled in.
SystemTime systemTimeOf(CalendarDate date);

struct MakeupWorkday {
    unsigned ringsAsWeekday = 1; // 0 = Sunday ... 6 = Saturday; Monday unless set
    std::u16string name;         // as the calendar it came from says, e.g. "春节(班)"; may be empty

    bool operator==(const MakeupWorkday&) const = default;
};

// Weeks counted from the anchor, which starts week 0 of the cycle. Each week of the cycle
// gives a day type per weekday (Sunday first, as dayOfWeek); an empty one falls through to
// the weekday's default.
struct WeekRotation {
    CalendarDate anchor {};
    std::vector<std::array<std::u16string, 7>> weeks;
    // false: a week whose Monday to Friday are all holidays does not move the cycle on (the
    // school comes back after the holidays in the week it left); true: every week counts.
    bool holidayWeeksCount = false;

    bool operator==(const WeekRotation&) const = default;
};

struct SchoolCalendar {
    // In the school's order; the names are the types' identities.
    std::vector<std::u16string> dayTypes;
    // The day type of each weekday (Sunday first); empty: none.
    std::array<std::u16string, 7> weekdayTypes;
    std::optional<WeekRotation> rotation;
    std::map<CalendarDate, std::u16string> overrides;
    std::map<CalendarDate, MakeupWorkday> makeupWorkdays;
    // The day types of the periodic plans that do not belong to all of them, by planKey.
    std::map<std::string, std::set<std::u16string>> planDayTypes;

    bool operator==(const SchoolCalendar&) const = default;
    // Nothing set: every day resolves as without the school's calendar.
    bool isEmpty() const { return *this == SchoolCalendar {}; }
};

enum class DayReason {
    weekday,       // the weekday's default day type
    rotation,      // the rotation's day type for this week and weekday
    makeupWorkday, // a make-up workday, ringing as another weekday
    overridden,    // a one-date override
    holiday,       // an enabled holiday range: no periodic plan rings
};

struct DayResolution {
    DayReason reason = DayReason::weekday;
    // Empty: the day has no day type, and only the plans of all day types ring.
    std::u16string dayType;
    // The weekday whose weekly plans ring: the date's own, or the one a make-up day follows.
    unsigned ringsAsWeekday = 0;
    // The holiday range's or the make-up day's name.
    std::u16string name;

    bool silent() const { return reason == DayReason::holiday; }
    bool operator==(const DayResolution&) const = default;
};

// The identity of a periodic plan in the calendar: its kind, name, minute and content, so
// that sorting or reordering a list keeps a plan's day types. Editing a plan gives it a new
// key; the editor moves the plan's day types to it.
std::string planKey(PlanKind kind, const EverydayPlan& plan);
std::string planKey(PlanKind kind, const EveryweekPlan& plan);
std::string planKey(PlanKind kind, const EverymonthPlan& plan);

// The enabled holiday range that covers the date (the first in the list), or null: the same
// answer as isHoliday.
const HolidayRange* holidayOn(const std::vector<HolidayRange>& holidays, CalendarDate date);

// The plain rules, as the header says: every call works the answer out from the start.
DayResolution resolveDayPlainly(const SchoolCalendar& calendar, const std::vector<HolidayRange>& holidays,
                                CalendarDate date);

// Whether a periodic plan of that key rings on a day so resolved (a silent day rings none).
bool belongsToDay(const SchoolCalendar& calendar, const std::string& planKey, const DayResolution& day);

// The same answers as resolveDayPlainly, for asking about many dates: the rotation's count of
// holiday weeks is kept per week, and every resolved date is remembered. Built for one state
// of the calendar and the holidays; rebuild it when either changes.
class DayResolver {
public:
    // `index`, where given, is an index of the same holidays: the dates it finds no holiday on
    // are not looked up in the list.
    DayResolver(const SchoolCalendar& calendar, const std::vector<HolidayRange>& holidays,
                const HolidayCalendar* index = nullptr);

    const DayResolution& resolve(CalendarDate date);

private:
    std::optional<std::size_t> rotationWeek(CalendarDate date);

    const SchoolCalendar& m_calendar;
    const std::vector<HolidayRange>& m_holidays;
    const HolidayCalendar* m_index;
    // Holiday weeks before each week since the anchor, filled as far as asked.
    std::vector<std::int64_t> m_skippedBefore;
    std::unordered_map<std::int64_t, DayResolution> m_days;
};

} // namespace sonavell
