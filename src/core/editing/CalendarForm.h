#pragma once
// The school calendar as an edit form holds it, in texts a person types: the day types one a
// line; each weekday's day type; the one-date overrides one a line ("2024-05-06 考试日"); the
// make-up workdays one a line, the weekday they ring as (1 to 7: Monday to Sunday) and their
// name ("2024-05-11 1 劳动节调休"). The week rotation and the plans' day types are not part of
// it: an edit keeps them.

#include "editing/PlanEditor.h"
#include "schedule/SchoolCalendar.h"

#include <array>
#include <string>
#include <variant>

namespace sonavell {

struct CalendarForm {
    std::u16string dayTypes;
    std::array<std::u16string, 7> weekdayTypes; // Sunday first
    std::u16string overrides;
    std::u16string makeupDays;
};

CalendarForm calendarFormOf(const SchoolCalendar& calendar);

// `current` with the form's parts, or why the form was refused: an empty or repeated day type,
// a type that is none of the day types, a line whose date or weekday does not read, a day
// type that the rotation or a plan still uses.
std::variant<SchoolCalendar, EditRefusal> calendarOfForm(const CalendarForm& form, const SchoolCalendar& current);

// Changes with anything the calendar's file holds.
std::u16string calendarSignature(const SchoolCalendar& calendar);

// At most this many day types, overrides and make-up days, as a school's year needs.
inline constexpr std::size_t kMostDayTypes = 64;
inline constexpr std::size_t kMostCalendarDates = 3000;

} // namespace sonavell
