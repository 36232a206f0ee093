/*
 * Applies edits to the plan and holiday lists and to the school calendar, saves them and writes
 * them to the audit log. Most list edits pass through one path: take the kind's lock, run the
 * follow hook, let a lambda check and change the in-memory list, save, then either restore the old
 * list or write the audit entry. A row is addressed by its index plus a hash of its description,
 * so an edit aimed at a row that has changed is turned away. Calendar edits, imports and restores
 * take the locks and save by themselves, because they touch something other than a single list.
 */
#include "editing/ScheduleEditing.h"

#include "calendar/Calendar.h"
#include "editing/EditedRecord.h"
#include "editing/KindEditLock.h"
#include "plans/Md5.h"
#include "schedule/SchoolCalendarFile.h"
#include "text/Text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <type_traits>

namespace sonavell {
namespace {

using Status = EditOutcome::Status;

constexpr std::u16string_view kApart = u" ◆ ";
// Indexed 0 = Sunday to 6 = Saturday, the same order as the weekday flags of a plan form.
constexpr std::u16string_view kWeekdayNames[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};

std::u16string dayText(CalendarDate date)
{
    const std::chrono::year_month_day ymd(date);
    return decimalPadded(int(ymd.year()), 4) + u'-' + decimalPadded(unsigned(ymd.month()), 2) + u'-'
        + decimalPadded(unsigned(ymd.day()), 2);
}

// What an edit made of the list, before it is saved.
struct Made {
    // Unless this is done, edit() returns it at once, without a save or a rollback, so a change
    // must refuse before it touches the list.
    EditOutcome outcome;
    std::u16string action;
    std::u16string detail;
    // What goes with the edit once its list is saved.
    std::function<std::u16string()> afterSave = {};
};

Made notMade(Status status, std::u16string_view message = {})
{
    return {EditOutcome::of(status, message), {}, {}};
}

// Carries the field along with the message, so that the front end can lead the user to the entry
// that was refused.
EditOutcome refusedBy(const EditRefusal& refusal)
{
    EditOutcome outcome = EditOutcome::of(Status::refused, refusal.message);
    outcome.field = refusal.field;
    return outcome;
}

std::u16string twoDigits(std::int32_t value)
{
    return decimalPadded(value, 2);
}

// A folder of D:\bells played at random, limited to 3 plays, reads "D:\bells（文件夹，随机播放） ◆ 3 次". A
// single file gets no mark after its path.
std::u16string contentText(const PlanContent& content)
{
    std::u16string text = content.contentPath.str();
    if (content.isFolder)
        text += content.randomOrder ? u"（文件夹，随机播放）" : u"（文件夹，顺次循环）";
    text += kApart;
    text += decimal(content.limitValue) + (content.limitByCount ? u" 次" : u" 秒");
    return text;
}

// `when` is what stands before the time and is empty for daily plans. This text is also what
// rowSignature hashes, so it decides which changes make a row count as different: `lastFiredAt` is
// absent, hence a firing leaves the signature alone, and a date range counts only while it limits
// the plan.
template <class Periodic>
std::u16string periodicText(const Periodic& plan, std::u16string when)
{
    std::u16string text = plan.name.str();
    text += kApart;
    text += when + twoDigits(plan.hour) + u':' + twoDigits(plan.minute);
    text += kApart;
    text += contentText(plan.content);
    if (plan.limitDateRange)
        text += std::u16string(kApart) + formatDateRange(plan.dateRange.value());
    if (plan.disabled)
        text += std::u16string(kApart) + u"已禁用";
    return text;
}

template <class Record>
std::vector<Record> copyOf(const PlanStore& plans)
{
    return plans.listOf<Record>();
}

// The bounds check comes first, since the list may have shrunk since the caller read it. Two
// identical rows have equal signatures; the index then tells them apart.
template <class Record>
bool rowMatches(const PlanStore& plans, const RowRef& row)
{
    const std::vector<Record>& list = plans.listOf<Record>();
    return row.index < list.size() && rowSignature(list[row.index]) == row.signature;
}

} // namespace

// Audit text and signature source in one: changing the wording here also changes every signature a
// front end still holds for one-time plans.
std::u16string describeRecord(const OncePlan& plan)
{
    std::u16string text = plan.name.str();
    text += kApart;
    text += formatDateTime(plan.fireAt.value());
    text += kApart;
    text += contentText(plan.content);
    if (plan.disabled)
        text += std::u16string(kApart) + u"已禁用";
    return text;
}

std::u16string describeRecord(const EverydayPlan& plan)
{
    return periodicText(plan, {});
}

std::u16string describeRecord(const EveryweekPlan& plan)
{
    return periodicText(plan, u"周" + formatWeekdays(plan.weekdays) + u' ');
}

std::u16string describeRecord(const EverymonthPlan& plan)
{
    return periodicText(plan, decimal(plan.dayOfMonth) + u" 日 ");
}

std::u16string describeRecord(const HolidayRange& holiday)
{
    std::u16string text = holiday.name.str() + std::u16string(kApart) + formatDateRange(holiday.dateRange.value());
    if (holiday.disabled)
        text += std::u16string(kApart) + u"已禁用";
    return text;
}

// Hashes the UTF-16 code units of the description as they lie in memory, so records that read
// alike get the same signature even if fields outside the description differ.
template <class Record>
std::u16string rowSignature(const Record& record)
{
    const std::u16string text = describeRecord(record);
    return md5Hex(std::as_bytes(std::span(text.data(), text.size())));
}

// The template's body is in this source file, so other translation units can link only to the
// types instantiated here. A new record type needs its own line.
template std::u16string rowSignature(const OncePlan&);
template std::u16string rowSignature(const EverydayPlan&);
template std::u16string rowSignature(const EveryweekPlan&);
template std::u16string rowSignature(const EverymonthPlan&);
template std::u16string rowSignature(const HolidayRange&);

// There is no default case, which lets a compiler warn when a new kind is added. Holiday leaves
// the switch and takes the return at the end.
std::u16string_view kindTitle(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return u"一次";
    case PlanKind::everyday: return u"每天";
    case PlanKind::everyweek: return u"每周";
    case PlanKind::everymonth: return u"每月";
    case PlanKind::holiday: break;
    }
    return u"节假日";
}

// `days` may be null: calendar edits then answer invalid, and a modified plan has no day types to
// carry over.
ScheduleEditing::ScheduleEditing(PlanStore& plans, AuditLog& audit, const Clock& clock, PlanEditor editor,
                                 SchoolDays* days)
    : m_plans(plans)
    , m_audit(audit)
    , m_clock(clock)
    , m_editor(std::move(editor))
    , m_days(days)
{
}

// Moves a plan's day types to its new key after an edit changed that key. Returns an empty text
// when there was nothing to do or it worked, otherwise the warning that edit() attaches to an
// outcome that stays done, the plan itself being saved already.
std::u16string ScheduleEditing::keepDayTypes(const std::string& oldKey, const std::string& newKey)
{
    // Equal keys must stop here: further down, the entry would be written and then erased under
    // the same key, and so be lost.
    if (!m_days || oldKey == newKey)
        return {};
    const auto found = m_days->calendar().planDayTypes.find(oldKey);
    if (found == m_days->calendar().planDayTypes.end())
        return {};
    // Works on a copy, so that a failed save leaves the calendar in memory as it was. `found`
    // still points into the live calendar, which the erase below does not touch.
    SchoolCalendar calendar = m_days->calendar();
    calendar.planDayTypes[newKey] = found->second;
    calendar.planDayTypes.erase(oldKey);
    if (saveSchoolCalendar(m_plans.planFolder(), calendar) != 0)
        return std::u16string(kDayTypesNotKeptMessage);
    m_days->replace(std::move(calendar));
    return {};
}

// `change` receives a tag whose value is the kind, from which it derives the record type. It
// alters m_plans in memory only; saving, undoing and the audit entry happen here, so an audit
// entry is written only for a list that was saved.
template <class Change>
EditOutcome ScheduleEditing::edit(PlanKind kind, std::u16string_view actor, Change&& change)
{
    // Held for the save only; an open dialog of the window holds it for as long as it is open.
    const KindEditLock editing(m_plans.planFolder(), kind);
    if (editing.heldElsewhere())
        return EditOutcome::of(Status::busy, kEditedInWindowMessage);
    // Runs before `change`, so that the row check and the edit work on the list as the hook leaves
    // it.
    if (m_follow)
        m_follow(kind);
    return visitKind(kind, [&](auto tag) {
        using Record = typename RecordOf<decltype(tag)::value>::type;
        // Taken after the hook and before the change. A copy made any earlier could bring back an
        // outdated list on rollback.
        std::vector<Record> before = copyOf<Record>(m_plans);
        Made made = change(tag);
        if (!made.outcome.done())
            return made.outcome;
        const SaveResult saved = m_plans.save(kind);
        if (!saved.ok) {
            // What the service plays stays what its files hold.
            m_plans.replaceList(std::move(before));
            if (!saved.changedOnDisk)
                return EditOutcome::of(Status::failed, saved.message);
            // The hook runs again once the old list is back. If it returns true, the user hears
            // that the list changed elsewhere; if it returns false or none is set, that the files
            // are being changed.
            const bool followed = m_follow && m_follow(kind);
            return EditOutcome::of(Status::changedElsewhere,
                                   followed ? kListChangedElsewhereMessage : kFilesBeingChangedMessage);
        }
        // The audit entry comes before the follow-up work, so a follow-up that fails still leaves
        // the saved edit on record.
        m_audit.record(actor, made.action, std::u16string(kindTitle(kind)) + u"：" + made.detail);
        if (made.afterSave)
            made.outcome.warning = made.afterSave();
        return made.outcome;
    });
}

EditOutcome ScheduleEditing::add(PlanKind kind, const PlanForm& form, std::u16string_view actor)
{
    if (kind == PlanKind::holiday)
        return EditOutcome::of(Status::invalid);
    return edit(kind, actor, [&](auto tag) {
        using Record = typename RecordOf<decltype(tag)::value>::type;
        // Holidays were turned away above, but the lambda is still compiled for every kind. The
        // compile-time branch keeps the plan editor's add from being instantiated for a holiday
        // range.
        if constexpr (std::is_same_v<Record, HolidayRange>) {
            return notMade(Status::invalid);
        } else {
            const EditResult<Record> result = m_editor.add<Record>(form, m_clock.localTime());
            if (!result.accepted())
                return Made {refusedBy(result.refusal), {}, {}};
            m_plans.append(*result.record);
            EditOutcome outcome;
            // An accepted entry may be stored with other numbers than typed, for example hour 25
            // as 23; the corrections let the front end say so.
            outcome.corrections = result.corrections;
            return Made {outcome, u"添加计划", describeRecord(*result.record)};
        }
    });
}

EditOutcome ScheduleEditing::addHoliday(const HolidayForm& form, std::u16string_view actor)
{
    return edit(PlanKind::holiday, actor, [&](auto) {
        const EditResult<HolidayRange> result = m_editor.addHoliday(form);
        if (!result.accepted())
            return Made {refusedBy(result.refusal), {}, {}};
        m_plans.append(*result.record);
        return Made {{}, u"添加节假日", describeRecord(*result.record)};
    });
}

// Takes daily, weekly and monthly plans only; the other two kinds answer invalid before any lock
// is taken. The enabled state stays as it was, because the editor keeps it from the current
// record.
EditOutcome ScheduleEditing::modify(PlanKind kind, const RowRef& row, const PlanForm& form, std::u16string_view actor)
{
    if (kind == PlanKind::once || kind == PlanKind::holiday)
        return EditOutcome::of(Status::invalid);
    return edit(kind, actor, [&](auto tag) {
        using Record = typename RecordOf<decltype(tag)::value>::type;
        if constexpr (std::is_same_v<Record, HolidayRange> || std::is_same_v<Record, OncePlan>) {
            return notMade(Status::invalid);
        } else {
            if (!rowMatches<Record>(m_plans, row))
                return notMade(Status::gone, kRowChangedMessage);
            // A copy, not a reference: the row is overwritten below, while the old values are
            // still needed for the audit text and the old key.
            const Record current = m_plans.listOf<Record>()[row.index];
            // The record serves as both the opened and the current one, since the signature has
            // just shown that the row still reads as the caller saw it.
            const EditResult<Record> result = m_editor.modify(form, current, current);
            if (!result.accepted())
                return Made {refusedBy(result.refusal), {}, {}};
            m_plans.replace(row.index, *result.record);
            EditOutcome outcome;
            outcome.corrections = result.corrections;
            // The keys are captured by value because edit() calls this lambda after the save, when
            // `current` and `result` no longer exist.
            return Made {outcome, u"修改计划", AuditLog::change(describeRecord(current), describeRecord(*result.record)),
                         [this, kind, oldKey = planKey(kind, current), newKey = planKey(kind, *result.record)] {
                             return keepDayTypes(oldKey, newKey);
                         }};
        }
    });
}

EditOutcome ScheduleEditing::modifyHoliday(const RowRef& row, const HolidayForm& form, std::u16string_view actor)
{
    return edit(PlanKind::holiday, actor, [&](auto) {
        if (!rowMatches<HolidayRange>(m_plans, row))
            return notMade(Status::gone, kRowChangedMessage);
        // Copied for the same reason as in modify: the audit text needs the old range after the
        // row is replaced.
        const HolidayRange current = m_plans.holiday()[row.index];
        const EditResult<HolidayRange> result = m_editor.modifyHoliday(form, current);
        if (!result.accepted())
            return Made {refusedBy(result.refusal), {}, {}};
        m_plans.replace(row.index, *result.record);
        return Made {{}, u"修改节假日", AuditLog::change(describeRecord(current), describeRecord(*result.record))};
    });
}

EditOutcome ScheduleEditing::remove(PlanKind kind, const RowRef& row, std::u16string_view actor)
{
    return edit(kind, actor, [&](auto tag) {
        using Record = typename RecordOf<decltype(tag)::value>::type;
        if (!rowMatches<Record>(m_plans, row))
            return notMade(Status::gone, kRowChangedMessage);
        // Described before the erase, after which the index would name the following row or none.
        const std::u16string before = describeRecord(m_plans.listOf<Record>()[row.index]);
        m_plans.erase(kind, row.index);
        return Made {{}, kind == PlanKind::holiday ? u"删除节假日" : u"删除计划", AuditLog::change(before, u"（无）")};
    });
}

// The disabled mark is part of the description, so a switch of state changes the row's signature.
// A caller that repeats the call with its old RowRef is told that the row changed.
EditOutcome ScheduleEditing::setDisabled(PlanKind kind, const RowRef& row, bool disabled, std::u16string_view actor)
{
    return edit(kind, actor, [&](auto tag) {
        using Record = typename RecordOf<decltype(tag)::value>::type;
        if (!rowMatches<Record>(m_plans, row))
            return notMade(Status::gone, kRowChangedMessage);
        const std::u16string before = describeRecord(m_plans.listOf<Record>()[row.index]);
        m_plans.setDisabled(kind, row.index, disabled);
        return Made {{}, disabled ? u"禁用" : u"启用",
                     AuditLog::change(before, describeRecord(m_plans.listOf<Record>()[row.index]))};
    });
}

// The signature covers the whole calendar, so any difference it reflects turns the form away, even
// one in a part the user did not edit.
EditOutcome ScheduleEditing::editCalendar(const CalendarForm& form, std::u16string_view signature,
                                          std::u16string_view actor)
{
    if (!m_days)
        return EditOutcome::of(Status::invalid);
    const KindEditLock editing(m_plans.planFolder(), KindEditLock::kCalendar);
    if (editing.heldElsewhere())
        return EditOutcome::of(Status::busy, kCalendarEditedInWindowMessage);
    // A reference to the live calendar: everything that compares old with new has to run before
    // replace() below.
    const SchoolCalendar& current = m_days->calendar();
    if (calendarSignature(current) != signature)
        return EditOutcome::of(Status::gone, kCalendarChangedMessage);
    std::variant<SchoolCalendar, EditRefusal> checked = calendarOfForm(form, current);
    if (const auto* refusal = std::get_if<EditRefusal>(&checked))
        return refusedBy(*refusal);
    SchoolCalendar& calendar = std::get<SchoolCalendar>(checked);
    if (const int error = saveSchoolCalendar(m_plans.planFolder(), calendar); error != 0)
        return EditOutcome::of(Status::failed, u"写文件失败：\n" + fromPath(m_plans.planFolder() / kSchoolCalendarFileName)
                                                   + u"\n\n" + fromUtf8(std::strerror(error)));
    // The file's lines that went and came, as the audit log's before and after.
    const auto linesOf = [](const SchoolCalendar& c) {
        // Splits at line feeds. "a\nb" gives "a" up to position 1, then "b" up to the end at 3,
        // where the missing line feed is replaced by the text's size. A closing line feed adds no
        // empty line.
        std::vector<std::u16string> lines;
        const std::u16string text = fromUtf8(formatSchoolCalendar(c));
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = std::min(text.find(u'\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    };
    const std::vector<std::u16string> before = linesOf(current), after = linesOf(calendar);
    // Lines are compared whole and by presence alone: an altered line shows up in both texts, a
    // line that only moved in neither.
    std::u16string gone, came;
    for (const std::u16string& line : before)
        if (std::ranges::find(after, line) == after.end())
            gone += (gone.empty() ? u"" : u"；") + line;
    for (const std::u16string& line : after)
        if (std::ranges::find(before, line) == before.end())
            came += (came.empty() ? u"" : u"；") + line;
    m_days->replace(std::move(calendar));
    m_audit.record(actor, u"修改校历", AuditLog::change(gone.empty() ? u"（无）" : gone, came.empty() ? u"（无）" : came));
    return EditOutcome::of(Status::done);
}

// Saves in two steps, holidays first and then the calendar, each with its own audit entry. A
// failed holiday save ends the import before the calendar is touched; a failed calendar save does
// not take the holidays back.
EditOutcome ScheduleEditing::importCalendar(const std::vector<HolidayRange>& holidays,
                                            const std::map<CalendarDate, MakeupWorkday>& makeupWorkdays,
                                            std::u16string_view actor)
{
    if (!makeupWorkdays.empty() && !m_days)
        return EditOutcome::of(Status::invalid);
    // Both locks first, so that nothing is saved when the window holds either.
    const KindEditLock holidayLock(m_plans.planFolder(), PlanKind::holiday);
    if (!holidays.empty() && holidayLock.heldElsewhere())
        return EditOutcome::of(Status::busy, kEditedInWindowMessage);
    const KindEditLock calendarLock(m_plans.planFolder(), KindEditLock::kCalendar);
    if (!makeupWorkdays.empty() && calendarLock.heldElsewhere())
        return EditOutcome::of(Status::busy, kCalendarEditedInWindowMessage);
    if (!holidays.empty()) {
        if (m_follow)
            m_follow(PlanKind::holiday);
        // Kept for the rollback, so that a failed save leaves none of the imported ranges in
        // memory.
        std::vector<HolidayRange> before = m_plans.holiday();
        std::u16string detail;
        for (const HolidayRange& holiday : holidays) {
            m_plans.append(holiday);
            detail += (detail.empty() ? u"" : u"；") + describeRecord(holiday);
        }
        const SaveResult saved = m_plans.save(PlanKind::holiday);
        if (!saved.ok) {
            m_plans.replaceList(std::move(before));
            if (!saved.changedOnDisk)
                return EditOutcome::of(Status::failed, saved.message);
            const bool followed = m_follow && m_follow(PlanKind::holiday);
            return EditOutcome::of(Status::changedElsewhere,
                                   followed ? kListChangedElsewhereMessage : kFilesBeingChangedMessage);
        }
        m_audit.record(actor, u"导入节假日", std::u16string(kindTitle(PlanKind::holiday)) + u"：" + detail);
    }
    // Has to return before the calendar is read: with no makeup workdays, m_days is allowed to be
    // null here.
    if (makeupWorkdays.empty())
        return EditOutcome::of(Status::done);
    SchoolCalendar calendar = m_days->calendar();
    std::u16string detail;
    for (const auto& [date, workday] : makeupWorkdays) {
        // A makeup workday already entered for the same date is overwritten.
        calendar.makeupWorkdays[date] = workday;
        // A nameless day ringing as weekday 1 ends in "调休上班（按周一）". The modulo keeps the index
        // inside the table, so 7 reads as Sunday.
        detail += (detail.empty() ? u"" : u"；") + dayText(date) + u" " + (workday.name.empty() ? u"调休上班" : workday.name)
            + u"（按" + std::u16string(kWeekdayNames[workday.ringsAsWeekday % 7]) + u"）";
    }
    if (const int error = saveSchoolCalendar(m_plans.planFolder(), calendar); error != 0) {
        // The holidays above are saved: the front end says so beside the failure.
        const std::u16string saved = holidays.empty() ? u"" : std::u16string(kHolidaysImportedCalendarNotMessage) + u"\n\n";
        return EditOutcome::of(Status::failed, saved + u"写文件失败：\n" + fromPath(m_plans.planFolder() / kSchoolCalendarFileName)
                                                   + u"\n\n" + fromUtf8(std::strerror(error)));
    }
    m_days->replace(std::move(calendar));
    m_audit.record(actor, u"导入调休上班", detail);
    return EditOutcome::of(Status::done);
}

// Replaces the list of every kind with the backup's. Each kind is saved separately and a failure
// does not stop the rest, so the result can be failed although some lists were restored; the audit
// entry names just those.
EditOutcome ScheduleEditing::restore(const PlanStore& backup, std::u16string_view actor)
{
    // Holds the locks until the function returns. They are all taken before the first list
    // changes, so a busy kind means nothing was restored.
    std::vector<std::unique_ptr<KindEditLock>> locks;
    for (PlanKind kind : kAllPlanKinds) {
        locks.push_back(std::make_unique<KindEditLock>(m_plans.planFolder(), kind));
        if (locks.back()->heldElsewhere())
            return EditOutcome::of(Status::busy, kEditedInWindowMessage);
    }
    std::u16string failures;
    std::u16string detail;
    for (PlanKind kind : kAllPlanKinds) {
        if (m_follow)
            m_follow(kind);
        // Counted after the hook has run, so that the audit entry compares the backup with the
        // list it really replaced.
        const std::size_t before = m_plans.size(kind);
        visitKind(kind, [&](auto tag) { m_plans.replaceList(backup.list<decltype(tag)::value>()); });
        const SaveResult saved = m_plans.save(kind);
        if (!saved.ok) {
            // The list stays what its files hold.
            if (m_follow)
                m_follow(kind);
            failures += (failures.empty() ? u"" : u"\n\n") + saved.message;
            continue;
        }
        detail += (detail.empty() ? u"" : u"；") + std::u16string(kindTitle(kind)) + u" "
            + AuditLog::change(decimal(std::int64_t(before)), decimal(std::int64_t(m_plans.size(kind))));
    }
    // Stays empty when no kind could be saved, and then no entry is written.
    if (!detail.empty())
        m_audit.record(actor, u"恢复备份", detail);
    return failures.empty() ? EditOutcome::of(Status::done) : EditOutcome::of(Status::failed, failures);
}

// The new order is saved and audited like any other edit. Rows may move to other indexes, so a
// RowRef read before the sort can stop matching.
EditOutcome ScheduleEditing::sortByName(PlanKind kind, std::u16string_view actor)
{
    return edit(kind, actor, [&](auto) {
        m_plans.sortByName(kind);
        return Made {{}, u"按名称排序", decimal(std::int64_t(m_plans.size(kind))) + u" 项"};
    });
}

} // namespace sonavell
