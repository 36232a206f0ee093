#pragma once
// The school's calendar as a file of its own in the plan folder, beside the plan files (whose
// bytes it never touches), so that whatever carries the plans to another machine carries it
// too. UTF-8 text, one entry a line, fields apart by tabs, after a first line that names the
// format:
//   sonavell-school-calendar 1
//   daytype   NAME                          the day types, in the school's order
//   weekday   0..6   NAME                   a weekday's default (0 = Sunday)
//   rotation  YYYY-MM-DD  skip|count        the anchor; holiday weeks skipped or counted
//   week      N   SUN MON TUE WED THU FRI SAT   week N of the cycle ("" for the default)
//   override  YYYY-MM-DD  NAME
//   makeup    YYYY-MM-DD  0..6  NAME        a make-up workday and the weekday it rings as
//   plan      KEY   NAME,NAME...            a periodic plan's day types
// Tabs, line breaks and '%' within a field are written as %09, %0A, %0D and %25, and a comma
// within a plan's day type as %2C. A line of a
// kind this program does not know is passed over, so that an older program reads a newer
// file; a known line that does not parse refuses the whole file with its line number.

#include "plans/FileWriter.h"
#include "schedule/SchoolCalendar.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonavell {

inline constexpr const char* kSchoolCalendarFileName = "schoolCalendar.txt";

std::string formatSchoolCalendar(const SchoolCalendar& calendar);

struct SchoolCalendarParse {
    std::optional<SchoolCalendar> calendar;
    int errorLine = 0;       // 1-based; 0 with a calendar
    std::string errorField;  // the field that did not parse, as it stands in the file
};
SchoolCalendarParse parseSchoolCalendar(std::string_view text);

struct SchoolCalendarLoad {
    SchoolCalendar calendar;   // empty where there is no file
    bool refused = false;      // the file exists and does not parse (or cannot be read)
    int errorLine = 0;
    int error = 0;             // errno of a failed read
};
SchoolCalendarLoad loadSchoolCalendar(const std::filesystem::path& planFolder);

// All or nothing: a temporary beside the file, written and synced by `writer`, renamed over
// the old one, the folder synced. 0 or the errno of the failed step.
int saveSchoolCalendar(const std::filesystem::path& planFolder, const SchoolCalendar& calendar,
                       FileWriter& writer = defaultFileWriter());

} // namespace sonavell
