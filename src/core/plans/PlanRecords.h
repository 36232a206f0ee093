#pragma once
// The five kinds of record of the schedule as values: the four kinds of plan and the holiday
// range. Texts are held at their real length and flags as bools; plans/RecordCodec turns a
// record into its fixed-layout file image and back.

#include "calendar/PackedTime.h"
#include "calendar/SystemTime.h"
#include "plans/RecordText.h"

#include <cstdint>

namespace sonavell {

inline constexpr std::size_t kNameUnits = 64; // 63 characters and the terminator
inline constexpr std::size_t kPathUnits = 260; // 259 characters and the terminator

using PlanName = RecordText<kNameUnits>;
using PlanPath = RecordText<kPathUnits>;

// What a plan plays and for how long; the run of fields that the four plan kinds share.
struct PlanContent {
    PlanPath contentPath;
    std::int32_t limitValue = 0; // seconds, or a number of plays when limitByCount
    bool isFolder = false;       // contentPath is a folder of MP3 files
    bool limitByCount = false;
    bool randomOrder = false;    // always false for a single file

    bool operator==(const PlanContent&) const = default;
};

struct OncePlan {
    PlanName name;
    PlanContent content;
    PackedTime fireAt;
    bool disabled = false;

    bool operator==(const OncePlan&) const = default;
};

struct EverydayPlan {
    PlanName name;
    PlanContent content;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    PackedDateRange dateRange;
    PackedTime lastFiredAt;
    PackedTime nextFireAt;
    bool disabled = false;
    bool limitDateRange = false;

    bool operator==(const EverydayPlan&) const = default;
};

struct EveryweekPlan {
    PlanName name;
    PlanContent content;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    PackedDateRange dateRange;
    PackedTime lastFiredAt;
    PackedTime nextFireAt;
    WeekdayFlags weekdays {};
    bool disabled = false;
    bool limitDateRange = false;

    bool operator==(const EveryweekPlan&) const = default;
};

struct EverymonthPlan {
    PlanName name;
    PlanContent content;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    PackedDateRange dateRange;
    PackedTime lastFiredAt;
    PackedTime nextFireAt;
    std::int32_t dayOfMonth = 0; // 1..31; past the month's end means its last day
    bool disabled = false;
    bool limitDateRange = false;

    bool operator==(const EverymonthPlan&) const = default;
};

struct HolidayRange {
    PlanName name;
    PackedDateRange dateRange;
    bool disabled = false;

    bool operator==(const HolidayRange&) const = default;
};

// Times are held in 8 bytes (PackedTime), and the fields are ordered so that no record holds
// more padding than its alignment forces: the lists are long.
namespace recordlayout {
// `bytes` of fields and the tail padding that the record's alignment forces, no more.
template <class Record>
constexpr std::size_t leastSize(std::size_t bytes)
{
    return (bytes + alignof(Record) - 1) / alignof(Record) * alignof(Record);
}
constexpr std::size_t kPlanHead = sizeof(PlanName) + sizeof(PlanContent);
constexpr std::size_t kPeriodicFields = kPlanHead + 2 * sizeof(std::int32_t) + sizeof(PackedDateRange)
    + 2 * sizeof(PackedTime) + 2 * sizeof(bool);
} // namespace recordlayout

static_assert(sizeof(OncePlan) == recordlayout::leastSize<OncePlan>(recordlayout::kPlanHead + sizeof(PackedTime) + 1));
static_assert(sizeof(EverydayPlan) == recordlayout::leastSize<EverydayPlan>(recordlayout::kPeriodicFields));
static_assert(sizeof(EveryweekPlan)
              == recordlayout::leastSize<EveryweekPlan>(recordlayout::kPeriodicFields + sizeof(WeekdayFlags)));
static_assert(sizeof(EverymonthPlan)
              == recordlayout::leastSize<EverymonthPlan>(recordlayout::kPeriodicFields + sizeof(std::int32_t)));
static_assert(sizeof(HolidayRange)
              == recordlayout::leastSize<HolidayRange>(sizeof(PlanName) + sizeof(PackedDateRange) + sizeof(bool)));

} // namespace sonavell
