/*
 * Turns date fields into a tick count and back, and compares and shifts times on that count, where
 * month lengths and leap years no longer matter. Both time types are first read into Fields, so
 * that the range check and the conversion exist once. In comparing and shifting, an invalid value
 * counts as tick 0, the same as 1601-01-01 00:00:00; callers who must tell them apart check
 * validity first. The text functions write the fields as they stand, and isDateInRange() relies on
 * the order of those texts.
 */
#include "calendar/Calendar.h"

#include "text/Text.h"

#include <chrono>

namespace sonavell {
namespace {

namespace chrono = std::chrono;

constexpr int kFirstYear = 1601;
// The last full year whose ticks stay below 2^63.
constexpr int kLastYear = 30827;
constexpr chrono::sys_days kFirstDay = chrono::sys_days(chrono::year(kFirstYear) / 1 / 1);

// The fields of a SystemTime or a PackedTime, read once.
struct Fields {
    unsigned year, month, day, hour, minute, second, ms;
};

Fields fieldsOf(const SystemTime& t)
{
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// A time held apart is read through value(); the packed accessors serve the others.
Fields fieldsOf(const PackedTime& t)
{
    if (t.isHeldApart())
        return fieldsOf(t.value());
    return {t.year(), t.month(), t.day(), t.hour(), t.minute(), t.second(), t.milliseconds()};
}

bool isValid(const Fields& t)
{
    if (t.year < kFirstYear || t.year > kLastYear)
        return false;
    if (t.month < 1 || t.month > 12)
        return false;
    // Comes after the month check, since daysInMonth() gives -1 for a bad month. 2023-02-29 fails
    // here, as 29 is more than 28.
    if (t.day < 1 || int(t.day) > daysInMonth(int(t.year), int(t.month)))
        return false;
    return t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.ms <= 999;
}

std::optional<std::uint64_t> ticksOf(const Fields& t)
{
    if (!isValid(t))
        return std::nullopt;
    const chrono::sys_days date(chrono::year(int(t.year)) / chrono::month(t.month) / chrono::day(t.day));
    const std::uint64_t days = std::uint64_t((date - kFirstDay).count());
    // Counted in 64 bits from the days on. 1601-01-02 00:00:01.500 is 1 day, so 86,401 seconds,
    // and with 500 × 10,000 for the milliseconds 864,015,000,000 ticks.
    const std::uint64_t seconds = days * kSecondsPerDay + t.hour * 3600u + t.minute * 60u + t.second;
    return seconds * kTicksPerSecond + std::uint64_t(t.ms) * 10'000;
}

int compareTicks(std::uint64_t a, std::uint64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

int daysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return -1;
    return int(unsigned((chrono::year(year) / chrono::month(unsigned(month)) / chrono::last).day()));
}

// Changes both arguments in place: 2024-12 becomes 2025-01.
void nextMonth(std::uint16_t& year, std::uint16_t& month)
{
    if (month > 11) {
        month = 1;
        ++year;
    } else {
        ++month;
    }
}

bool isValidCalendarValue(const SystemTime& t)
{
    return isValid(fieldsOf(t));
}

bool isValidCalendarValue(const PackedTime& t)
{
    return isValid(fieldsOf(t));
}

std::optional<std::uint64_t> toTicks(const SystemTime& t)
{
    return ticksOf(fieldsOf(t));
}

std::uint64_t ticksOrZero(const SystemTime& t)
{
    return toTicks(t).value_or(0);
}

std::uint64_t ticksOrZero(const PackedTime& t)
{
    return ticksOf(fieldsOf(t)).value_or(0);
}

SystemTime fromTicks(std::uint64_t ticks)
{
    // Anything below a millisecond is dropped: 15,000 ticks give 1 ms.
    const std::uint64_t totalMs = ticks / 10'000;
    const std::uint64_t totalSeconds = totalMs / 1000;
    const chrono::sys_days date = kFirstDay + chrono::days(std::int64_t(totalSeconds / kSecondsPerDay));
    const std::uint32_t secondOfDay = std::uint32_t(totalSeconds % kSecondsPerDay);
    const chrono::year_month_day ymd(date);

    SystemTime t;
    t.year = std::uint16_t(int(ymd.year()));
    t.month = std::uint16_t(unsigned(ymd.month()));
    t.day = std::uint16_t(unsigned(ymd.day()));
    t.dayOfWeek = std::uint16_t(chrono::weekday(date).c_encoding());
    t.hour = std::uint16_t(secondOfDay / 3600);
    t.minute = std::uint16_t(secondOfDay / 60 % 60);
    t.second = std::uint16_t(secondOfDay % 60);
    t.milliseconds = std::uint16_t(totalMs % 1000);
    return t;
}

int compareTimes(const SystemTime& a, const SystemTime& b)
{
    return compareTicks(ticksOrZero(a), ticksOrZero(b));
}

int compareTimes(const PackedTime& a, const SystemTime& b)
{
    return compareTicks(ticksOrZero(a), ticksOrZero(b));
}

// The division drops the milliseconds before n is added: 08:00:05.700 plus 10 gives 08:00:15.000.
SystemTime addSeconds(const SystemTime& t, std::uint32_t n)
{
    return fromTicks((ticksOrZero(t) / kTicksPerSecond + n) * kTicksPerSecond);
}

// The count is unsigned, so n must not exceed the whole seconds from 1601 to t.
SystemTime subtractSeconds(const SystemTime& t, std::uint32_t n)
{
    return fromTicks((ticksOrZero(t) / kTicksPerSecond - n) * kTicksPerSecond);
}

// The smaller count is taken from the larger, as unsigned ticks can't go below zero, and the sign
// is put on afterwards. So 1.9 s gives 1 and -1.9 s gives -1. The result holds about 68 years
// either way.
std::int32_t secondsBetween(const SystemTime& a, const SystemTime& b)
{
    const std::uint64_t ta = ticksOrZero(a);
    const std::uint64_t tb = ticksOrZero(b);
    if (ta > tb)
        return std::int32_t((ta - tb) / kTicksPerSecond);
    return -std::int32_t((tb - ta) / kTicksPerSecond);
}

// A negative duration shows as zero. 90,061,001 ms is 25 hours and 61 seconds, so "25:01:01.001".
std::u16string formatDuration(std::int32_t ms, bool withMillis)
{
    if (ms < 0)
        return withMillis ? u"00:00:00.000" : u"00:00:00";
    const std::int32_t hours = ms / 3'600'000;
    const std::int32_t s = ms / 1000 - hours * 3600;
    std::u16string text = decimalPadded(hours, 2) + u":" + decimalPadded(s / 60, 2) + u":" + decimalPadded(s % 60, 2);
    if (withMillis)
        text += u"." + decimalPadded(ms % 1000, 3);
    return text;
}

// Zero padding makes text order the same as date order for years up to 9999, which isDateInRange()
// needs.
std::u16string formatDate(const SystemTime& t)
{
    return decimalPadded(t.year, 4) + u"-" + decimalPadded(t.month, 2) + u"-" + decimalPadded(t.day, 2);
}

std::u16string formatDateTime(const SystemTime& t)
{
    return formatDate(t) + u" " + decimalPadded(t.hour, 2) + u":" + decimalPadded(t.minute, 2);
}

std::u16string formatTimestamp(const SystemTime& t)
{
    return formatDateTime(t) + u":" + decimalPadded(t.second, 2);
}

std::u16string formatDateRange(const DateRange& r)
{
    auto slashed = [](const SystemTime& t) {
        return decimalPadded(t.year, 4) + u"/" + decimalPadded(t.month, 2) + u"/" + decimalPadded(t.day, 2);
    };
    return slashed(r.start) + u" ~ " + slashed(r.end);
}

// Flag 0 is Sunday but is written last, as 7: Sunday, Monday and Wednesday give "1,3,7".
std::u16string formatWeekdays(const WeekdayFlags& flags)
{
    std::u16string text;
    for (int day = 1; day <= 6; ++day) {
        if (flags[day] == 0)
            continue;
        if (!text.empty())
            text += u",";
        text += decimal(day);
    }
    if (flags[0] != 0)
        text += text.empty() ? u"7" : u",7";
    return text;
}

// Both end days belong to the range, whatever their time of day; a range whose start is after its
// end holds no date.
bool isDateInRange(const DateRange& r, const SystemTime& t)
{
    const std::u16string date = formatDate(t);
    if (date < formatDate(r.start))
        return false;
    if (formatDate(r.end) < date)
        return false;
    return true;
}

} // namespace sonavell
