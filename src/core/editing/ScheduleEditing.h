#pragma once
// The schedule edited by a front end other than the window (the web console, a remote API):
// each call is one whole edit of a list, checked by the dialogs' own rules (PlanEditor),
// made on the list as its files hold it, saved through the store, and written to the audit
// log with what changed. An edit is refused while the window edits the same kind, and a row
// is named by its position and the signature of what it held when the front end showed it,
// so that no edit lands on a row that moved or changed meanwhile.

#include "audit/AuditLog.h"
#include "editing/CalendarForm.h"
#include "calendar/Clock.h"
#include "editing/PlanEditor.h"
#include "plans/PlanStore.h"
#include "schedule/SchoolDays.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

struct EditOutcome {
    enum class Status {
        done,
        refused,          // the editing rules refused the entry: `message` and `field` say why
        busy,             // the window edits this kind now
        gone,             // the row is no longer what the front end showed
        changedElsewhere, // another program saved the kind's files just before: nothing saved
        failed,           // the files could not be written: nothing changed
        invalid,          // a request no page makes (a one-time plan modified, a kind out of range)
    };
    Status status = Status::done;
    std::u16string message;
    FormField field = FormField::name;
    // The numbers stored other than typed, as the dialogs tell them.
    std::vector<NumberCorrection> corrections;
    // Done, but something that goes with it was not: the front end shows it.
    std::u16string warning;

    bool done() const { return status == Status::done; }
    static EditOutcome of(Status status, std::u16string_view message = {})
    {
        EditOutcome outcome;
        outcome.status = status;
        outcome.message = message;
        return outcome;
    }
};

// A row as a front end showed it.
struct RowRef {
    std::size_t index = 0;
    std::u16string signature; // rowSignature of the record shown
};

class ScheduleEditing {
public:
    // `days`, where given, is the school's calendar in use: a modified plan keeps its day types.
    ScheduleEditing(PlanStore& plans, AuditLog& audit, const Clock& clock, PlanEditor editor = PlanEditor(),
                    SchoolDays* days = nullptr);

    // Reads a kind's files again when they changed (the player's reloader), so that an edit
    // is made on the list as the files hold it.
    void setFileFollower(std::function<bool(PlanKind)> follow) { m_follow = std::move(follow); }

    EditOutcome add(PlanKind kind, const PlanForm& form, std::u16string_view actor);
    EditOutcome addHoliday(const HolidayForm& form, std::u16string_view actor);
    // A daily, weekly or monthly plan.
    EditOutcome modify(PlanKind kind, const RowRef& row, const PlanForm& form, std::u16string_view actor);
    EditOutcome modifyHoliday(const RowRef& row, const HolidayForm& form, std::u16string_view actor);
    EditOutcome remove(PlanKind kind, const RowRef& row, std::u16string_view actor);
    EditOutcome setDisabled(PlanKind kind, const RowRef& row, bool disabled, std::u16string_view actor);
    EditOutcome sortByName(PlanKind kind, std::u16string_view actor);
    // The school's calendar (schoolCalendar.txt) from its form, over the calendar of
    // `signature` (calendarSignature); needs the calendar in use given at construction.
    EditOutcome editCalendar(const CalendarForm& form, std::u16string_view signature, std::u16string_view actor);

    // What an imported iCalendar file brought, as its preview's ticked entries: the holidays
    // appended to the list (in the order given) and the make-up workdays set in the school's
    // calendar (needs the calendar in use). Holidays first; the calendar only once they are saved.
    EditOutcome importCalendar(const std::vector<HolidayRange>& holidays,
                               const std::map<CalendarDate, MakeupWorkday>& makeupWorkdays, std::u16string_view actor);
    // Every list replaced by the backup's, as the window's restore does: refused whole while
    // the window edits any kind; each kind saved all or nothing, a failed one told in
    // `message` while the others go on.
    EditOutcome restore(const PlanStore& backup, std::u16string_view actor);

private:
    template <class Change> EditOutcome edit(PlanKind kind, std::u16string_view actor, Change&& change);
    // The plan's day types move to the key its edit gave it; a warning when the calendar's
    // file could not be written.
    std::u16string keepDayTypes(const std::string& oldKey, const std::string& newKey);

    PlanStore& m_plans;
    AuditLog& m_audit;
    const Clock& m_clock;
    PlanEditor m_editor;
    SchoolDays* m_days;
    std::function<bool(PlanKind)> m_follow;
};

// A record in one line, for the audit log and the front ends: its name, when, what it plays
// and for how long, its date range and whether it is disabled.
std::u16string describeRecord(const OncePlan& plan);
std::u16string describeRecord(const EverydayPlan& plan);
std::u16string describeRecord(const EveryweekPlan& plan);
std::u16string describeRecord(const EverymonthPlan& plan);
std::u16string describeRecord(const HolidayRange& holiday);
// 32 hexadecimal digits that change with anything describeRecord shows.
template <class Record> std::u16string rowSignature(const Record& record);
// "一次", "每天", "每周", "每月", "节假日".
std::u16string_view kindTitle(PlanKind kind);

inline constexpr std::u16string_view kEditedInWindowMessage
    = u"窗口程序正在编辑这些计划。您的修改没有保存，请等窗口中的编辑对话框关闭后再做一次。";
inline constexpr std::u16string_view kRowChangedMessage
    = u"这一行刚被修改、删除或移动过。您的修改没有保存，请在更新后的列表上再做一次。";
inline constexpr std::u16string_view kListChangedElsewhereMessage
    = u"这些计划刚在另一台电脑上或被另一个程序修改过，列表已按计划文件更新。您的修改没有保存，请在更新后的列表上再做一次。";
inline constexpr std::u16string_view kCalendarEditedInWindowMessage
    = u"窗口程序正在编辑校历。您的修改没有保存，请等窗口中的编辑关闭后再做一次。";
inline constexpr std::u16string_view kCalendarChangedMessage
    = u"校历刚被另一个程序修改过。您的修改没有保存，请在更新后的校历上再做一次。";
inline constexpr std::u16string_view kDayTypesNotKeptMessage
    = u"计划已保存，但校历文件无法写入：这个计划的日类型没有随修改保留，它现在在每种日子都会响。";
inline constexpr std::u16string_view kHolidaysImportedCalendarNotMessage
    = u"节假日已导入，但调休上班没有写入校历。";
inline constexpr std::u16string_view kFilesBeingChangedMessage
    = u"这些计划的文件正在被另一台电脑或另一个程序改写。您的修改没有保存，请稍后再做一次。";

} // namespace sonavell
