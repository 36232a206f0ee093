/*
 * Converts between calendar days and SystemTime and reads or trims the text that goes with
 * holidays. Day arithmetic goes through startOfDay to a tick count and back through dayOf. Bad
 * input is reported by value: a zero Day, DayMark::none, nullopt or an empty string.
 */
#include "ical/Holiday.h"

#include "calendar/Calendar.h"
#include "plans/PlanRecords.h"

#include <cctype>
#include <optional>

namespace sonavell::ical {

namespace {
constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * kSecondsPerDay;
}

bool isRealDay(const Day& d)
{
    // The month is checked first, so daysInMonth only sees 1 to 12.
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1
        && d.day <= daysInMonth(d.year, d.month);
}

bool isStorableDay(const Day& d)
{
    return isRealDay(d) && d >= kFirstStorableDay && d <= kLastStorableDay;
}

Day addDays(const Day& day, int n)
{
    // The check must precede startOfDay, which narrows to 16 bits: year 67562 would wrap to 2026.
    const std::optional<std::uint64_t> ticks = isRealDay(day) ? toTicks(startOfDay(day)) : std::nullopt;
    if (!ticks)
        return {};
    // In whole days, which cannot overflow, and only within what the tick count holds.
    const std::int64_t moved = std::int64_t(*ticks / kTicksPerDay) + n;
    // This limit lies past year 9999, so 9999-12-31 plus 1 gives 10000-01-01, which compares
    // correctly but fails isRealDay.
    static const std::int64_t lastDay = std::int64_t(*toTicks(SystemTime {30827, 12, 0, 31, 0, 0, 0, 0}) / kTicksPerDay);
    if (moved < 0 || moved > lastDay)
        return {};
    return dayOf(fromTicks(std::uint64_t(moved) * kTicksPerDay));
}

std::u16string formatDay(const Day& day)
{
    return formatDate(startOfDay(day));
}

SystemTime startOfDay(const Day& day)
{
    SystemTime t;
    t.year = std::uint16_t(day.year);
    t.month = std::uint16_t(day.month);
    t.day = std::uint16_t(day.day);
    // Through the tick count, which fills in the day of the week.
    if (const auto ticks = toTicks(t))
        return fromTicks(*ticks);
    // Without a tick count the date returns as given, its weekday not computed.
    return t;
}

Day dayOf(const SystemTime& t)
{
    return {t.year, t.month, t.day};
}

std::u16string withoutEdgeBlanks(std::u16string_view text)
{
    const std::size_t begin = text.find_first_not_of(u' ');
    if (begin == std::u16string_view::npos)
        return {};
    return std::u16string(text.substr(begin, text.find_last_not_of(u' ') - begin + 1));
}

DayMark markOfName(std::u16string_view name)
{
    // In "国庆(休) " the last non-blank is at 4, so the bracket is at 2 and the mark at 3.
    const std::size_t end = name.find_last_not_of(u' ');
    if (end == std::u16string_view::npos || end < 2)
        return DayMark::none;
    const char16_t open = name[end - 2];
    const char16_t mark = name[end - 1];
    const char16_t close = name[end];
    if ((open != u'(' && open != u'（') || (close != u')' && close != u'）'))
        return DayMark::none;
    return mark == u'班' ? DayMark::working : mark == u'休' ? DayMark::rest : DayMark::none;
}

namespace {
// Indexed from Sunday = 0; must stay upper case, since weekdayOfCode raises only its input.
constexpr const char* kWeekdayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
}

std::string weekdayCode(unsigned weekday)
{
    return weekday < 7 ? kWeekdayCodes[weekday] : "";
}

std::optional<unsigned> weekdayOfCode(std::string_view code)
{
    if (code.size() != 2)
        return std::nullopt;
    for (unsigned k = 0; k < 7; ++k) {
        // The cast matters because toupper is undefined for negative char values.
        if (std::toupper((unsigned char)code[0]) == kWeekdayCodes[k][0]
            && std::toupper((unsigned char)code[1]) == kWeekdayCodes[k][1])
            return k;
    }
    return std::nullopt;
}

std::u16string cutToRecordName(std::u16string name)
{
    constexpr std::size_t maxUnits = kNameUnits - 1;
    if (name.size() <= maxUnits)
        return name;
    // With 70 units and a high surrogate at index 62, 62 units remain instead of 63.
    std::size_t length = maxUnits;
    const char16_t lastKept = name[length - 1];
    if (lastKept >= 0xD800 && lastKept <= 0xDBFF)
        --length; // its low half would be cut off
    name.resize(length);
    return name;
}

} // namespace sonavell::ical
