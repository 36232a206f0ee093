#pragma once
// Holidays from an iCalendar file: every event becomes a range of days. All-day events
// cover DTSTART to the day before DTEND; timed events cover every day they touch in the
// machine's local time, as the program's clock counts it; recurring events are expanded
// within a span of days. A file that cannot be taken whole gives an error and no holidays.

#include "ical/Holiday.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell::ical {

// Larger files are refused unread: a holiday calendar takes a few KiB.
inline constexpr std::size_t kMaxCalendarFileBytes = 4 * 1024 * 1024;
// The steps that all repeat rules of a file may take together (about half a second); a file
// that needs more is refused rather than left to hold up the program.
inline constexpr int kMaxRepeatSteps = 300'000;

// The days within which recurring events are expanded; events that do not recur are taken
// wherever they lie.
struct ImportSpan {
    Day first;
    Day last;
};
// 1 January of `year` to 31 December of the next year.
ImportSpan defaultSpan(int year);

enum class ImportProblem {
    none,
    unreadable,       // subject: the file; detail: the system's reason
    tooLarge,         // subject: the file
    notICalendar,
    incomplete,       // no END:VCALENDAR: cut off in a download or a copy
    noEvents,
    eventWithoutDate, // subject: the event
    dateOutOfRange,   // subject: the event; detail: the date
    badRepeatRule,    // subject: the event
    tooManyRepeats,   // subject: the event at which the steps ran out
    nothingToImport,  // detail: the span
};

struct ImportError {
    ImportProblem problem = ImportProblem::none;
    std::u16string subject;
    std::u16string detail;
    explicit operator bool() const { return problem != ImportProblem::none; }
};

// Gives a text of this library (UTF-8 Chinese) in the program's language; unknown texts as they
// are. Empty: Chinese. The program passes Qt's translation in the context "sonavell::ical".
using TextTranslator = std::function<std::string(const char* text)>;

// The message shown to the user, in the translator's language; it says that nothing was
// imported. The system's reason for an unreadable file is translated too.
std::u16string messageOf(const ImportError& error, const TextTranslator& translate = {});

struct CalendarFileText {
    std::string bytes;
    ImportError error;
};
// The file's bytes, or unreadable or tooLarge. FIFOs and devices do not block or flood it.
CalendarFileText readCalendarFile(const std::filesystem::path& file);

struct HolidayImport {
    // In date order (first day, then last day; file order among equals), each range once.
    std::vector<Holiday> holidays;
    ImportError error;
};
// The holidays of an iCalendar text, or an error and no holidays.
HolidayImport importHolidays(std::string_view calendarText, const ImportSpan& span);

} // namespace sonavell::ical
