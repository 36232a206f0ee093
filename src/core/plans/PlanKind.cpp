/*
 * Ties each kind to its two file names and its record size on disk.
 */
#include "plans/PlanKind.h"

#include "plans/RecordCodec.h"

namespace sonavell {

std::string_view countFileName(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return "once_c";
    case PlanKind::everyday: return "everyday_c";
    case PlanKind::everyweek: return "everyweek_c";
    case PlanKind::everymonth: return "everymonth_c";
    case PlanKind::holiday: return "holiday_c";
    }
    // Only a value outside the enumerators gets here, and its name is empty.
    return {};
}

std::string_view dataFileName(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return "once_d";
    case PlanKind::everyday: return "everyday_d";
    case PlanKind::everyweek: return "everyweek_d";
    case PlanKind::everymonth: return "everymonth_d";
    case PlanKind::holiday: return "holiday_d";
    }
    return {};
}

// The tag carries the kind as a type, so the size is that of the record's file image, not sizeof
// the struct.
std::size_t recordSize(PlanKind kind)
{
    return visitKind(kind, [](auto tag) { return kImageSize<typename RecordOf<decltype(tag)::value>::type>; });
}

} // namespace sonavell
