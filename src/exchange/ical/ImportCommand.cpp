#include "ical/ImportCommand.h"

#include "ical/HolidayImport.h"
#include "ical/HolidayRecords.h"
#include "plans/PlanStore.h"
#include "text/Text.h"

#include <charconv>
#include <optional>
#include <utility>

namespace sonavell::ical {
namespace {

constexpr const char* kUsage
    = "用法：sonavell --import-holidays 日历文件.ics [--yes] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
      "  列出日历文件中将要添加的节假日；加上 --yes 才真正添加。\n"
      "  --from、--to：重复事件的展开范围，默认为今年和明年。\n";

std::optional<Day> parseDay(const std::string& text)
{
    Day day;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length, int& value) {
        const char* begin = text.data() + at;
        const auto [end, error] = std::from_chars(begin, begin + length, value);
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

} // namespace

bool isImportHolidaysCommand(const std::vector<std::string>& arguments)
{
    return !arguments.empty() && arguments.front() == kImportHolidaysOption;
}

int runImportHolidaysCommand(const std::vector<std::string>& arguments, const ImportCommandContext& context)
{
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    std::optional<std::string> file;
    bool confirmed = false;
    ImportSpan span = defaultSpan(context.clock.localTime().wYear);
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        const std::string& a = arguments[k];
        if (a == "--yes") {
            confirmed = true;
        } else if ((a == "--from" || a == "--to") && k + 1 < arguments.size()) {
            const std::optional<Day> day = parseDay(arguments[++k]);
            if (!day) {
                err << "日期无效：" << arguments[k] << "（应为 1601-01-01 至 9999-12-31 之间的 YYYY-MM-DD）\n" << kUsage;
                return 2;
            }
            (a == "--from" ? span.first : span.last) = *day;
        } else if (!file && !a.starts_with("--")) {
            file = a;
        } else {
            err << kUsage;
            return 2;
        }
    }
    if (!file) {
        err << kUsage;
        return 2;
    }
    if (span.last < span.first) {
        err << "重复事件展开范围的结束日期早于开始日期。\n" << kUsage;
        return 2;
    }

    const CalendarFileText source = readCalendarFile(*file);
    const HolidayImport imported = source.error ? HolidayImport {{}, source.error} : importHolidays(source.bytes, span);
    if (imported.error) {
        err << toUtf8(messageOf(imported.error)) << "\n";
        return 1;
    }

    PlanStore store(context.planFolder, context.clock);
    store.load(PlanKind::holiday);
    std::vector<Holiday> added;
    std::vector<Holiday> held;
    const std::vector<bool> isHeld = heldInList(std::as_const(store).holiday(), imported.holidays);
    for (std::size_t k = 0; k < imported.holidays.size(); ++k)
        (isHeld[k] ? held : added).push_back(imported.holidays[k]);

    out << "日历文件：" << *file << "\n";
    out << "重复事件展开范围：" << toUtf8(formatDay(span.first)) << " 至 " << toUtf8(formatDay(span.last)) << "\n";
    if (!added.empty()) {
        out << "将添加 " << added.size() << " 个节假日：\n";
        printHolidays(out, added);
    }
    if (!held.empty()) {
        out << "列表中已有，不再添加 " << held.size() << " 个：\n";
        printHolidays(out, held);
    }
    if (added.empty()) {
        out << "没有要添加的节假日，未做任何更改。\n";
        return 0;
    }
    if (!confirmed) {
        out << "未做任何更改。确认添加请再加上 --yes。\n";
        return 0;
    }
    if (context.programIsRunning && context.programIsRunning()) {
        err << "Sonavell 正在运行：请先退出程序再导入（或在程序的“排除节假日”页中导入），"
               "否则程序下次保存节假日时会覆盖这次导入。未做任何更改。\n";
        return 1;
    }
    appendHolidays(store, added);
    const SaveResult saved = store.save(PlanKind::holiday);
    if (!saved.ok) {
        err << toUtf8(saved.message) << "\n";
        return 1;
    }
    out << "已添加 " << added.size() << " 个节假日。\n";
    return 0;
}

} // namespace sonavell::ical
