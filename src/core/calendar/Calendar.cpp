#include "calendar/Calendar.h"

#include "text/Text.h"

namespace sonavell {
namespace {

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1601-01-01 to the first of the given month (civil-from-days arithmetic).
std::int64_t daysBeforeDate(int year, int month, int day)
{
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int shiftedMonth = month > 2 ? month - 3 : month + 9;
    const int dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t daysSinceEpoch0 = std::int64_t(era) * 146097 + dayOfEra;
    // daysSinceEpoch0 counts from 0000-03-01; 1601-01-01 is day 584694 of that count.
    return daysSinceEpoch0 - 584694;
}

} // namespace

int daysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    default:
        return -1;
    }
}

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
    if (t.wYear < kFirstYear || t.wYear > kLastYear)
        return false;
    if (t.wMonth < 1 || t.wMonth > 12)
        return false;
    if (t.wDay < 1 || t.wDay > daysInMonth(t.wYear, t.wMonth))
        return false;
    return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

std::optional<std::uint64_t> toTicks(const SystemTime& t)
{
    if (!isValidCalendarValue(t))
        return std::nullopt;
    const std::uint64_t days = std::uint64_t(daysBeforeDate(t.wYear, t.wMonth, t.wDay));
    const std::uint64_t seconds = days * kSecondsPerDay + t.wHour * 3600u + t.wMinute * 60u + t.wSecond;
    return seconds * kTicksPerSecond + std::uint64_t(t.wMilliseconds) * 10'000;
}

std::uint64_t ticksOrZero(const SystemTime& t)
{
    return toTicks(t).value_or(0);
}

SystemTime fromTicks(std::uint64_t ticks)
{
    const std::uint64_t totalMs = ticks / 10'000;
    const std::uint64_t totalSeconds = totalMs / 1000;
    const std::int64_t days = std::int64_t(totalSeconds / kSecondsPerDay);
    const std::uint32_t secondOfDay = std::uint32_t(totalSeconds % kSecondsPerDay);

    // Days since 0000-03-01, then back to year, month, day.
    const std::int64_t z = days + 584694;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    SystemTime t;
    t.wYear = std::uint16_t(year);
    t.wMonth = std::uint16_t(month);
    t.wDay = std::uint16_t(day);
    t.wDayOfWeek = std::uint16_t((days + 1) % 7); // 1601-01-01 was a Monday
    t.wHour = std::uint16_t(secondOfDay / 3600);
    t.wMinute = std::uint16_t(secondOfDay / 60 % 60);
    t.wSecond = std::uint16_t(secondOfDay % 60);
    t.wMilliseconds = std::uint16_t(totalMs % 1000);
    return t;
}

int compareTimes(const SystemTime& a, const SystemTime& b)
{
    const std::uint64_t ta = ticksOrZero(a);
    const std::uint64_t tb = ticksOrZero(b);
    return ta < tb ? -1 : (ta > tb ? 1 : 0);
}

SystemTime addSeconds(const SystemTime& t, std::uint32_t n)
{
    return fromTicks((ticksOrZero(t) / kTicksPerSecond + n) * kTicksPerSecond);
}

SystemTime subtractSeconds(const SystemTime& t, std::uint32_t n)
{
    return fromTicks((ticksOrZero(t) / kTicksPerSecond - n) * kTicksPerSecond);
}

std::int32_t secondsBetween(const SystemTime& a, const SystemTime& b)
{
    const std::uint64_t ta = ticksOrZero(a);
    const std::uint64_t tb = ticksOrZero(b);
    if (ta > tb)
        return std::int32_t((ta - tb) / kTicksPerSecond);
    return -std::int32_t((tb - ta) / kTicksPerSecond);
}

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

std::u16string formatDate(const SystemTime& t)
{
    return decimalPadded(t.wYear, 4) + u"-" + decimalPadded(t.wMonth, 2) + u"-" + decimalPadded(t.wDay, 2);
}

std::u16string formatDateTime(const SystemTime& t)
{
    return formatDate(t) + u" " + decimalPadded(t.wHour, 2) + u":" + decimalPadded(t.wMinute, 2);
}

std::u16string formatTimestamp(const SystemTime& t)
{
    return formatDateTime(t) + u":" + decimalPadded(t.wSecond, 2);
}

std::u16string formatDateRange(const DateRange& r)
{
    auto slashed = [](const SystemTime& t) {
        return decimalPadded(t.wYear, 4) + u"/" + decimalPadded(t.wMonth, 2) + u"/" + decimalPadded(t.wDay, 2);
    };
    return slashed(r.start) + u" ~ " + slashed(r.end);
}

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
