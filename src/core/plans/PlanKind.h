#pragma once
// The five kinds of record, each with its ordered list and its pair of files, and the one
// way to act on a kind: visitKind calls a function with the kind as a compile-time value.

#include "plans/PlanRecords.h"

#include <array>
#include <string_view>
#include <type_traits>

namespace sonavell {

enum class PlanKind { once, everyday, everyweek, everymonth, holiday };

inline constexpr std::array<PlanKind, 5> kAllPlanKinds {
    PlanKind::once, PlanKind::everyday, PlanKind::everyweek, PlanKind::everymonth, PlanKind::holiday,
};

// "once_c", "everyday_c", ...
std::string_view countFileName(PlanKind kind);
// "once_d", "everyday_d", ...
std::string_view dataFileName(PlanKind kind);
// Bytes of one record in the data file.
std::size_t recordSize(PlanKind kind);

template <PlanKind K> struct RecordOf;
template <> struct RecordOf<PlanKind::once> { using type = OncePlan; };
template <> struct RecordOf<PlanKind::everyday> { using type = EverydayPlan; };
template <> struct RecordOf<PlanKind::everyweek> { using type = EveryweekPlan; };
template <> struct RecordOf<PlanKind::everymonth> { using type = EverymonthPlan; };
template <> struct RecordOf<PlanKind::holiday> { using type = HolidayRange; };

template <class Record> inline constexpr PlanKind kKindOf = PlanKind::once;
template <> inline constexpr PlanKind kKindOf<EverydayPlan> = PlanKind::everyday;
template <> inline constexpr PlanKind kKindOf<EveryweekPlan> = PlanKind::everyweek;
template <> inline constexpr PlanKind kKindOf<EverymonthPlan> = PlanKind::everymonth;
template <> inline constexpr PlanKind kKindOf<HolidayRange> = PlanKind::holiday;

template <PlanKind K> using KindTag = std::integral_constant<PlanKind, K>;

// f(KindTag<kind>{}): inside f, `decltype(tag)::value` is the kind and
// RecordOf<decltype(tag)::value>::type its record.
template <class F>
decltype(auto) visitKind(PlanKind kind, F&& f)
{
    switch (kind) {
    case PlanKind::once: return f(KindTag<PlanKind::once> {});
    case PlanKind::everyday: return f(KindTag<PlanKind::everyday> {});
    case PlanKind::everyweek: return f(KindTag<PlanKind::everyweek> {});
    case PlanKind::everymonth: return f(KindTag<PlanKind::everymonth> {});
    case PlanKind::holiday: break;
    }
    return f(KindTag<PlanKind::holiday> {});
}

} // namespace sonavell
