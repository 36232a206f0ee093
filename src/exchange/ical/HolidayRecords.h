#pragma once
// The one place where calendar holidays meet the store's holiday records, and calendar
// working days the school calendar's make-up workdays: converting between them, finding
// what the list or the calendar already holds, adding imported ones.

#include "ical/CalendarWriter.h"
#include "ical/Holiday.h"
#include "plans/PlanRecords.h"
#include "schedule/SchoolCalendar.h"

#include <map>
#include <vector>

namespace sonavell {
class PlanStore;
}

namespace sonavell::ical {

Holiday holidayOf(const HolidayRange& record);
// A record with the holiday's name, days and state, as the add dialog makes one.
HolidayRange recordOf(const Holiday& holiday);

// For each holiday, whether the list holds a range of the same name (blanks at its ends
// aside) and days, enabled or not.
std::vector<bool> heldInList(const std::vector<HolidayRange>& list, const std::vector<Holiday>& holidays);

// Appends the holidays at the tail of the store's holiday list in date order; the caller
// saves the kind, as after any other change of the list.
void appendHolidays(PlanStore& store, std::vector<Holiday> holidays);

// One all-day event per range, in list order, marked as a rest day, a disabled range marked
// as such.
std::vector<CalendarEvent> calendarEventsOf(const std::vector<HolidayRange>& list);

// For each workday, whether the calendar has a make-up workday on its date already.
std::vector<bool> heldInCalendar(const SchoolCalendar& calendar, const std::vector<Workday>& workdays);

// Sets each workday's date in the calendar as a make-up workday with its name, ringing as
// the weekday the file gave, else as `ringsAsWeekday` (0 = Sunday ... 6); what the calendar
// holds on other dates stays. The caller saves the calendar.
void addMakeupWorkdays(SchoolCalendar& calendar, const std::vector<Workday>& workdays, unsigned ringsAsWeekday);

// One all-day event per make-up workday, in date order, marked as a working day as published
// holiday calendars mark theirs: "(班)" after the name unless it has it, DESCRIPTION "班",
// X-APPLE-SPECIAL-DAY:ALTERNATE-WORKDAY, and the weekday it rings as.
std::vector<CalendarEvent> makeupWorkdayEventsOf(const std::map<CalendarDate, MakeupWorkday>& makeupWorkdays);

} // namespace sonavell::ical
