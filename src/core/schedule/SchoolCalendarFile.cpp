/*
 * Keeps the school's calendar as a text file in the plan folder, one record per line, with
 * tab-separated fields led by the record's kind. formatSchoolCalendar and parseSchoolCalendar
 * mirror each other, so a field added to one needs the other. Parsing stops at the first line it
 * refuses and then yields no calendar at all. Loading tells a missing file from an unreadable or
 * refused one; saving hands the complete text over to replace the file.
 */
#include "schedule/SchoolCalendarFile.h"

#include "text/TabFields.h"
#include "text/Text.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace sonavell {

using namespace std::chrono;

namespace {

// Compared as a whole line, so any difference, even a trailing carriage return, makes the parser
// refuse the file.
constexpr std::string_view kFirstLine = "sonavell-school-calendar 1";

std::string text(std::u16string_view field)
{
    return escapedField(toUtf8(field));
}

std::string dateText(CalendarDate date)
{
    const year_month_day ymd(date);
    char buffer[16];
    // The padding matters: parseDate wants exactly ten characters, so 2025-09-01 reads back and
    // 2025-9-1 would not.
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buffer;
}

std::optional<int> number(std::string_view field)
{
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end test refuses fields such as 12a, and a value too large for int comes back as an
    // error. A minus sign is accepted, so callers check the range themselves.
    if (error != std::errc() || end != field.data() + field.size() || field.empty())
        return std::nullopt;
    return value;
}

std::optional<CalendarDate> parseDate(std::string_view field)
{
    if (field.size() != 10 || field[4] != '-' || field[7] != '-')
        return std::nullopt;
    const auto y = number(field.substr(0, 4));
    const auto m = number(field.substr(5, 2));
    const auto d = number(field.substr(8, 2));
    // Tested before the casts below, which would turn a negative number into a huge unsigned one.
    if (!y || !m || !d || *m < 1 || *d < 1)
        return std::nullopt;
    const year_month_day ymd {year(*y), month(unsigned(*m)), day(unsigned(*d))};
    // Refuses days such as 2025-02-30, which sys_days would turn into 2 March.
    if (!ymd.ok())
        return std::nullopt;
    return sys_days(ymd);
}

std::optional<unsigned> parseWeekday(std::string_view field)
{
    const std::optional<int> value = number(field);
    if (!value || *value < 0 || *value > 6)
        return std::nullopt;
    return unsigned(*value);
}

} // namespace

std::string formatSchoolCalendar(const SchoolCalendar& calendar)
{
    std::string out(kFirstLine);
    out += '\n';
    for (const std::u16string& type : calendar.dayTypes)
        out += "daytype\t" + text(type) + "\n";
    for (unsigned day = 0; day < 7; ++day) {
        // A weekday without a line reads back as empty, so nothing is lost by leaving it out.
        if (!calendar.weekdayTypes[day].empty())
            out += "weekday\t" + std::to_string(day) + "\t" + text(calendar.weekdayTypes[day]) + "\n";
    }
    if (calendar.rotation) {
        // Has to come before the week lines: the parser refuses a week when it has seen no
        // rotation, and expects their numbers to run up from 0.
        out += "rotation\t" + dateText(calendar.rotation->anchor) + "\t"
            + (calendar.rotation->holidayWeeksCount ? "count" : "skip") + "\n";
        for (std::size_t week = 0; week < calendar.rotation->weeks.size(); ++week) {
            out += "week\t" + std::to_string(week);
            // Empty cells are written too, because the parser wants seven types on each week line.
            for (const std::u16string& type : calendar.rotation->weeks[week])
                out += "\t" + text(type);
            out += "\n";
        }
    }
    for (const auto& [date, type] : calendar.overrides)
        out += "override\t" + dateText(date) + "\t" + text(type) + "\n";
    for (const auto& [date, makeup] : calendar.makeupWorkdays)
        out += "makeup\t" + dateText(date) + "\t" + std::to_string(makeup.ringsAsWeekday) + "\t" + text(makeup.name) + "\n";
    for (const auto& [key, types] : calendar.planDayTypes) {
        std::string joined;
        for (const std::u16string& type : types) {
            // A comma within a name is escaped as the other separators are.
            std::string field = text(type);
            std::string safe;
            // Done after the other escaping, so that the commas left in the joined list are
            // separators: the types "A,B" and "C" give A%2CB,C.
            for (char c : field)
                safe += c == ',' ? std::string("%2C") : std::string(1, c);
            joined += (joined.empty() ? "" : ",") + safe;
        }
        out += "plan\t" + escapedField(key) + "\t" + joined + "\n";
    }
    return out;
}

SchoolCalendarParse parseSchoolCalendar(std::string_view input)
{
    SchoolCalendar calendar;
    int lineNumber = 0;
    // Captures the line number by reference, so the result carries the line being read at the time
    // of the call.
    const auto refuse = [&](std::string_view field) {
        return SchoolCalendarParse {std::nullopt, lineNumber, std::string(field)};
    };
    std::size_t start = 0;
    while (start < input.size()) {
        // A last line without a newline is taken as a full line.
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != kFirstLine)
                return refuse(line);
            continue;
        }
        // Blank lines are passed over but still counted, so reported line numbers match the file.
        if (line.empty())
            continue;
        const std::vector<std::string_view> fields = tabFields(line);
        const std::string_view kind = fields[0];
        std::vector<std::u16string> texts;
        // Runs before the kind is looked at, so a bad escape refuses the file even on a line of an
        // unknown kind. texts has no entry for the kind: texts[0] belongs to fields[1].
        for (std::size_t i = 1; i < fields.size(); ++i) {
            std::optional<std::string> value = unescapedField(fields[i]);
            if (!value)
                return refuse(fields[i]);
            texts.push_back(fromUtf8(*value));
        }
        // The count leaves out the kind itself. It must be tested before fields or texts are
        // indexed, as a short line would otherwise be read past its end.
        const auto want = [&](std::size_t count) { return fields.size() == count + 1; };
        if (kind == "daytype") {
            if (!want(1) || texts[0].empty())
                return refuse(line);
            calendar.dayTypes.push_back(texts[0]);
        } else if (kind == "weekday") {
            const std::optional<unsigned> day = want(2) ? parseWeekday(fields[1]) : std::nullopt;
            if (!day)
                return refuse(line);
            calendar.weekdayTypes[*day] = texts[1];
        } else if (kind == "rotation") {
            const std::optional<CalendarDate> anchor = want(2) ? parseDate(fields[1]) : std::nullopt;
            if (!anchor || (fields[2] != "skip" && fields[2] != "count"))
                return refuse(line);
            // A second rotation line replaces the first along with the weeks read for it.
            calendar.rotation = WeekRotation {*anchor, {}, fields[2] == "count"};
        } else if (kind == "week") {
            const std::optional<int> week = want(8) ? number(fields[1]) : std::nullopt;
            // Each week must carry the next index, so a gap, a repeat or a changed order is
            // refused. A negative number becomes a huge one in the cast and does not match.
            if (!calendar.rotation || !week || std::size_t(*week) != calendar.rotation->weeks.size())
                return refuse(line);
            std::array<std::u16string, 7>& types = calendar.rotation->weeks.emplace_back();
            // texts[0] is the week's number, so the seven types start at texts[1].
            for (std::size_t day = 0; day < 7; ++day)
                types[day] = texts[day + 1];
        } else if (kind == "override") {
            const std::optional<CalendarDate> date = want(2) ? parseDate(fields[1]) : std::nullopt;
            if (!date || texts[1].empty())
                return refuse(line);
            calendar.overrides[*date] = texts[1];
        } else if (kind == "makeup") {
            const std::optional<CalendarDate> date = want(3) ? parseDate(fields[1]) : std::nullopt;
            const std::optional<unsigned> day = want(3) ? parseWeekday(fields[2]) : std::nullopt;
            if (!date || !day)
                return refuse(line);
            calendar.makeupWorkdays[*date] = MakeupWorkday {*day, texts[2]};
        } else if (kind == "plan") {
            if (!want(2) || fields[1].empty())
                return refuse(line);
            // The dereference cannot fail, since the same field was unescaped in the loop above.
            // An empty list still creates an entry, which belongsToDay treats as all day types;
            // repeated lines for one key add up.
            std::set<std::u16string>& types = calendar.planDayTypes[*unescapedField(fields[1])];
            std::string_view list = fields[2];
            while (!list.empty()) {
                // The raw field is split before it is unescaped, otherwise a comma within a name
                // would part it. A trailing comma is accepted, while an empty name before a comma
                // is refused.
                const std::size_t comma = list.find(',');
                const std::optional<std::string> type = unescapedField(list.substr(0, comma));
                if (!type || type->empty())
                    return refuse(line);
                types.insert(fromUtf8(*type));
                list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            }
        }
        // Any other kind is a newer program's: passed over.
    }
    if (lineNumber == 0) {
        lineNumber = 1;
        return refuse("");
    }
    return SchoolCalendarParse {std::move(calendar), 0, {}};
}

SchoolCalendarLoad loadSchoolCalendar(const std::filesystem::path& planFolder)
{
    SchoolCalendarLoad load;
    const WholeFile whole = readWholeFile(planFolder / kSchoolCalendarFileName);
    // No file is not a failure: the load comes back without being marked refused.
    if (whole.missing)
        return load;
    if (whole.error) {
        load.refused = true;
        load.error = whole.error;
        return load;
    }
    SchoolCalendarParse parsed = parseSchoolCalendar(whole.bytes);
    // A refused text sets the line but no error code, while a failed read above sets the code but
    // no line.
    if (!parsed.calendar) {
        load.refused = true;
        load.errorLine = parsed.errorLine;
        return load;
    }
    load.calendar = std::move(*parsed.calendar);
    return load;
}

int saveSchoolCalendar(const std::filesystem::path& planFolder, const SchoolCalendar& calendar, FileWriter& writer)
{
    // The whole text is built before the file is touched, and the result of the replacement is
    // passed on unchanged.
    return replaceWholeFile(planFolder, kSchoolCalendarFileName, formatSchoolCalendar(calendar), writer);
}

} // namespace sonavell
