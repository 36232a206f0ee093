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
constexpr PlanKind kKindOfRecord = kKindOf<Record>;

PlanKind kindOf(const EditedRecord& record);

// The list that holds records of this type, read only.
template <class Record>
const std::vector<Record>& recordsOf(const PlanStore& plans)
{
    return plans.listOf<Record>();
}

// Appends the record at the tail of its kind's list.
void storeNewRecord(PlanStore& plans, const EditedRecord& record);
// Replaces record `index` of its kind's list; false, with nothing changed, when there is none.
bool storeChangedRecord(PlanStore& plans, std::size_t index, const EditedRecord& record);

} // namespace sonavell
