#pragma once
// The rules of the plan and holiday edit dialogs, apart from any widget: what a dialog shows
// when it opens, what an entry must hold to be accepted (with the message that refuses it),
// the corrections of its numbers, and how the record to store is built from it,
// `lastFiredAt` included. The dialogs show a form, gather what the user entered, ask the
// editor, and show its message or hand its record on.

#include "plans/PlanRecords.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

// What a plan edit dialog shows, and holds when the user accepts it: texts as entered, not
// yet cut, numbers not yet read. Each dialog uses the fields of its kind; the others are
// ignored.
struct PlanForm {
    std::u16string name;
    bool folderChecked = false; // "文件夹" rather than "单文件"
    std::u16string filePath;
    std::u16string folderPath;
    bool countChecked = false; // "限制次数" rather than "限制时长"
    std::u16string secondsText;
    std::u16string countText;
    bool randomChecked = false; // "随机播放" rather than "按文件名顺次循环"

    SystemTime fireAt;                 // one-time plans: the picked date and minute
    std::u16string hourText;           // periodic plans
    std::u16string minuteText;
    std::u16string dayText;            // monthly plans
    std::array<bool, 7> weekdays {};   // weekly plans; 0 = Sunday ... 6 = Saturday
    bool limitDateRange = false;       // periodic plans: "限制日期范围" checked
    DateRange dateRange;               // and the range it limits to
};

// What a holiday dialog shows, and holds when the user accepts it.
struct HolidayForm {
    std::u16string name;
    SystemTime start;
    SystemTime end;
};

// The part of a form that a refusal is about; the dialog moves the focus there.
enum class FormField { name, weekdays, content, dateRange };

struct EditRefusal {
    FormField field = FormField::name;
    std::u16string message;
};

// A number of an accepted entry that is stored other than typed: out of range, or not a plain
// run of digits. The correction stays (the stored files and the rules rely on it); the dialog
// tells the user what it stored.
enum class FormNumber { dayOfMonth, hour, minute, seconds, plays };
struct NumberCorrection {
    FormNumber number = FormNumber::hour;
    std::u16string typed;
    std::int32_t stored = 0;

    bool operator==(const NumberCorrection&) const = default;
};

// Either the record to store, with the corrections made to its numbers, or why the entry was
// refused.
template <class Record>
struct EditResult {
    std::optional<Record> record;
    EditRefusal refusal;
    std::vector<NumberCorrection> corrections;

    bool accepted() const { return record.has_value(); }
};

// What stands at a path, as the checks of content paths and dropped paths see it. Links are
// followed: a dangling one is nothing.
enum class PathKind { nothing, file, folder };
using PathLookup = std::function<PathKind(std::u16string_view path)>;
PathKind lookUpPath(std::u16string_view path);

// Which edit of a plan dialog a dropped path goes to; `refused` sounds the alert instead.
enum class DropTarget { fileEdit, folderEdit, refused };
struct PlacedDrop {
    DropTarget target = DropTarget::refused;
    std::u16string path; // cut to the room of a path edit
};

class PlanEditor {
public:
    // `lookup` tells what stands at a path; the real file system unless a test says otherwise.
    explicit PlanEditor(PathLookup lookup = lookUpPath);

    // What an add dialog opens with at `now`: a single file played for a number of seconds,
    // empty texts, a one-time plan at 23:50 today, a weekly one on Monday to Friday, and a
    // date range (not yet limiting) from now to now.
    template <class Plan>
    static PlanForm newForm(const SystemTime& now);
    // What a modify dialog opens with: the record's values, the path and the limit in the
    // edits of their choices.
    template <class Plan>
    static PlanForm formOf(const Plan& record);
    static HolidayForm newHolidayForm(const SystemTime& now);
    static HolidayForm holidayFormOf(const HolidayRange& record);

    // An add dialog's entry as a new, enabled record of the plan type. `now` is the moment
    // of acceptance; a periodic plan's last firing is put a year before it.
    template <class Plan>
    EditResult<Plan> add(const PlanForm& form, const SystemTime& now) const;

    // A modify dialog's entry for a daily, weekly or monthly plan. `opened` is the record as
    // the dialog read it when it opened, `current` the record as it is now: the scheduler
    // may have fired it meanwhile. The entry replaces every field but the enabled state and
    // the next occurrence, which stay as in `current`.
    template <class Plan>
    EditResult<Plan> modify(const PlanForm& form, const Plan& opened, const Plan& current) const;

    // A holiday range from its dialog: a run of whole days, never ending before it starts.
    EditResult<HolidayRange> addHoliday(const HolidayForm& form) const;
    // The same over `current`, whose enabled state stays.
    EditResult<HolidayRange> modifyHoliday(const HolidayForm& form, const HolidayRange& current) const;

    // The first dropped item: an existing folder goes to the folder edit, an ".mp3" name in
    // any case to the file edit, anything else is refused.
    PlacedDrop placeDrop(std::u16string_view droppedPath) const;

private:
    PathLookup m_lookup;
};

// The dates picked for a periodic plan's date range, time of day cleared; refused when the
// last date lies before the first.
EditResult<DateRange> pickDateRange(const SystemTime& first, const SystemTime& last);

// The messages of a refused entry, as the dialogs show them.
inline constexpr std::u16string_view kNameEmptyMessage = u"名称不能为空";
inline constexpr std::u16string_view kNoWeekdayMessage = u"未选中周几定时播放";
inline constexpr std::u16string_view kContentMissingMessage = u"指定的播放内容不存在";
inline constexpr std::u16string_view kEndBeforeStartMessage = u"“结束日期”需大于等于“开始日期”";

} // namespace sonavell
