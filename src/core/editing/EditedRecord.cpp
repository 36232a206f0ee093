/*
 * Routes an edited record to the list of its own type by visiting the variant, so callers need not
 * know which plan kind, or a holiday, they hold.
 */
#include "editing/EditedRecord.h"

namespace sonavell {

PlanKind kindOf(const EditedRecord& record)
{
    return std::visit([](const auto& value) { return kKindOf<std::decay_t<decltype(value)>>; }, record);
}

void storeNewRecord(PlanStore& plans, const EditedRecord& record)
{
    std::visit([&](const auto& value) { plans.append(value); }, record);
}

bool storeChangedRecord(PlanStore& plans, std::size_t index, const EditedRecord& record)
{
    return std::visit(
        [&](const auto& value) {
            // Valid indexes end at size minus one: a list of 3 takes 0 to 2.
            if (index >= plans.listOf<std::decay_t<decltype(value)>>().size())
                return false;
            plans.replace(index, value);
            return true;
        },
        record);
}

} // namespace sonavell
