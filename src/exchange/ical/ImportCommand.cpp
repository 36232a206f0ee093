/*
 * Carries out the holiday import command from the arguments to the exit status. The span is
 * settled first, then the calendar file is read, its holidays and workdays are split into new and
 * already held ones, and the result is printed. Saving comes last and only for a confirmed
 * request, after the checks for a running program and for a school calendar that could not be
 * read. Each failure returns at once, so the later steps can rely on what the earlier ones
 * established.
 */
#include "ical/ImportCommand.h"

#include "ical/HolidayImport.h"
#include "ical/HolidayRecords.h"
#include "ical/TranslatableText.h"
#include "plans/Folders.h"
#include "plans/PlanStore.h"
#include "schedule/SchoolCalendarFile.h"
#include "text/Text.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace sonavell::ical {
namespace {

constexpr const char* kUsage = QT_TRANSLATE_NOOP(
    "sonavell::ical",
    "用法：sonavell --import-holidays 日历文件.ics [--yes] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "  列出日历文件中将要添加的节假日和调休上班日；加上 --yes 才真正添加。\n"
    "  --from、--to：重复事件的展开范围，默认为今年和明年。\n");

// The command's texts in the program's language, %1 and %2 filled in one pass.
class CommandTexts {
public:
    // Keeps a reference, not a copy: the translator must outlive this object, so a temporary must
    // not be passed.
    explicit CommandTexts(const TextTranslator& translate) : m_translate(translate) {}

    std::string operator()(const char* chinese, std::string_view first = {}, std::string_view second = {}) const
    {
        const std::string pattern = m_translate ? m_translate(chinese) : std::string(chinese);
        std::string text;
        for (std::size_t k = 0; k < pattern.size(); ++k) {
            // Inserted values are never scanned again, so a file named "a%2.ics" is printed as it
            // stands. A '%' at the end of the pattern, or one before another character, is copied
            // unchanged.
            if (pattern[k] == '%' && k + 1 < pattern.size() && (pattern[k + 1] == '1' || pattern[k + 1] == '2')) {
                text += pattern[++k] == '1' ? first : second;
                continue;
            }
            text += pattern[k];
        }
        return text;
    }

private:
    const TextTranslator& m_translate;
};

// Takes exactly ten characters with dashes at positions 4 and 7. The size is tested first because
// those positions are read right after it.
std::optional<Day> parseDay(const std::string& text)
{
    Day day;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length, int& value) {
        const char* begin = text.data() + at;
        const auto [end, error] = std::from_chars(begin, begin + length, value);
        // from_chars stops at the first character that is no digit and still reports success, so
        // the end is compared too: a month of "1x" reads as 1 but ends one character early and is
        // refused.
        return error == std::errc() && end == begin + length;
    };
    if (!number(0, 4, day.year) || !number(5, 2, day.month) || !number(8, 2, day.day))
        return std::nullopt;
    if (!isStorableDay(day))
        return std::nullopt;
    return day;
}

void printHolidays(std::ostream& out, const std::vector<Holiday>& holidays)
{
    for (const Holiday& h : holidays)
        out << "  " << toUtf8(formatDay(h.first)) << " ~ " << toUtf8(formatDay(h.last)) << "  " << toUtf8(h.name)
            << (h.disabled ? "（已禁用）" : "") << "\n";
}

void printWorkdays(std::ostream& out, const std::vector<Workday>& workdays, unsigned makeupWeekday,
                   const CommandTexts& say)
{
    static const char* const weekdays[7] = {
        QT_TRANSLATE_NOOP("sonavell::ical", "周日"), QT_TRANSLATE_NOOP("sonavell::ical", "周一"), QT_TRANSLATE_NOOP("sonavell::ical", "周二"), QT_TRANSLATE_NOOP("sonavell::ical", "周三"),
        QT_TRANSLATE_NOOP("sonavell::ical", "周四"), QT_TRANSLATE_NOOP("sonavell::ical", "周五"), QT_TRANSLATE_NOOP("sonavell::ical", "周六"),
    };
    // A workday without a weekday of its own is shown with makeupWeekday. The remainder keeps the
    // index inside the table, where Sunday is 0: a weekday given as 7 also becomes Sunday. The
    // inner call translates the weekday's name before the outer one puts it in.
    for (const Workday& w : workdays)
        out << "  " << toUtf8(formatDay(w.day)) << "  " << toUtf8(w.name) << "  "
            << say(QT_TRANSLATE_NOOP("sonavell::ical", "调休上班（按%1）"), say(weekdays[w.ringsAsWeekday.value_or(makeupWeekday) % 7])) << "\n";
}

} // namespace

int runImportHolidaysCommand(const ImportRequest& request, const ImportCommandContext& context)
{
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    const CommandTexts say(context.translate);
    const std::string usage = say(kUsage);
    const std::string& file = request.calendarFile;
    ImportSpan span = defaultSpan(context.clock.localTime().year);
    // Each option is paired with the end of the span it replaces; an absent one leaves the default
    // there.
    for (const auto& [text, day] : {std::pair {&request.from, &span.first}, std::pair {&request.to, &span.last}}) {
        if (!*text)
            continue;
        const std::optional<Day> parsed = parseDay(**text);
        if (!parsed) {
            err << say(QT_TRANSLATE_NOOP("sonavell::ical", "日期无效：%1（应为 1601-01-01 至 9999-12-31 之间的 YYYY-MM-DD）\n"),
                       **text)
                << usage;
            return 2;
        }
        *day = *parsed;
    }
    // Compared only after both options are in, since one alone can turn the span round: in 2025
    // the default ends on 2026-12-31, so --from 2027-01-01 without --to is refused.
    if (span.last < span.first) {
        err << say(QT_TRANSLATE_NOOP("sonavell::ical", "重复事件展开范围的结束日期早于开始日期。\n")) << usage;
        return 2;
    }

    const CalendarFileText source = readCalendarFile(file);
    const HolidayImport imported = source.error ? HolidayImport {{}, {}, source.error} : importHolidays(source.bytes, span);
    if (imported.error) {
        err << toUtf8(messageOf(imported.error, context.translate)) << "\n";
        return 1;
    }

    PlanStore store(context.planFolder, context.clock);
    store.load(PlanKind::holiday);
    std::vector<Holiday> added;
    std::vector<Holiday> held;
    const std::vector<bool> isHeld = heldInList(std::as_const(store).holiday(), imported.holidays);
    // The flags are in the order of the imported holidays, so index k means the same holiday in
    // both, and both lists keep the import's order.
    for (std::size_t k = 0; k < imported.holidays.size(); ++k)
        (isHeld[k] ? held : added).push_back(imported.holidays[k]);

    // A calendar file that does not read is left as it is, and nothing is added beside it.
    const SchoolCalendarLoad calendar = loadSchoolCalendar(context.planFolder);
    std::vector<Workday> addedWorkdays;
    std::vector<Workday> heldWorkdays;
    const std::vector<bool> isHeldWorkday = heldInCalendar(calendar.calendar, imported.workdays);
    for (std::size_t k = 0; k < imported.workdays.size(); ++k)
        (isHeldWorkday[k] ? heldWorkdays : addedWorkdays).push_back(imported.workdays[k]);

    out << say(QT_TRANSLATE_NOOP("sonavell::ical", "日历文件：%1\n"), file);
    out << say(QT_TRANSLATE_NOOP("sonavell::ical", "重复事件展开范围：%1 至 %2\n"), toUtf8(formatDay(span.first)),
               toUtf8(formatDay(span.last)));
    if (!added.empty()) {
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "将添加 %1 个节假日：\n"), std::to_string(added.size()));
        printHolidays(out, added);
    }
    if (!held.empty()) {
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "列表中已有，不再添加 %1 个：\n"), std::to_string(held.size()));
        printHolidays(out, held);
    }
    if (!addedWorkdays.empty()) {
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "将添加 %1 个调休上班日（这些日子照常响铃）：\n"), std::to_string(addedWorkdays.size()));
        printWorkdays(out, addedWorkdays, context.makeupWeekday, say);
    }
    if (!heldWorkdays.empty()) {
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "校历中已有，不再添加 %1 个调休上班日：\n"), std::to_string(heldWorkdays.size()));
        printWorkdays(out, heldWorkdays, context.makeupWeekday, say);
    }
    // Comes before the question of --yes, so a repeated import of the same file succeeds with
    // status 0 even while the program runs.
    if (added.empty() && addedWorkdays.empty()) {
        out << (imported.workdays.empty() ? say(QT_TRANSLATE_NOOP("sonavell::ical", "没有要添加的节假日，未做任何更改。\n"))
                                          : say(QT_TRANSLATE_NOOP("sonavell::ical", "没有要添加的节假日或调休上班日，未做任何更改。\n")));
        return 0;
    }
    if (!request.confirmed) {
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "未做任何更改。确认添加请再加上 --yes。\n"));
        return 0;
    }
    // Asked only when something is about to be saved, so the preview also works beside a running
    // program. An empty function counts as not running.
    if (context.programIsRunning && context.programIsRunning()) {
        err << say(QT_TRANSLATE_NOOP("sonavell::ical",
                                     "Sonavell 正在运行：请先退出程序再导入（或在程序的“排除节假日”页中导入），"
                                     "否则程序下次保存节假日时会覆盖这次导入。未做任何更改。\n"));
        return 1;
    }
    // Tested before the holidays are saved, so that a refusal leaves both files as they were. A
    // calendar that does not read matters only if there are workdays to add; an import of holidays
    // alone goes on.
    if (!addedWorkdays.empty() && calendar.refused) {
        const std::string file = (context.planFolder / kSchoolCalendarFileName).string();
        if (calendar.error != 0)
            err << say(QT_TRANSLATE_NOOP("sonavell::ical", "无法读取校历文件 %1：%2，未做任何更改。\n"), file, std::strerror(calendar.error));
        else
            err << say(QT_TRANSLATE_NOOP("sonavell::ical", "校历文件 %1 第 %2 行无法识别，未做任何更改。\n"), file, std::to_string(calendar.errorLine));
        return 1;
    }
    if (!added.empty()) {
        appendHolidays(store, added);
        const SaveResult saved = store.save(PlanKind::holiday);
        if (!saved.ok) {
            err << toUtf8(saved.message) << "\n";
            return 1;
        }
    }
    // The two saves are separate steps: if this one fails, the holidays saved above stay, and the
    // message says so when there were any.
    if (!addedWorkdays.empty()) {
        SchoolCalendar changed = calendar.calendar;
        addMakeupWorkdays(changed, addedWorkdays, context.makeupWeekday);
        createParentFolders(context.planFolder, true);
        if (const int error = saveSchoolCalendar(context.planFolder, changed)) {
            err << (added.empty() ? say(QT_TRANSLATE_NOOP("sonavell::ical", "调休上班日没有保存：%1\n"), std::strerror(error))
                                  : say(QT_TRANSLATE_NOOP("sonavell::ical", "节假日已添加，但调休上班日没有保存：%1\n"), std::strerror(error)));
            return 1;
        }
    }
    if (imported.workdays.empty())
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "已添加 %1 个节假日。\n"), std::to_string(added.size()));
    else
        out << say(QT_TRANSLATE_NOOP("sonavell::ical", "已添加 %1 个节假日、%2 个调休上班日。\n"), std::to_string(added.size()),
                   std::to_string(addedWorkdays.size()));
    return 0;
}

} // namespace sonavell::ical
