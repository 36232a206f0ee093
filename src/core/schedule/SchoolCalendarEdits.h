#pragma once
// Changes to the school's calendar that reach every place a day type is named (the weekdays,
// the rotation's weeks, the overrides, the plans), so that none is left naming a type the
// calendar no longer has.

#include "schedule/SchoolCalendar.h"

#include <string>
#include <vector>

namespace sonavell {

// Where a day type is named, for the question before it is deleted.
struct DayTypeUses {
    int weekdays = 0;
    int rotationCells = 0;
    int overrides = 0;
    // Plan keys that name it, and those of them that name no other type: deleted, they would
    // belong to every day type and ring on every working day.
    std::vector<std::string> plans;
    std::vector<std::string> plansOfItAlone;

    bool any() const { return weekdays || rotationCells || overrides || !plans.empty(); }
};
DayTypeUses usesOfDayType(const SchoolCalendar& calendar, const std::u16string& type);

// False, with nothing changed, when `from` is not a type of the calendar, or `to` is empty or
// already one.
bool renameDayType(SchoolCalendar& calendar, const std::u16string& from, const std::u16string& to);
// The type and every mention of it go: its weekdays and rotation cells fall back to no type,
// its overrides are dropped, and the plans lose it (a plan left with none belongs to all).
void removeDayType(SchoolCalendar& calendar, const std::u16string& type);

} // namespace sonavell
