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
        event.start = record.dateRange.start;
        event.end = record.dateRange.end;
        event.disabled = record.disabled;
        event.description = u"休";
        event.mark = DayMark::rest;
        events.push_back(std::move(event));
    }
    return events;
}

namespace {

CalendarDate calendarDateOf(const Day& day)
{
    using namespace std::chrono;
    return sys_days(year_month_day(year(day.year), month(unsigned(day.month)), std::chrono::day(unsigned(day.day))));
}

} // namespace

std::vector<bool> heldInCalendar(const SchoolCalendar& calendar, const std::vector<Workday>& workdays)
{
    std::vector<bool> flags;
    flags.reserve(workdays.size());
    for (const Workday& workday : workdays)
        flags.push_back(calendar.makeupWorkdays.contains(calendarDateOf(workday.day)));
    return flags;
}

void addMakeupWorkdays(SchoolCalendar& calendar, const std::vector<Workday>& workdays, unsigned ringsAsWeekday)
{
    for (const Workday& workday : workdays)
        calendar.makeupWorkdays[calendarDateOf(workday.day)] = {workday.ringsAsWeekday.value_or(ringsAsWeekday % 7),
                                                                workday.name};
}

std::vector<CalendarEvent> makeupWorkdayEventsOf(const std::map<CalendarDate, MakeupWorkday>& makeupWorkdays)
{
    std::vector<CalendarEvent> events;
    events.reserve(makeupWorkdays.size());
    for (const auto& [date, workday] : makeupWorkdays) {
        CalendarEvent event;
        const std::u16string name = workday.name.empty() ? u"调休上班" : workday.name;
        event.summary = markOfName(name) == DayMark::working ? name : name + u"(班)";
        event.description = u"班";
        event.allDay = true;
        event.start = systemTimeOf(date);
        event.end = event.start;
        event.mark = DayMark::working;
        event.ringsAsWeekday = workday.ringsAsWeekday;
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace sonavell::ical
