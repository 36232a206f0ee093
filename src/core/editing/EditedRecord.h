#pragma once
// A record accepted by an edit dialog, of whichever kind, and how it enters its kind's list.

#include "plans/PlanStore.h"

#include <cstddef>
#include <variant>
#include <vector>

namespace sonavell {

using EditedRecord = std::variant<OncePlan, EverydayPlan, EveryweekPlan, EverymonthPlan, HolidayRange>;

// The kind whose list holds records of this type.
template <class Record>
constexpr PlanKind kKindOfRecord = [] {
    constexpr PlanKind byIndex[] = { PlanKind::once, PlanKind::everyday, PlanKind::everyweek, PlanKind::everymonth,
                                     PlanKind::holiday };
    return byIndex[EditedRecord(Record {}).index()];
}();

PlanKind kindOf(const EditedRecord& record);

// The list that holds records of this type, read only.
template <class Record>
const std::vector<Record>& recordsOf(const PlanStore& plans)
{
    constexpr PlanKind kind = kKindOfRecord<Record>;
    if constexpr (kind == PlanKind::once)
        return plans.once();
    else if constexpr (kind == PlanKind::everyday)
        return plans.everyday();
    else if constexpr (kind == PlanKind::everyweek)
        return plans.everyweek();
    else if constexpr (kind == PlanKind::everymonth)
        return plans.everymonth();
    else
        return plans.holiday();
}

// Appends the record at the tail of its kind's list.
void storeNewRecord(PlanStore& plans, const EditedRecord& record);
// Replaces record `index` of its kind's list; false, with nothing changed, when there is none.
bool storeChangedRecord(PlanStore& plans, std::size_t index, const EditedRecord& record);

} // namespace sonavell
