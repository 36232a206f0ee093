#pragma once
// Calendar arithmetic on SystemTime through a 64-bit count of 100 ns ticks since
// 1601-01-01 00:00:00 (proleptic Gregorian, no time zone), and the fixed text forms in
// which dates, times and durations appear in lists, dialogs and the log.

#include "calendar/PackedTime.h"
#include "calendar/SystemTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sonavell {

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
inline constexpr std::uint32_t kSecondsPerDay = 86'400;
inline constexpr std::uint32_t kSecondsPerWeek = 604'800;

// Month 1..12, a day valid for the month, hour 0..23, minute and second 0..59,
// milliseconds 0..999, year 1601..30827. dayOfWeek is not looked at.
bool isValidCalendarValue(const SystemTime& t);

// Ticks of a valid value; nullopt for one that does not convert.
std::optional<std::uint64_t> toTicks(const SystemTime& t);
// Ticks of t, with a value that does not convert counting as tick 0.
std::uint64_t ticksOrZero(const SystemTime& t);
// The calendar value of a tick count, dayOfWeek filled in.
SystemTime fromTicks(std::uint64_t ticks);

// -1 if a is earlier, 0 if equal, +1 if later; exact to the 100 ns, dayOfWeek ignored.
int compareTimes(const SystemTime& a, const SystemTime& b);

// The same for a record's time, read field by field where the loops over whole lists use them.
bool isValidCalendarValue(const PackedTime& t);
std::uint64_t ticksOrZero(const PackedTime& t);
int compareTimes(const PackedTime& a, const SystemTime& b);

// t moved n whole seconds; the result has milliseconds 0 and a correct dayOfWeek.
SystemTime addSeconds(const SystemTime& t, std::uint32_t n);
SystemTime subtractSeconds(const SystemTime& t, std::uint32_t n);
// Whole seconds a - b, truncated toward zero.
std::int32_t secondsBetween(const SystemTime& a, const SystemTime& b);

// 28..31, or -1 for a month outside 1..12.
int daysInMonth(int year, int month);
void nextMonth(std::uint16_t& year, std::uint16_t& month);

// "%.2d:%.2d:%.2d" or "%.2d:%.2d:%.2d.%.3d"; hours are not wrapped at 24.
std::u16string formatDuration(std::int32_t ms, bool withMillis);
std::u16string formatDate(const SystemTime& t);      // 2024-03-04
std::u16string formatDateTime(const SystemTime& t);  // 2024-03-04 08:00
std::u16string formatTimestamp(const SystemTime& t); // 2024-03-04 08:00:05
std::u16string formatDateRange(const DateRange& r);  // 2024/03/04 ~ 2024/03/08
// Monday..Saturday as 1..6, then Sunday as 7, joined by ",".
std::u16string formatWeekdays(const WeekdayFlags& flags);

// Compares the formatDate texts, so that start <= date of t <= end, by date only.
bool isDateInRange(const DateRange& r, const SystemTime& t);

} // namespace sonavell
