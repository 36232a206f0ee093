#pragma once
// The one place where calendar holidays meet the store's holiday records: converting
// between the two, finding the ranges the list already holds, appending imported ones.

#include "ical/CalendarWriter.h"
#include "ical/Holiday.h"
#include "plans/PlanRecords.h"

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

// One all-day event per range, in list order, a disabled range marked as such.
std::vector<CalendarEvent> calendarEventsOf(const std::vector<HolidayRange>& list);

} // namespace sonavell::ical
