#pragma once
// The program's one date-time value: local wall-clock time with no zone, stored byte for
// byte in the plan records, and the inclusive date range built from two of them.

#include <array>
#include <cstdint>

namespace sonavell {

struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0; // 0 = Sunday; recomputed by every arithmetic operation
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    // Field by field, dayOfWeek included; compareTimes orders instants.
    bool operator==(const SystemTime&) const = default;
};
static_assert(sizeof(SystemTime) == 16);

// Inclusive; only the dates of start and end count.
struct DateRange {
    SystemTime start;
    SystemTime end;

    bool operator==(const DateRange&) const = default;
};
static_assert(sizeof(DateRange) == 32);

// Indexed like dayOfWeek: 0 = Sunday ... 6 = Saturday.
using WeekdayFlags = std::array<bool, 7>;

} // namespace sonavell
