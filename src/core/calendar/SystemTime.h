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
};
static_assert(sizeof(SystemTime) == 16);

// Inclusive; only the dates of start and end count.
struct DateRange {
    SystemTime start;
    SystemTime end;
};
static_assert(sizeof(DateRange) == 32);

// Indexed like wDayOfWeek: 0 = Sunday ... 6 = Saturday; non-zero means selected.
using WeekdayFlags = std::array<std::int32_t, 7>;
static_assert(sizeof(WeekdayFlags) == 28);

} // namespace sonavell
