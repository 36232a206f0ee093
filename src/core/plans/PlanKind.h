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

template <class Record> struct KindOf; // only the five record types have a kind
template <> struct KindOf<OncePlan> : std::integral_constant<PlanKind, PlanKind::once> {};
template <> struct KindOf<EverydayPlan> : std::integral_constant<PlanKind, PlanKind::everyday> {};
template <> struct KindOf<EveryweekPlan> : std::integral_constant<PlanKind, PlanKind::everyweek> {};
template <> struct KindOf<EverymonthPlan> : std::integral_constant<PlanKind, PlanKind::everymonth> {};
template <> struct KindOf<HolidayRange> : std::integral_constant<PlanKind, PlanKind::holiday> {};
template <class Record> inline constexpr PlanKind kKindOf = KindOf<Record>::value;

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
