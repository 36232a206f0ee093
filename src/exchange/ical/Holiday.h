#pragma once
// A holiday as calendar files carry it: a name and its first and last day, free of the
// store's fixed-size records (HolidayRecords.h converts between the two).

#include "calendar/SystemTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace sonavell::ical {

// A calendar day; compared as year, month, day.
struct Day {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Written out rather than defaulted with <=>: Qt's moc cannot read <compare>, and headers
// of dialogs include this one.
inline bool operator==(const Day& a, const Day& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
inline bool operator!=(const Day& a, const Day& b) { return !(a == b); }
inline bool operator<(const Day& a, const Day& b)
{
    if (a.year != b.year)
        return a.year < b.year;
    return a.month != b.month ? a.month < b.month : a.day < b.day;
}
inline bool operator>(const Day& a, const Day& b) { return b < a; }
inline bool operator<=(const Day& a, const Day& b) { return !(b < a); }
inline bool operator>=(const Day& a, const Day& b) { return !(a < b); }

struct Holiday {
    std::u16string name;
    Day first;
    Day last; // inclusive
    // Kept in the list but not in force: the bells ring on its days.
    bool disabled = false;
};

inline bool operator==(const Holiday& a, const Holiday& b)
{
    return a.name == b.name && a.first == b.first && a.last == b.last && a.disabled == b.disabled;
}

// Earlier first day first; for the same first day, earlier last day first.
inline bool inDateOrder(const Holiday& a, const Holiday& b)
{
    return a.first != b.first ? a.first < b.first : a.last < b.last;
}

// A strict order over name and days, for sets of holidays.
inline bool beforeByNameAndDays(const Holiday& a, const Holiday& b)
{
    if (a.name != b.name)
        return a.name < b.name;
    return a.first != b.first ? a.first < b.first : a.last < b.last;
}

// The same, with a disabled range apart from an enabled one of the same name and days.
inline bool beforeByNameDaysAndState(const Holiday& a, const Holiday& b)
{
    if (beforeByNameAndDays(a, b) || beforeByNameAndDays(b, a))
        return beforeByNameAndDays(a, b);
    return a.disabled < b.disabled;
}

// How published holiday calendars mark a day: a rest day (休), or a working day (班) that
// makes up for one.
enum class DayMark { none, rest, working };

// The mark a name ends in, blanks after it aside: "(班)" or "（班）" a working day, "(休)" or
// "（休）" a rest day, half-width and full-width brackets alike.
DayMark markOfName(std::u16string_view name);

// The marks as properties of an event: X-APPLE-SPECIAL-DAY:ALTERNATE-WORKDAY a working day,
// X-APPLE-SPECIAL-DAY:WORK-HOLIDAY a rest day; the DESCRIPTION "班" or "休".
inline constexpr char kSpecialDayProperty[] = "X-APPLE-SPECIAL-DAY";
inline constexpr char kWorkingDayValue[] = "ALTERNATE-WORKDAY";
inline constexpr char kRestDayValue[] = "WORK-HOLIDAY";
// Ours, on a working day: the weekday whose plans ring on it, as MO, TU ... SU.
inline constexpr char kRingsAsProperty[] = "X-SONAVELL-RINGS-AS";

// "MO" ... "SU" for 1 ... 6, 0 (Sunday), and back; nullopt for anything else.
std::string weekdayCode(unsigned weekday);
std::optional<unsigned> weekdayOfCode(std::string_view code);

// A make-up working day (调休上班) as a calendar file marks it: a school day whatever its
// weekday.
struct Workday {
    Day day;
    std::u16string name;
    // The weekday whose plans ring on it (0 = Sunday ... 6), where the file says so, as our
    // own export does; otherwise the program's setting decides.
    std::optional<unsigned> ringsAsWeekday;
};

inline bool operator==(const Workday& a, const Workday& b)
{
    return a.day == b.day && a.name == b.name && a.ringsAsWeekday == b.ringsAsWeekday;
}

// The days that the holiday records and their date pickers can hold.
inline constexpr Day kFirstStorableDay {1601, 1, 1};
inline constexpr Day kLastStorableDay {9999, 12, 31};

// A real calendar date (month and day valid, year 1..9999).
bool isRealDay(const Day& day);
// A real date that the records can hold.
bool isStorableDay(const Day& day);

// The day moved by n days; {0, 0, 0}, which is no real day, when the day is not real or the
// result lies beyond what the calendar arithmetic holds (30827-12-31).
Day addDays(const Day& day, int n);
// "2026-01-01", as the holiday list shows dates.
std::u16string formatDay(const Day& day);
// The day at midnight, dayOfWeek filled in; and back, the time of day dropped.
SystemTime startOfDay(const Day& day);
Day dayOf(const SystemTime& t);

// The text without the blanks at its ends. Calendar files cannot keep those, so names are
// compared without them.
std::u16string withoutEdgeBlanks(std::u16string_view text);

// The name cut to what a record's name buffer holds (63 units), never between the two
// halves of a surrogate pair.
std::u16string cutToRecordName(std::u16string name);

} // namespace sonavell::ical
