// Edits of the lists by a front end other than the window: the dialogs' rules, the save over
// the files as read, the refusal while the window edits the kind, rows that changed meanwhile,
// failed saves that change nothing, and the audit line of every change.

#include "editing/ScheduleEditing.h"

#include "editing/KindEditLock.h"
#include "schedule/SchoolCalendarFile.h"

#include "FakeClock.h"
#include "PlanFixtures.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using Status = EditOutcome::Status;

// Stands in for the look at the file system that PlanEditor makes, so no sound file has to exist.
// The comparison is exact: one path is a file, every other text is nothing, and no path at all is
// a folder.
PathKind onlyBell(std::u16string_view path)
{
    return path == u"/music/bell.mp3" ? PathKind::file : PathKind::nothing;
}

// One form serves every kind, since each kind reads only its own parts: a one-time plan takes
// fireAt (03-05 09:30), the others take the hour and minute texts (08:05), and the weekday flags
// and the day text matter to the weekly and monthly plans. Changing a value here changes the audit
// texts expected below.
PlanForm bellForm(std::u16string name = u"上课")
{
    // As a dialog opens: a date range, not yet limiting, of today.
    PlanForm form = PlanEditor::newForm<EverydayPlan>(test::at(2024, 3, 4, 8, 0));
    form.name = std::move(name);
    form.filePath = u"/music/bell.mp3";
    form.secondsText = u"30";
    form.hourText = u"8";
    form.minuteText = u"5";
    form.dayText = u"15";
    // Index 0 is Sunday, so the flags at 1 to 5 give the "周1,2,3,4,5" of the audit line.
    form.weekdays = {false, true, true, true, true, true, false};
    form.fireAt = test::at(2024, 3, 5, 9, 30);
    return form;
}

// Every write answers with the error number of a full disk and touches nothing. The rest is
// inherited, so a store using this writer can still load what the files hold.
class FailingWriter final : public PosixFileWriter {
public:
    int writeFile(const fs::path&, std::span<const std::byte>) override { return ENOSPC; }
};

// The members are built in the order they are declared, and the later ones are handed the earlier
// ones: the store needs the folder and the clock, and the editing needs the store and the log.
// Keep that order when adding a member. The temporary home comes first, so it is destroyed last.
struct Editing : ::testing::Test {
    test::TempHome home;
    fs::path folder = home.root() / "plans";
    test::FakeClock clock;
    PlanStore plans {folder, clock};
    AuditLog audit {home.root() / "auditLog.txt", clock};
    ScheduleEditing editing {plans, audit, clock, PlanEditor(onlyBell)};

    void SetUp() override { fs::create_directories(folder); }

    // What a second program reads from the files.
    std::size_t onDisk(PlanKind kind)
    {
        // A fresh store knows only what it loads from the folder, so its count shows what was
        // saved and not what the shared store holds in memory.
        PlanStore reader(folder, clock);
        reader.load(kind);
        return reader.size(kind);
    }
    // The newest entry comes first, so front() is the line of the latest change. On an empty log
    // front() has nothing to return, which is why the tests first assert that the edit was done.
    std::vector<AuditEntry> auditLines() { return audit.newestFirst(0, 100); }
    // Takes the position together with a signature of the row's present content, as a front end
    // would when it shows the row. Any change to the row makes the reference stale, so it has to
    // be taken again after each edit.
    template <class Record> RowRef rowOf(std::size_t index)
    {
        return {index, rowSignature(plans.listOf<Record>()[index])};
    }
};

TEST_F(Editing, AddsEveryKindSavesItAndAuditsIt)
{
    struct Case {
        PlanKind kind;
        std::u16string detail;
    };
    const Case cases[] = {
        {PlanKind::once, u"一次：上课 ◆ 2024-03-05 09:30 ◆ /music/bell.mp3 ◆ 30 秒"},
        {PlanKind::everyday, u"每天：上课 ◆ 08:05 ◆ /music/bell.mp3 ◆ 30 秒"},
        {PlanKind::everyweek, u"每周：上课 ◆ 周1,2,3,4,5 08:05 ◆ /music/bell.mp3 ◆ 30 秒"},
        {PlanKind::everymonth, u"每月：上课 ◆ 15 日 08:05 ◆ /music/bell.mp3 ◆ 30 秒"},
    };
    // The kinds are saved apart from one another, so each starts empty and holds exactly one row
    // after its own add, in memory and on disk.
    for (const Case& c : cases) {
        const EditOutcome outcome = editing.add(c.kind, bellForm(), u"admin@127.0.0.1");
        ASSERT_TRUE(outcome.done()) << int(c.kind);
        EXPECT_EQ(plans.size(c.kind), 1u);
        EXPECT_EQ(onDisk(c.kind), 1u);
        const AuditEntry line = auditLines().front();
        EXPECT_EQ(line.actor, u"admin@127.0.0.1");
        EXPECT_EQ(line.action, u"添加计划");
        EXPECT_EQ(line.detail, c.detail);
    }
    // A holiday has its own form and entry point, and its audit line writes the days with slashes
    // where the one-time plan's has dashes.
    HolidayForm holiday {u"春节", test::at(2024, 2, 10), test::at(2024, 2, 17)};
    ASSERT_TRUE(editing.addHoliday(holiday, u"admin").done());
    EXPECT_EQ(auditLines().front().detail, u"节假日：春节 ◆ 2024/02/10 ~ 2024/02/17");
    EXPECT_EQ(onDisk(PlanKind::holiday), 1u);
}

TEST_F(Editing, RefusesWhatTheDialogsRefuseAndKeepsTheirCorrections)
{
    struct Case {
        PlanKind kind;
        PlanForm form;
        std::u16string_view message;
    };
    PlanForm noName = bellForm(u"   ");
    noName.name.clear();
    PlanForm noWeekday = bellForm();
    noWeekday.weekdays = {};
    // Any path but the bell's is nothing to onlyBell, so this form fails on its content and not on
    // its name or time.
    PlanForm missing = bellForm();
    missing.filePath = u"/music/../../etc/passwd\u0000.mp3";
    PlanForm folderNotThere = bellForm();
    // With the folder box checked the folder path is what counts: it names a file, not a folder,
    // so the form is refused although filePath is still the good bell.
    folderNotThere.folderChecked = true;
    folderNotThere.folderPath = u"/music/bell.mp3";
    const Case cases[] = {
        {PlanKind::everyday, noName, kNameEmptyMessage},
        {PlanKind::everyweek, noWeekday, kNoWeekdayMessage},
        {PlanKind::everyday, missing, kContentMissingMessage},
        {PlanKind::everymonth, folderNotThere, kContentMissingMessage},
    };
    for (const Case& c : cases) {
        const EditOutcome outcome = editing.add(c.kind, c.form, u"admin");
        EXPECT_EQ(outcome.status, Status::refused);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(plans.size(c.kind), 0u);
    }
    // A refusal leaves no trace: no audit line, and not even a file for the kind.
    EXPECT_TRUE(auditLines().empty());
    EXPECT_FALSE(fs::exists(folder / "everyday_c"));

    // Times out of range are corrected, not refused: hour 99 becomes 23 and minute -1 becomes 0.
    // The plan is saved, and the outcome lists the two corrections.
    PlanForm outOfRange = bellForm();
    outOfRange.hourText = u"99";
    outOfRange.minuteText = u"-1";
    const EditOutcome corrected = editing.add(PlanKind::everyday, outOfRange, u"admin");
    ASSERT_TRUE(corrected.done());
    ASSERT_EQ(corrected.corrections.size(), 2u);
    EXPECT_EQ(plans.everyday()[0].hour, 23);
    EXPECT_EQ(plans.everyday()[0].minute, 0);
    EXPECT_EQ(editing.addHoliday({u"反了", test::at(2024, 2, 17), test::at(2024, 2, 10)}, u"admin").message,
              kEndBeforeStartMessage);
}

TEST_F(Editing, ModifiesDisablesRemovesAndSortsRowsAsShown)
{
    // Rows are appended in the order they are added, so 乙 is row 0 until the sort.
    ASSERT_TRUE(editing.add(PlanKind::everyday, bellForm(u"乙"), u"admin").done());
    ASSERT_TRUE(editing.add(PlanKind::everyday, bellForm(u"甲"), u"admin").done());

    // Kept on purpose past the next edit: disabling the row changes its signature, so the later
    // removal with this reference answers gone.
    const RowRef first = rowOf<EverydayPlan>(0);
    ASSERT_TRUE(editing.setDisabled(PlanKind::everyday, first, true, u"admin").done());
    EXPECT_TRUE(plans.everyday()[0].disabled);
    // A change is audited as the row before, an arrow and the row after, with the disabled mark
    // only on the side where it holds.
    EXPECT_EQ(auditLines().front().detail,
              u"每天：乙 ◆ 08:05 ◆ /music/bell.mp3 ◆ 30 秒 → 乙 ◆ 08:05 ◆ /music/bell.mp3 ◆ 30 秒 ◆ 已禁用");
    // The row shown before it was disabled is not the row now.
    EXPECT_EQ(editing.remove(PlanKind::everyday, first, u"admin").status, Status::gone);

    PlanForm later = bellForm(u"乙");
    later.hourText = u"9";
    // The reference is taken anew because the row was disabled since. The new form changes only
    // the hour, so 08:05 becomes 09:05.
    const EditOutcome modified = editing.modify(PlanKind::everyday, rowOf<EverydayPlan>(0), later, u"admin");
    ASSERT_TRUE(modified.done());
    EXPECT_EQ(plans.everyday()[0].hour, 9);
    EXPECT_TRUE(plans.everyday()[0].disabled) << "the enabled state stays";
    EXPECT_EQ(auditLines().front().action, u"修改计划");
    EXPECT_NE(auditLines().front().detail.find(u"08:05"), std::u16string::npos);
    EXPECT_NE(auditLines().front().detail.find(u"→ 乙 ◆ 09:05"), std::u16string::npos);

    EXPECT_EQ(editing.modify(PlanKind::once, {0, u""}, later, u"admin").status, Status::invalid);
    // The signature belongs to a real row, but index 7 lies past the two rows there are. Both
    // parts of a reference have to fit.
    EXPECT_EQ(editing.modify(PlanKind::everyday, {7, rowSignature(plans.everyday()[0])}, later, u"admin").status,
              Status::gone);

    ASSERT_TRUE(editing.sortByName(PlanKind::everyday, u"admin").done());
    // Sorting may move the rows, so the signature is read after it. Two rows less one leaves the
    // single row expected on disk.
    ASSERT_TRUE(editing.remove(PlanKind::everyday, rowOf<EverydayPlan>(1), u"admin").done());
    ASSERT_EQ(onDisk(PlanKind::everyday), 1u);
    EXPECT_EQ(auditLines().front().action, u"删除计划");
}

TEST_F(Editing, AModifiedPlanKeepsItsDayTypes)
{
    SchoolDays days;
    // The fixture's own editing has no school calendar. This one is given the days and shares the
    // same store and audit log.
    ScheduleEditing withCalendar(plans, audit, clock, PlanEditor(onlyBell), &days);
    ASSERT_TRUE(withCalendar.add(PlanKind::everyday, bellForm(u"考试铃"), u"admin").done());
    SchoolCalendar calendar;
    calendar.dayTypes = {u"正常日", u"考试日"};
    calendar.planDayTypes[planKey(PlanKind::everyday, plans.everyday()[0])] = {u"考试日"};
    // The file and the days in memory are given the same calendar, so the modification starts from
    // two that agree.
    ASSERT_EQ(saveSchoolCalendar(folder, calendar), 0);
    days.replace(calendar);

    PlanForm later = bellForm(u"考试铃");
    later.hourText = u"9";
    ASSERT_TRUE(withCalendar.modify(PlanKind::everyday, rowOf<EverydayPlan>(0), later, u"admin").done());
    const std::string newKey = planKey(PlanKind::everyday, plans.everyday()[0]);
    // A plan without day types gives a null pointer, so this has to stop the test before the next
    // line dereferences it.
    ASSERT_NE(days.dayTypesOf(plans.everyday()[0]), nullptr);
    EXPECT_EQ(*days.dayTypesOf(plans.everyday()[0]), std::set<std::u16string> {u"考试日"});
    const SchoolCalendarLoad onDisk = loadSchoolCalendar(folder);
    // One entry, under the plan's present key: the modification leaves no second entry behind for
    // the plan as it was.
    EXPECT_EQ(onDisk.calendar.planDayTypes.size(), 1u);
    EXPECT_TRUE(onDisk.calendar.planDayTypes.contains(newKey));

    // A calendar that cannot be written: the plan is saved, and the front end is told.
    fs::remove(folder / kSchoolCalendarFileName);
    // A directory under the calendar's file name makes the write fail. The real file has to go
    // first, because a directory cannot be created over it.
    fs::create_directory(folder / kSchoolCalendarFileName);
    later.hourText = u"10";
    const EditOutcome outcome = withCalendar.modify(PlanKind::everyday, rowOf<EverydayPlan>(0), later, u"admin");
    EXPECT_TRUE(outcome.done());
    EXPECT_EQ(outcome.warning, kDayTypesNotKeptMessage);
    EXPECT_EQ(plans.everyday()[0].hour, 10);
}

TEST_F(Editing, TheSchoolCalendarFromItsForm)
{
    SchoolDays days;
    ScheduleEditing withCalendar(plans, audit, clock, PlanEditor(onlyBell), &days);
    SchoolCalendar start;
    start.dayTypes = {u"正常日", u"考试日"};
    // The hex escape ends before 考 because that is no hex digit; a name beginning with a digit or
    // a letter from a to f would be swallowed into it. The store holds no such plan, yet the entry
    // counts as a use of 考试日 further down.
    start.planDayTypes["everyday\x1f考试铃"] = {u"考试日"};
    days.replace(start);

    CalendarForm form = calendarFormOf(start);
    EXPECT_EQ(form.dayTypes, u"正常日\n考试日\n");
    // The spaces around the name are trimmed and the blank line is skipped, so the saved list has
    // three types.
    form.dayTypes += u"  半天  \n\n";
    form.weekdayTypes[1] = u"正常日";
    form.overrides = u"2024-06-07 考试日\n";
    // The form counts weekdays from 1 for Monday to 7 for Sunday, while the calendar keeps Sunday
    // as 0. The map is ordered by date, so 2024-02-04 is its first entry although it is typed
    // second.
    form.makeupDays = u"2024-05-11 1 劳动节调休\n2024-02-04 7\n";
    // The signature says which calendar the form was opened on. It must match the one in use, or
    // the edit is answered with gone.
    ASSERT_TRUE(withCalendar.editCalendar(form, calendarSignature(start), u"admin").done());
    const SchoolCalendar& saved = loadSchoolCalendar(folder).calendar;
    EXPECT_EQ(saved, days.calendar());
    EXPECT_EQ(saved.dayTypes, (std::vector<std::u16string> {u"正常日", u"考试日", u"半天"}));
    EXPECT_EQ(saved.weekdayTypes[1], u"正常日");
    EXPECT_EQ(saved.makeupWorkdays.begin()->second.ringsAsWeekday, 0u) << "7 is Sunday";
    EXPECT_EQ(saved.planDayTypes, start.planDayTypes) << "the plans' day types stay";
    EXPECT_EQ(auditLines().front().action, u"修改校历");
    EXPECT_NE(auditLines().front().detail.find(u"daytype 半天"), std::u16string::npos);

    struct Case {
        // A pointer to a member lets each case spoil one part of an otherwise valid form, so the
        // message can only come from that part.
        std::u16string CalendarForm::*part;
        std::u16string text;
        std::u16string_view message;
    };
    const Case cases[] = {
        {&CalendarForm::dayTypes, u"正常日\n正常日\n考试日", u"日类型“正常日”重复了"},
        {&CalendarForm::overrides, u"2024-02-30 考试日", u"单日设定第 1 行：日期应写成 2024-05-06 这样"},
        {&CalendarForm::overrides, u"2024-06-07 考试日\n2024-06-08 运动会", u"单日设定第 2 行：“运动会”不是上面列出的日类型"},
        {&CalendarForm::makeupDays, u"2024-05-11 8 调休", u"调休上班第 1 行：按周几上课应写成 1 到 7（周一到周日）"},
        {&CalendarForm::makeupDays, u"11.05.2024 1", u"调休上班第 1 行：日期应写成 2024-05-11 这样"},
    };
    const SchoolCalendar before = days.calendar();
    // Refused edits change nothing, so the signature of the same calendar stays valid through
    // every round.
    for (const Case& c : cases) {
        CalendarForm bad = calendarFormOf(before);
        bad.*c.part = c.text;
        const EditOutcome outcome = withCalendar.editCalendar(bad, calendarSignature(before), u"admin");
        EXPECT_EQ(outcome.status, Status::refused);
        EXPECT_EQ(outcome.message, c.message);
    }
    // A type a plan rings by stays.
    CalendarForm dropped = calendarFormOf(before);
    dropped.dayTypes = u"正常日\n半天";
    // The override of 2024-06-07 also names 考试日 and would be refused first as an unknown type.
    // With it gone, only the plan's use of the type is left to object.
    dropped.overrides.clear();
    EXPECT_EQ(withCalendar.editCalendar(dropped, calendarSignature(before), u"admin").message,
              u"日类型“考试日”还有计划或轮换在用，不能删除");
    EXPECT_EQ(days.calendar(), before);
    EXPECT_EQ(loadSchoolCalendar(folder).calendar, before);

    // A form of the calendar before this edit, or while the window edits it.
    EXPECT_EQ(withCalendar.editCalendar(form, calendarSignature(start), u"admin").status, Status::gone);
    // Held until the test ends. The edit below carries the current signature, so busy can only
    // come from this lock.
    const KindEditLock window(folder, KindEditLock::kCalendar);
    EXPECT_EQ(withCalendar.editCalendar(form, calendarSignature(before), u"admin").status, Status::busy);
}

TEST_F(Editing, AnImportAddsHolidaysAndMakeupWorkdaysOnlyWhenBothAreFree)
{
    SchoolDays days;
    ScheduleEditing withCalendar(plans, audit, clock, PlanEditor(onlyBell), &days);
    const std::vector<HolidayRange> holidays = test::sampleList<HolidayRange>(u"春节", 2);
    const CalendarDate sunday = std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(2025), std::chrono::January, std::chrono::day(26)));
    // The Sunday 2025-01-26 is worked as a Monday, weekday 1, which the audit line later gives as
    // 按周一.
    const std::map<CalendarDate, MakeupWorkday> makeups {{sunday, {1, u"春节(班)"}}};

    // Either lock held by the window: nothing at all is saved.
    for (const std::string_view held : {KindEditLock::nameOf(PlanKind::holiday), KindEditLock::kCalendar}) {
        // The lock is released at the end of each round, so only one of the two is held at a time.
        // Each alone has to stop both halves of the import.
        const KindEditLock window(folder, held);
        EXPECT_EQ(withCalendar.importCalendar(holidays, makeups, u"admin").status, Status::busy);
        EXPECT_EQ(onDisk(PlanKind::holiday), 0u);
        EXPECT_TRUE(days.calendar().makeupWorkdays.empty());
    }
    // The calendar's file cannot be written: the holidays are saved, and the answer says both.
    fs::create_directories(folder / kSchoolCalendarFileName / "x");
    // The holidays are already on disk when the calendar's write fails, and they are not taken
    // back. Only the start of the message is compared, so the text after it is free to vary.
    const EditOutcome halfDone = withCalendar.importCalendar(holidays, makeups, u"admin");
    EXPECT_EQ(halfDone.status, Status::failed);
    EXPECT_TRUE(halfDone.message.starts_with(kHolidaysImportedCalendarNotMessage));
    EXPECT_EQ(onDisk(PlanKind::holiday), 2u);
    EXPECT_TRUE(days.calendar().makeupWorkdays.empty());
    fs::remove_all(folder / kSchoolCalendarFileName);

    // With the obstacle removed, the make-up days are sent again alone; an empty holiday list is
    // no error and leaves the two saved ones in place.
    ASSERT_TRUE(withCalendar.importCalendar({}, makeups, u"admin").done());
    EXPECT_EQ(loadSchoolCalendar(folder).calendar.makeupWorkdays, makeups);
    EXPECT_EQ(days.calendar().makeupWorkdays, makeups);
    // The make-up days were recorded after the holidays, so they come first in this list.
    const std::vector<AuditEntry> lines = auditLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].action, u"导入调休上班");
    EXPECT_EQ(lines[0].detail, u"2025-01-26 春节(班)（按周一）");
    EXPECT_EQ(lines[1].action, u"导入节假日");
    // Make-up workdays without a calendar in use are no request a page makes.
    EXPECT_EQ(editing.importCalendar({}, makeups, u"admin").status, Status::invalid);
}

TEST_F(Editing, ARestoreReplacesEveryListUnlessTheWindowEditsOne)
{
    ASSERT_TRUE(editing.add(PlanKind::everyday, bellForm(u"旧"), u"admin").done());
    // This store is filled in memory and never saved here; a restore takes its lists from the
    // store object, not from files of its folder.
    PlanStore backup(home.root() / "backup", clock);
    backup.replaceList(test::sampleList<EveryweekPlan>(u"早操", 3));
    backup.replaceList(test::sampleList<HolidayRange>(u"国庆", 1));
    {
        // The backup has no monthly plans, yet the lock on that one kind refuses the whole
        // restore, and the daily plan stays on disk.
        const KindEditLock window(folder, PlanKind::everymonth);
        EXPECT_EQ(editing.restore(backup, u"admin").status, Status::busy);
        EXPECT_EQ(onDisk(PlanKind::everyday), 1u);
    }
    ASSERT_TRUE(editing.restore(backup, u"admin").done());
    // A list that is empty in the backup empties the present one too: restoring replaces and does
    // not merge, hence the 1 → 0 in the audit line.
    EXPECT_EQ(onDisk(PlanKind::everyday), 0u);
    EXPECT_EQ(onDisk(PlanKind::everyweek), 3u);
    EXPECT_EQ(onDisk(PlanKind::holiday), 1u);
    EXPECT_EQ(auditLines().front().action, u"恢复备份");
    EXPECT_NE(auditLines().front().detail.find(u"每天 1 → 0"), std::u16string::npos);
}

TEST_F(Editing, IsRefusedWhileTheWindowEditsTheKind)
{
    {
        const KindEditLock window(folder, PlanKind::everyday);
        // Without this a lock that was never obtained would make the refusals below meaningless.
        ASSERT_TRUE(window.held());
        const EditOutcome outcome = editing.add(PlanKind::everyday, bellForm(), u"admin");
        EXPECT_EQ(outcome.status, Status::busy);
        EXPECT_EQ(outcome.message, kEditedInWindowMessage);
        EXPECT_EQ(plans.size(PlanKind::everyday), 0u);
        // Another kind is free.
        EXPECT_TRUE(editing.add(PlanKind::everyweek, bellForm(), u"admin").done());
        // And a second front end cannot take the lock the window holds either.
        EXPECT_TRUE(KindEditLock(folder, PlanKind::everyday).heldElsewhere());
    }
    // The block's end released the lock, so the same form that was refused is now accepted.
    EXPECT_TRUE(editing.add(PlanKind::everyday, bellForm(), u"admin").done());
}

TEST_F(Editing, ASaveThatFailsChangesNothing)
{
    ASSERT_TRUE(editing.add(PlanKind::everyday, bellForm(u"早"), u"admin").done());
    // Counted after the first add, so that the last line can show that neither failed save was
    // audited.
    const std::size_t auditBefore = auditLines().size();

    // Another program saved the kind since this store read it.
    {
        // This store reads the one row, appends a copy and saves. The files now hold two rows
        // while the shared store still has one.
        PlanStore other(folder, clock);
        other.load(PlanKind::everyday);
        other.append(plans.everyday()[0]);
        ASSERT_TRUE(other.save(PlanKind::everyday).ok);
    }
    int follows = 0;
    // The first call answers false and leaves the list stale, so the add goes on and its save
    // meets files that have changed. From the second call on, the comma expression puts the two
    // rows of the files into the list and then answers true for the daily plans. The new vector is
    // complete before the old list is replaced, so copying its first row is sound.
    editing.setFileFollower([&](PlanKind kind) {
        ++follows;
        return follows > 1 && (plans.replaceList(std::vector<EverydayPlan>(2, plans.everyday()[0])), kind == PlanKind::everyday);
    });
    const EditOutcome outcome = editing.add(PlanKind::everyday, bellForm(u"晚"), u"admin");
    EXPECT_EQ(outcome.status, Status::changedElsewhere);
    EXPECT_EQ(outcome.message, kListChangedElsewhereMessage);
    // Two rows, not three: the refused 晚 is in neither the list nor the files.
    EXPECT_EQ(plans.size(PlanKind::everyday), 2u) << "the list follows the files";
    EXPECT_EQ(onDisk(PlanKind::everyday), 2u);

    // A full disk.
    FailingWriter full;
    // Only writing fails here, so the load still brings in the two rows saved above.
    PlanStore failing(folder, clock, full);
    failing.load(PlanKind::everyday);
    ScheduleEditing onFullDisk(failing, audit, clock, PlanEditor(onlyBell));
    const EditOutcome failed = onFullDisk.add(PlanKind::everyday, bellForm(u"晚"), u"admin");
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_FALSE(failed.message.empty());
    // The add was taken back after the failed write; a third row left in memory would ring without
    // being in any file.
    EXPECT_EQ(failing.size(PlanKind::everyday), 2u) << "what plays stays what the files hold";
    EXPECT_EQ(auditLines().size(), auditBefore);
}

} // namespace
} // namespace sonavell
