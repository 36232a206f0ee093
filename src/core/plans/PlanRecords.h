#pragma once
// The five kinds of record of the schedule as values: the four kinds of plan and the holiday
// range. Texts are held at their real length and flags as bools; plans/RecordCodec turns a
// record into its fixed-layout file image and back.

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
    SystemTime fireAt;
    bool disabled = false;

    bool operator==(const OncePlan&) const = default;
};

struct EverydayPlan {
    PlanName name;
    PlanContent content;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    DateRange dateRange;
    SystemTime lastFiredAt;
    SystemTime nextFireAt;
    bool disabled = false;
    bool limitDateRange = false;

    bool operator==(const EverydayPlan&) const = default;
};

struct EveryweekPlan {
    PlanName name;
    PlanContent content;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    DateRange dateRange;
    SystemTime lastFiredAt;
    SystemTime nextFireAt;
    WeekdayFlags weekdays {};
    bool disabled = false;
    bool limitDateRange = false;

    bool operator==(const EveryweekPlan&) const = default;
};

struct EverymonthPlan {
    PlanName name;
    PlanContent content;
    std::int32_t dayOfMonth = 0; // 1..31; past the month's end means its last day
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    DateRange dateRange;
    SystemTime lastFiredAt;
    SystemTime nextFireAt;
    bool disabled = false;
    bool limitDateRange = false;

    bool operator==(const EverymonthPlan&) const = default;
};

struct HolidayRange {
    PlanName name;
    DateRange dateRange;
    bool disabled = false;

    bool operator==(const HolidayRange&) const = default;
};

} // namespace sonavell
