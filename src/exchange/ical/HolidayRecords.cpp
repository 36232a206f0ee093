/*
 * Turns holidays into the store's record form and back, and every comparison or append goes
 * through that conversion. On import, heldInList tells the caller which ranges are already there,
 * and appendHolidays then writes the ones the caller passes on. For export, calendarEventsOf reads
 * the records directly.
 */
#include "ical/HolidayRecords.h"

#include "plans/PlanStore.h"

#include <algorithm>
#include <set>

namespace sonavell::ical {

Holiday holidayOf(const HolidayRange& record)
{
    return {textOf(record.name), dayOf(record.dateRange.start), dayOf(record.dateRange.end), record.disabled};
}

HolidayRange recordOf(const Holiday& holiday)
{
    HolidayRange record {};
    setText(record.name, cutToRecordName(holiday.name));
    record.dateRange = {startOfDay(holiday.first), startOfDay(holiday.last)};
    record.disabled = holiday.disabled;
    return record;
}

std::vector<bool> heldInList(const std::vector<HolidayRange>& list, const std::vector<Holiday>& holidays)
{
    // Blanks at the ends of a name are not kept by calendar files, so " 国庆节 " in the list
    // holds the "国庆节" of an exported list.
    auto key = [](Holiday holiday) {
        holiday.name = withoutEdgeBlanks(holiday.name);
        return holiday;
    };
    // The comparator is a function pointer, so it must be given to the constructor: a
    // default-constructed set would hold a null pointer and call it at the first comparison.
    std::set<Holiday, decltype(&beforeByNameAndDays)> held(&beforeByNameAndDays);
    for (const HolidayRange& record : list)
        held.insert(key(holidayOf(record)));
    std::vector<bool> flags;
    flags.reserve(holidays.size());
    for (const Holiday& holiday : holidays)
        flags.push_back(held.contains(key(holiday)));
    return flags;
}

void appendHolidays(PlanStore& store, std::vector<Holiday> holidays)
{
    std::stable_sort(holidays.begin(), holidays.end(), inDateOrder);
    for (const Holiday& holiday : holidays)
        store.append(recordOf(holiday));
}

std::vector<CalendarEvent> calendarEventsOf(const std::vector<HolidayRange>& list)
{
    std::vector<CalendarEvent> events;
    events.reserve(list.size());
    for (const HolidayRange& record : list) {
        CalendarEvent event;
        event.summary = textOf(record.name);
        event.allDay = true;
        // Start and end go over as the record holds them, so the end stays the last day itself,
        // not the day after it.
        event.start = record.dateRange.start;
        event.end = record.dateRange.end;
        event.disabled = record.disabled;
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace sonavell::ical
