#include "editing/EditedRecord.h"

#include "plans/PlanStore.h"

namespace sonavell {
namespace {

constexpr PlanKind kKindByIndex[] = {
    PlanKind::once, PlanKind::everyday, PlanKind::everyweek, PlanKind::everymonth, PlanKind::holiday,
};
static_assert(std::size(kKindByIndex) == std::variant_size_v<EditedRecord>);

template <class Record>
std::vector<Record>& listOf(PlanStore& plans)
{
    return plans.list<kKindByIndex[EditedRecord(Record {}).index()]>();
}

} // namespace

PlanKind kindOf(const EditedRecord& record)
{
    return kKindByIndex[record.index()];
}

void storeNewRecord(PlanStore& plans, const EditedRecord& record)
{
    std::visit([&](const auto& value) { listOf<std::decay_t<decltype(value)>>(plans).push_back(value); }, record);
}

bool storeChangedRecord(PlanStore& plans, std::size_t index, const EditedRecord& record)
{
    return std::visit(
        [&](const auto& value) {
            auto& list = listOf<std::decay_t<decltype(value)>>(plans);
            if (index >= list.size())
                return false;
            list[index] = value;
            return true;
        },
        record);
}

} // namespace sonavell
