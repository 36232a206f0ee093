#pragma once
// A record accepted by an edit dialog, of whichever kind, and how it enters its kind's list.

#include "plans/PlanKind.h"

#include <cstddef>
#include <variant>

namespace sonavell {

class PlanStore;

using EditedRecord = std::variant<OncePlan, EverydayPlan, EveryweekPlan, EverymonthPlan, HolidayRange>;

PlanKind kindOf(const EditedRecord& record);

// Appends the record at the tail of its kind's list.
void storeNewRecord(PlanStore& plans, const EditedRecord& record);
// Replaces record `index` of its kind's list; false, with nothing changed, when there is none.
bool storeChangedRecord(PlanStore& plans, std::size_t index, const EditedRecord& record);

} // namespace sonavell
