#pragma once
// The five fixed-layout records of the schedule. Each record is at the same time the
// in-memory value and its persisted image in the data files: little-endian fields in this
// order with no padding, text in zero-terminated UTF-16 buffers.

#include "calendar/SystemTime.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonavell {

static_assert(std::endian::native == std::endian::little, "records are stored as their little-endian image");

inline constexpr std::size_t kNameUnits = 64;  // 63 characters and the terminator
inline constexpr std::size_t kPathUnits = 260; // 259 characters and the terminator

// What a plan plays and for how long; the run of fields that the four plan kinds share.
struct PlanContent {
    std::int32_t isFolder = 0;           // 1: contentPath is a folder of MP3 files
    char16_t contentPath[kPathUnits] {};
    std::int32_t limitByCount = 0;       // 0: limitValue is seconds; 1: a number of plays
    std::int32_t limitValue = 0;
    std::int32_t randomOrder = 0;        // 1: random order; always 0 for a single file
};

struct OncePlan {
    char16_t name[kNameUnits] {};
    std::int32_t disabled = 0;
    SystemTime fireAt;
    PlanContent content;
};

struct EverydayPlan {
    char16_t name[kNameUnits] {};
    std::int32_t disabled = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    PlanContent content;
    std::int32_t limitDateRange = 0;
    DateRange dateRange;
    SystemTime lastFiredAt;
    SystemTime nextFireAt;
};

struct EveryweekPlan {
    char16_t name[kNameUnits] {};
    std::int32_t disabled = 0;
    WeekdayFlags weekdays {};
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    PlanContent content;
    std::int32_t limitDateRange = 0;
    DateRange dateRange;
    SystemTime lastFiredAt;
    SystemTime nextFireAt;
};

struct EverymonthPlan {
    char16_t name[kNameUnits] {};
    std::int32_t disabled = 0;
    std::int32_t dayOfMonth = 0; // 1..31; past the month's end means its last day
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    PlanContent content;
    std::int32_t limitDateRange = 0;
    DateRange dateRange;
    SystemTime lastFiredAt;
    SystemTime nextFireAt;
};

struct HolidayRange {
    char16_t name[kNameUnits] {};
    std::int32_t disabled = 0;
    DateRange dateRange;
};

// The text of a buffer up to its terminator, or the whole buffer when it has none.
template <std::size_t N>
std::u16string textOf(const char16_t (&buffer)[N])
{
    std::size_t length = 0;
    while (length < N && buffer[length] != 0)
        ++length;
    return std::u16string(buffer, length);
}

// Stores text cut to maxChars (and to the buffer) with its terminator; the units after the
// terminator are left as they were, as readers ignore them.
template <std::size_t N>
void setText(char16_t (&buffer)[N], std::u16string_view text, std::size_t maxChars = N - 1)
{
    std::size_t length = text.size();
    if (length > maxChars)
        length = maxChars;
    if (length > N - 1)
        length = N - 1;
    text.copy(buffer, length);
    buffer[length] = 0;
}

#define SONAVELL_CHECK_FIELD(Record, field, offset) static_assert(offsetof(Record, field) == offset)

static_assert(sizeof(PlanContent) == 536);
SONAVELL_CHECK_FIELD(PlanContent, isFolder, 0);
SONAVELL_CHECK_FIELD(PlanContent, contentPath, 4);
SONAVELL_CHECK_FIELD(PlanContent, limitByCount, 524);
SONAVELL_CHECK_FIELD(PlanContent, limitValue, 528);
SONAVELL_CHECK_FIELD(PlanContent, randomOrder, 532);

static_assert(sizeof(OncePlan) == 684);
SONAVELL_CHECK_FIELD(OncePlan, name, 0);
SONAVELL_CHECK_FIELD(OncePlan, disabled, 128);
SONAVELL_CHECK_FIELD(OncePlan, fireAt, 132);
SONAVELL_CHECK_FIELD(OncePlan, content, 148);

static_assert(sizeof(EverydayPlan) == 744);
SONAVELL_CHECK_FIELD(EverydayPlan, name, 0);
SONAVELL_CHECK_FIELD(EverydayPlan, disabled, 128);
SONAVELL_CHECK_FIELD(EverydayPlan, hour, 132);
SONAVELL_CHECK_FIELD(EverydayPlan, minute, 136);
SONAVELL_CHECK_FIELD(EverydayPlan, content, 140);
SONAVELL_CHECK_FIELD(EverydayPlan, limitDateRange, 676);
SONAVELL_CHECK_FIELD(EverydayPlan, dateRange, 680);
SONAVELL_CHECK_FIELD(EverydayPlan, lastFiredAt, 712);
SONAVELL_CHECK_FIELD(EverydayPlan, nextFireAt, 728);

static_assert(sizeof(EveryweekPlan) == 772);
SONAVELL_CHECK_FIELD(EveryweekPlan, name, 0);
SONAVELL_CHECK_FIELD(EveryweekPlan, disabled, 128);
SONAVELL_CHECK_FIELD(EveryweekPlan, weekdays, 132);
SONAVELL_CHECK_FIELD(EveryweekPlan, hour, 160);
SONAVELL_CHECK_FIELD(EveryweekPlan, minute, 164);
SONAVELL_CHECK_FIELD(EveryweekPlan, content, 168);
SONAVELL_CHECK_FIELD(EveryweekPlan, limitDateRange, 704);
SONAVELL_CHECK_FIELD(EveryweekPlan, dateRange, 708);
SONAVELL_CHECK_FIELD(EveryweekPlan, lastFiredAt, 740);
SONAVELL_CHECK_FIELD(EveryweekPlan, nextFireAt, 756);

static_assert(sizeof(EverymonthPlan) == 748);
SONAVELL_CHECK_FIELD(EverymonthPlan, name, 0);
SONAVELL_CHECK_FIELD(EverymonthPlan, disabled, 128);
SONAVELL_CHECK_FIELD(EverymonthPlan, dayOfMonth, 132);
SONAVELL_CHECK_FIELD(EverymonthPlan, hour, 136);
SONAVELL_CHECK_FIELD(EverymonthPlan, minute, 140);
SONAVELL_CHECK_FIELD(EverymonthPlan, content, 144);
SONAVELL_CHECK_FIELD(EverymonthPlan, limitDateRange, 680);
SONAVELL_CHECK_FIELD(EverymonthPlan, dateRange, 684);
SONAVELL_CHECK_FIELD(EverymonthPlan, lastFiredAt, 716);
SONAVELL_CHECK_FIELD(EverymonthPlan, nextFireAt, 732);

static_assert(sizeof(HolidayRange) == 164);
SONAVELL_CHECK_FIELD(HolidayRange, name, 0);
SONAVELL_CHECK_FIELD(HolidayRange, disabled, 128);
SONAVELL_CHECK_FIELD(HolidayRange, dateRange, 132);

#undef SONAVELL_CHECK_FIELD

} // namespace sonavell
