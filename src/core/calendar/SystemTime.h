#pragma once
// The program's one date-time value: local wall-clock time with no zone, stored byte for
// byte in the plan records, and the inclusive date range built from two of them.

#include <array>
#include <cstdint>

namespace sonavell {

struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0; // 0 = Sunday; recomputed by every arithmetic operation
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;

    // Field by field, wDayOfWeek included; compareTimes orders instants.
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

// Indexed like wDayOfWeek: 0 = Sunday ... 6 = Saturday.
using WeekdayFlags = std::array<bool, 7>;

} // namespace sonavell
