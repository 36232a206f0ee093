/*
 * Turns a school calendar into lines of text for editing and reads the edited text back into a
 * calendar. Reading works on a copy of the current calendar, so the parts the form does not show
 * come through, and the first problem met ends it with a refusal that names the field. The day
 * types are read first because the later steps check their types against that list. The signature
 * is a digest of the calendar's file text, so two calendars can be compared without keeping both.
 */
#include "editing/CalendarForm.h"

#include "editing/PlanInput.h"
#include "plans/Md5.h"
#include "schedule/SchoolCalendarFile.h"
#include "text/Text.h"

#include <algorithm>
#include <chrono>

namespace sonavell {
namespace {

using namespace std::chrono;

std::u16string dateText(CalendarDate date)
{
    const year_month_day ymd(date);
    return decimalPadded(int(ymd.year()), 4) + u'-' + decimalPadded(unsigned(ymd.month()), 2) + u'-'
        + decimalPadded(unsigned(ymd.day()), 2);
}

// Accepts only the fixed form that dateText writes, four, two and two digits with hyphens:
// "2024-5-6" is refused by its length. Years before 1601 are refused too.
std::optional<CalendarDate> readDate(std::u16string_view text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const auto digits = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return std::nullopt;
            value = value * 10 + (text[i] - u'0');
        }
        return value;
    };
    const auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (!y || !m || !d || *y < 1601)
        return std::nullopt;
    // ok() turns down dates that no calendar has, such as 2023-02-29, before they are converted to
    // a day count.
    const year_month_day ymd {year(*y), month(unsigned(*m)), day(unsigned(*d))};
    return ymd.ok() ? std::optional<CalendarDate>(sys_days(ymd)) : std::nullopt;
}

std::u16string trimmed(std::u16string_view text)
{
    const std::size_t first = text.find_first_not_of(u" \t\r");
    if (first == std::u16string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(u" \t\r");
    return std::u16string(text.substr(first, last - first + 1));
}

// Splits at line feeds and drops lines that are blank once trimmed. Trimming also removes the
// carriage return of a CR LF ending.
std::vector<std::u16string> linesOf(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further line feed the end is the text's size, so the next start lies one past
        // it and the loop stops.
        const std::size_t end = std::min(text.find(u'\n', start), text.size());
        if (std::u16string line = trimmed(text.substr(start, end - start)); !line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The first word of a line and the rest after the blanks that follow it.
std::pair<std::u16string, std::u16string> firstWord(const std::u16string& line)
{
    const std::size_t blank = line.find_first_of(u" \t");
    if (blank == std::u16string::npos)
        return {line, {}};
    return {line.substr(0, blank), trimmed(std::u16string_view(line).substr(blank))};
}

// The line number is shown to the user as given, so callers pass it counted from 1.
EditRefusal refusedLine(std::u16string_view what, std::size_t line, std::u16string_view why)
{
    return {FormField::dateRange, std::u16string(what) + u"第 " + decimal(std::int64_t(line)) + u" 行：" + std::u16string(why)};
}

} // namespace

CalendarForm calendarFormOf(const SchoolCalendar& calendar)
{
    CalendarForm form;
    for (const std::u16string& type : calendar.dayTypes)
        form.dayTypes += type + u'\n';
    form.weekdayTypes = calendar.weekdayTypes;
    for (const auto& [date, type] : calendar.overrides)
        form.overrides += dateText(date) + u' ' + type + u'\n';
    for (const auto& [date, makeup] : calendar.makeupWorkdays) {
        // Sunday is 0 in the calendar but 7 in the text; calendarOfForm turns it back with % 7.
        form.makeupDays += dateText(date) + u' ' + decimal(makeup.ringsAsWeekday == 0 ? 7 : makeup.ringsAsWeekday);
        form.makeupDays += (makeup.name.empty() ? u"" : u" " + makeup.name) + u'\n';
    }
    return form;
}

std::variant<SchoolCalendar, EditRefusal> calendarOfForm(const CalendarForm& form, const SchoolCalendar& current)
{
    // Starting from the current calendar keeps its rotation and its plans' day types, which are
    // checked at the end against the new list.
    SchoolCalendar calendar = current;
    calendar.dayTypes.clear();
    for (const std::u16string& line : linesOf(form.dayTypes)) {
        // The cut comes before the comparison, so two long names that become equal by it count as
        // repeated.
        const std::u16string type = cutText(line, kNameInputChars);
        if (std::ranges::find(calendar.dayTypes, type) != calendar.dayTypes.end())
            return EditRefusal {FormField::name, u"日类型“" + type + u"”重复了"};
        calendar.dayTypes.push_back(type);
    }
    if (calendar.dayTypes.size() > kMostDayTypes)
        return EditRefusal {FormField::name, u"日类型最多 " + decimal(kMostDayTypes) + u" 种"};
    const auto known = [&](const std::u16string& type) {
        return std::ranges::find(calendar.dayTypes, type) != calendar.dayTypes.end();
    };
    const auto unknown = [](const std::u16string& type) { return u"“" + type + u"”不是上面列出的日类型"; };
    for (std::size_t day = 0; day < 7; ++day) {
        // An empty text is accepted and leaves that weekday without a day type.
        calendar.weekdayTypes[day] = trimmed(form.weekdayTypes[day]);
        if (!calendar.weekdayTypes[day].empty() && !known(calendar.weekdayTypes[day]))
            return EditRefusal {FormField::weekdays, unknown(calendar.weekdayTypes[day])};
    }
    calendar.overrides.clear();
    const std::vector<std::u16string> overrides = linesOf(form.overrides);
    for (std::size_t i = 0; i < overrides.size(); ++i) {
        // Everything after the date is the type, so a type's name may contain blanks.
        const auto [dateWord, type] = firstWord(overrides[i]);
        const std::optional<CalendarDate> date = readDate(dateWord);
        if (!date)
            return refusedLine(u"单日设定", i + 1, u"日期应写成 2024-05-06 这样");
        if (!known(type))
            return refusedLine(u"单日设定", i + 1, unknown(type));
        // A date given twice keeps the type of its later line.
        calendar.overrides[*date] = type;
    }
    calendar.makeupWorkdays.clear();
    const std::vector<std::u16string> makeups = linesOf(form.makeupDays);
    for (std::size_t i = 0; i < makeups.size(); ++i) {
        const auto [dateWord, rest] = firstWord(makeups[i]);
        // The rest is split once more: "2024-05-11 1 劳动节调休" gives the date, the weekday "1" and
        // the name. The name may be missing, and then stays empty.
        const auto [weekdayWord, name] = firstWord(rest);
        const std::optional<CalendarDate> date = readDate(dateWord);
        if (!date)
            return refusedLine(u"调休上班", i + 1, u"日期应写成 2024-05-11 这样");
        if (weekdayWord.size() != 1 || weekdayWord[0] < u'1' || weekdayWord[0] > u'7')
            return refusedLine(u"调休上班", i + 1, u"按周几上课应写成 1 到 7（周一到周日）");
        // The check above leaves 1 to 7, so the remainder maps "7" to 0 for Sunday and leaves 1 to
        // 6 as they are.
        calendar.makeupWorkdays[*date] = MakeupWorkday {unsigned(weekdayWord[0] - u'0') % 7, cutText(name, kNameInputChars)};
    }
    // Counted after reading, so a date repeated within one list counts once.
    if (calendar.overrides.size() + calendar.makeupWorkdays.size() > kMostCalendarDates)
        return EditRefusal {FormField::dateRange, u"单日设定和调休上班合计最多 " + decimal(kMostCalendarDates) + u" 行"};
    // A type the rotation or a plan rings by stays, or those bells would ring on no day.
    std::vector<std::u16string> inUse;
    if (calendar.rotation) {
        for (const auto& week : calendar.rotation->weeks)
            inUse.insert(inUse.end(), week.begin(), week.end());
    }
    for (const auto& [key, types] : calendar.planDayTypes)
        inUse.insert(inUse.end(), types.begin(), types.end());
    for (const std::u16string& type : inUse) {
        // Empty entries name no type, so they cannot block a deletion.
        if (!type.empty() && !known(type))
            return EditRefusal {FormField::name, u"日类型“" + type + u"”还有计划或轮换在用，不能删除"};
    }
    return calendar;
}

// Built from the text the calendar is saved as, so calendars that format alike have the same
// signature.
std::u16string calendarSignature(const SchoolCalendar& calendar)
{
    const std::string text = formatSchoolCalendar(calendar);
    return md5Hex(std::as_bytes(std::span(text.data(), text.size())));
}

} // namespace sonavell
