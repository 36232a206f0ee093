/*
 * Counts, renames and removes a day type across a calendar held in memory. Renaming and removing
 * share forEachTypeCell for the weekday and rotation cells, and treat the overrides and plan sets
 * on their own, because there a removal drops whole entries. Nothing is written to disk here.
 */
#include "schedule/SchoolCalendarEdits.h"

#include <algorithm>

namespace sonavell {
namespace {

// The visitor gets each cell by reference and may change it, but the arrays keep their size, so a
// cell is emptied and not erased.
template <class Visit>
void forEachTypeCell(SchoolCalendar& calendar, Visit visit)
{
    for (std::u16string& cell : calendar.weekdayTypes)
        visit(cell);
    if (calendar.rotation) {
        for (auto& week : calendar.rotation->weeks) {
            for (std::u16string& cell : week)
                visit(cell);
        }
    }
}

} // namespace

DayTypeUses usesOfDayType(const SchoolCalendar& calendar, const std::u16string& type)
{
    DayTypeUses uses;
    uses.weekdays = int(std::count(calendar.weekdayTypes.begin(), calendar.weekdayTypes.end(), type));
    if (calendar.rotation) {
        for (const auto& week : calendar.rotation->weeks)
            uses.rotationCells += int(std::count(week.begin(), week.end(), type));
    }
    for (const auto& [date, overridden] : calendar.overrides)
        uses.overrides += overridden == type ? 1 : 0;
    for (const auto& [key, types] : calendar.planDayTypes) {
        if (!types.contains(type))
            continue;
        uses.plans.push_back(key);
        // The set is known to contain the type, so a size of 1 means it holds nothing else.
        if (types.size() == 1)
            uses.plansOfItAlone.push_back(key);
    }
    return uses;
}

bool renameDayType(SchoolCalendar& calendar, const std::u16string& from, const std::u16string& to)
{
    auto& types = calendar.dayTypes;
    const auto found = std::find(types.begin(), types.end(), from);
    // All tests come before the first write. Refusing a name already in use also keeps two types
    // from merging.
    if (found == types.end() || to.empty() || std::find(types.begin(), types.end(), to) != types.end())
        return false;
    *found = to;
    forEachTypeCell(calendar, [&](std::u16string& cell) {
        if (cell == from)
            cell = to;
    });
    for (auto& [date, overridden] : calendar.overrides) {
        if (overridden == from)
            overridden = to;
    }
    for (auto& [key, planTypes] : calendar.planDayTypes) {
        // Elements of a set cannot be changed in place, so the old name is taken out and the new
        // one inserted, only where the old one was present.
        if (planTypes.erase(from))
            planTypes.insert(to);
    }
    return true;
}

void removeDayType(SchoolCalendar& calendar, const std::u16string& type)
{
    std::erase(calendar.dayTypes, type);
    forEachTypeCell(calendar, [&](std::u16string& cell) {
        if (cell == type)
            cell.clear();
    });
    // The entry goes as a whole: an override left with empty text would still win over a holiday
    // in fixedDay, and parseSchoolCalendar refuses one.
    std::erase_if(calendar.overrides, [&](const auto& entry) { return entry.second == type; });
    for (auto& [key, planTypes] : calendar.planDayTypes)
        planTypes.erase(type);
    // Must follow the loop above, which can leave sets empty.
    std::erase_if(calendar.planDayTypes, [](const auto& entry) { return entry.second.empty(); });
}

} // namespace sonavell
