#pragma once
// The five kinds of record, each with its ordered list and its pair of files.

#include "plans/PlanRecords.h"

#include <array>
#include <string_view>

namespace sonavell {

enum class PlanKind { once, everyday, everyweek, everymonth, holiday };

inline constexpr std::array<PlanKind, 5> kAllPlanKinds {
    PlanKind::once, PlanKind::everyday, PlanKind::everyweek, PlanKind::everymonth, PlanKind::holiday,
};

// "once_c", "everyday_c", ...
std::string_view countFileName(PlanKind kind);
// "once_d", "everyday_d", ...
std::string_view dataFileName(PlanKind kind);
std::size_t recordSize(PlanKind kind);

template <PlanKind K> struct RecordOf;
template <> struct RecordOf<PlanKind::once> { using type = OncePlan; };
template <> struct RecordOf<PlanKind::everyday> { using type = EverydayPlan; };
template <> struct RecordOf<PlanKind::everyweek> { using type = EveryweekPlan; };
template <> struct RecordOf<PlanKind::everymonth> { using type = EverymonthPlan; };
template <> struct RecordOf<PlanKind::holiday> { using type = HolidayRange; };

} // namespace sonavell
