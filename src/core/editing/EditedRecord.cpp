#include "editing/EditedRecord.h"

namespace sonavell {
namespace {

template <class Record>
std::vector<Record>& changeableRecordsOf(PlanStore& plans)
{
    return plans.list<kKindOfRecord<Record>>();
}

} // namespace

PlanKind kindOf(const EditedRecord& record)
{
    return std::visit([](const auto& value) { return kKindOfRecord<std::decay_t<decltype(value)>>; }, record);
}

void storeNewRecord(PlanStore& plans, const EditedRecord& record)
{
    std::visit([&](const auto& value) { changeableRecordsOf<std::decay_t<decltype(value)>>(plans).push_back(value); },
               record);
}

bool storeChangedRecord(PlanStore& plans, std::size_t index, const EditedRecord& record)
{
    return std::visit(
        [&](const auto& value) {
            auto& list = changeableRecordsOf<std::decay_t<decltype(value)>>(plans);
            if (index >= list.size())
                return false;
            list[index] = value;
            return true;
        },
        record);
}

} // namespace sonavell
