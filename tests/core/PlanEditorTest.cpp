// The rules of the edit dialogs: the checks of an entry and their order, the corrections of
// its numbers and the list of them the dialog shows, the records built for an add and a modify, holidays, date ranges and drops.

#include "editing/PlanEditor.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace sonavell {
namespace {

using test::at;

// Milliseconds are appended without padding, so 9 gives ".9". Comparing text instead of the
// structures makes a failed check readable.
std::string text(const SystemTime& t)
{
    return toUtf8(formatTimestamp(t)) + "." + std::to_string(t.milliseconds);
}

// "/music" is a folder holding "bell.mp3"; nothing else exists.
PathKind musicFolder(std::u16string_view path)
{
    if (path == u"/music")
        return PathKind::folder;
    if (path == u"/music/bell.mp3")
        return PathKind::file;
    return PathKind::nothing;
}

// Shared by the tests, and answers path questions from the function above instead of the disk. The
// real lookup has its own test at the end.
const PlanEditor editor(musicFolder);
// The odd seconds and milliseconds let the tests see which parts of the current time a record
// keeps.
const SystemTime kNow = at(2024, 3, 4, 8, 0, 17, 250);

// What every plan needs to be accepted: a name and an existing file.
PlanForm validForm()
{
    PlanForm form;
    form.name = u"bell";
    form.filePath = u"/music/bell.mp3";
    // Sunday comes first, so this is Monday to Friday. The number edits stay empty and take their
    // defaults.
    form.weekdays = { false, true, true, true, true, true, false };
    return form;
}

// One change to a valid form and the answer it must get. The change is a plain function pointer,
// so the lambdas in the rows cannot capture anything.
struct Refusal {
    const char* what;
    void (*change)(PlanForm&);
    // Empty when the entry is accepted.
    std::u16string_view message;
    // Compared only when a message is expected.
    FormField field;
};

// Runs the rows through add for one kind of plan. A failed ASSERT leaves this function, skipping
// the remaining rows, but the calling test goes on.
template <class Plan>
void expectRefusals(std::initializer_list<Refusal> rows)
{
    for (const Refusal& row : rows) {
        // Each row starts from a fresh valid form, so changes do not add up and a refusal comes
        // from that row's change alone.
        PlanForm form = validForm();
        row.change(form);
        const EditResult<Plan> result = editor.add<Plan>(form, kNow);
        if (row.message.empty()) {
            EXPECT_TRUE(result.accepted()) << row.what << ": " << toUtf8(result.refusal.message);
            continue;
        }
        ASSERT_FALSE(result.accepted()) << row.what;
        EXPECT_EQ(result.refusal.message, row.message) << row.what;
        EXPECT_EQ(result.refusal.field, row.field) << row.what;
    }
}

// The rows with several faults fix the order of the checks: name first, then weekdays, then
// content. With all three wrong the name is reported; with a good name the missing day wins over
// the missing file. A name of one blank counts as a name.
TEST(PlanEditor, RefusesAnEntryWithTheFirstFailedCheck)
{
    expectRefusals<EveryweekPlan>({
        { "valid", [](PlanForm&) {}, {}, {} },
        { "blank name", [](PlanForm& f) { f.name = u" "; }, {}, {} },
        { "empty name", [](PlanForm& f) { f.name.clear(); }, kNameEmptyMessage, FormField::name },
        { "no day", [](PlanForm& f) { f.weekdays = {}; }, kNoWeekdayMessage, FormField::weekdays },
        { "only Sunday", [](PlanForm& f) { f.weekdays = { true }; }, {}, {} },
        { "everything wrong",
          [](PlanForm& f) {
              f.name.clear();
              f.weekdays = {};
              f.filePath = u"/gone.mp3";
          },
          kNameEmptyMessage, FormField::name },
        { "no day, no file",
          [](PlanForm& f) {
              f.weekdays = {};
              f.filePath.clear();
          },
          kNoWeekdayMessage, FormField::weekdays },
    });
    // Only weekly plans have days to choose.
    expectRefusals<EverydayPlan>({ { "no day", [](PlanForm& f) { f.weekdays = {}; }, {}, {} } });
}

// The two choices are not symmetrical: the file choice accepts whatever exists at the path, even a
// folder, while the folder choice insists on a folder. The fake lookup knows just two paths, so
// any other path is refused.
TEST(PlanEditor, ChecksTheContentOfTheCheckedChoice)
{
    expectRefusals<EverydayPlan>({
        { "missing file", [](PlanForm& f) { f.filePath = u"/music/gone.mp3"; }, kContentMissingMessage, FormField::content },
        { "empty file path", [](PlanForm& f) { f.filePath.clear(); }, kContentMissingMessage, FormField::content },
        // A file plan only needs something to be there.
        { "folder as file", [](PlanForm& f) { f.filePath = u"/music"; }, {}, {} },
        { "folder",
          [](PlanForm& f) {
              f.folderChecked = true;
              f.folderPath = u"/music";
          },
          {}, {} },
        { "file as folder",
          [](PlanForm& f) {
              f.folderChecked = true;
              f.folderPath = u"/music/bell.mp3";
          },
          kContentMissingMessage, FormField::content },
        { "missing folder",
          [](PlanForm& f) {
              f.folderChecked = true;
              f.folderPath = u"/gone";
          },
          kContentMissingMessage, FormField::content },
        // A drop may fill the other edit; only the checked one counts.
        { "other edit holds nothing", [](PlanForm& f) { f.folderPath = u"/gone"; }, {}, {} },
        { "other edit holds a folder",
          [](PlanForm& f) {
              // The unchecked folder edit is valid here, which must not rescue the missing file.
              f.filePath = u"/gone.mp3";
              f.folderPath = u"/music";
          },
          kContentMissingMessage, FormField::content },
        // The path is checked as it is stored, cut to the room of the edit.
        { "path past the room",
          [](PlanForm& f) { f.filePath = u"/music/bell.mp3" + std::u16string(300, u'x'); },
          kContentMissingMessage, FormField::content },
    });
}

// A bad number does not refuse the entry; a usable value is stored in its place. Hours stop at 23
// and minutes at 59, days run from 1 to 31, and seconds or plays that come to nothing become 120
// or 1.
TEST(PlanEditor, CorrectsNumbersSilently)
{
    // The same typed text goes into each number edit, and the columns give what every field makes
    // of it. For "24" the day, minute, seconds and plays stay 24, but the hour becomes 23.
    struct Row {
        const char16_t* typed;
        std::int32_t day, hour, minute, seconds, plays;
    };
    // 4294967295 and 99999999999 differ in the day alone: the first gives 1, the second 31, as an
    // empty edit does. A leading blank is accepted, while "-3" gives the same results as an empty
    // edit.
    const Row rows[] = {
        { u"", 31, 0, 0, 120, 1 },           { u"0", 31, 0, 0, 120, 1 },
        { u"24", 24, 23, 24, 24, 24 },        { u"75", 31, 23, 59, 75, 75 },
        { u" 7", 7, 7, 7, 7, 7 },             { u"-3", 31, 0, 0, 120, 1 },
        { u"4294967295", 1, 0, 0, 120, 1 },  { u"99999999999", 31, 0, 0, 120, 1 },
    };
    for (const Row& row : rows) {
        // Both limits are tried with the same text, since they have different defaults: 0 becomes
        // 120 seconds but 1 play.
        for (bool byCount : { false, true }) {
            PlanForm form = validForm();
            form.dayText = form.hourText = form.minuteText = row.typed;
            form.countChecked = byCount;
            // The edit of the other limit holds a valid number that must not count.
            (byCount ? form.countText : form.secondsText) = row.typed;
            (byCount ? form.secondsText : form.countText) = u"33";
            // Monthly plans are used because they store a day, an hour and a minute as well as the
            // limit.
            const EditResult<EverymonthPlan> result = editor.add<EverymonthPlan>(form, kNow);
            ASSERT_TRUE(result.accepted());
            const EverymonthPlan& plan = *result.record;
            const std::string what = toUtf8(row.typed) + (byCount ? " plays" : " seconds");
            EXPECT_EQ(plan.dayOfMonth, row.day) << what;
            EXPECT_EQ(plan.hour, row.hour) << what;
            EXPECT_EQ(plan.minute, row.minute) << what;
            EXPECT_EQ(plan.content.limitByCount, byCount ? 1 : 0) << what;
            EXPECT_EQ(plan.content.limitValue, byCount ? row.plays : row.seconds) << what;
        }
    }
}

// The corrections tell the user what was changed, so they hold the text as typed next to the
// stored number, in the order day, hour, minute, limit. The vectors are compared whole, which
// makes that order part of the rule.
TEST(PlanEditor, ListsEveryNumberItStoredOtherThanTyped)
{
    using C = NumberCorrection;
    struct Row {
        const char* what;
        std::u16string day, hour, minute, seconds;
        std::vector<NumberCorrection> expected;
    };
    // What counts is the number, not the spelling: " 7" and a tab before "07" both read as 7 and
    // are not listed, and neither is an empty or blank edit that takes its default. A trailing
    // blank does spoil a number, so "8 " is stored as hour 0 and listed. Text past 32 bits is
    // listed even where the stored 0 is a valid hour or minute.
    const Row rows[] = {
        { "out of range, in the dialog's order", u"32", u"25", u"61", u"0",
          { C { FormNumber::dayOfMonth, u"32", 31 }, C { FormNumber::hour, u"25", 23 },
            C { FormNumber::minute, u"61", 59 }, C { FormNumber::seconds, u"0", 120 } } },
        { "plain numbers, with leading blanks or zeros; empty edits take their defaults", u" 7", u"\t07", u"0", u"  ", {} },
        { "not numbers, or past 32 bits", u"x", u"8 ", u"-1", u"4294967295",
          { C { FormNumber::dayOfMonth, u"x", 31 }, C { FormNumber::hour, u"8 ", 0 },
            C { FormNumber::minute, u"-1", 0 }, C { FormNumber::seconds, u"4294967295", 120 } } },
        { "past 32 bits reading as an in-range 0", u"1", u"99999999999", u"4294967296", u"5",
          { C { FormNumber::hour, u"99999999999", 0 }, C { FormNumber::minute, u"4294967296", 0 } } },
    };
    for (const Row& row : rows) {
        PlanForm form = validForm();
        form.dayText = row.day;
        form.hourText = row.hour;
        form.minuteText = row.minute;
        form.secondsText = row.seconds;
        form.countText = u"junk"; // the unchecked limit does not count
        const EditResult<EverymonthPlan> added = editor.add<EverymonthPlan>(form, kNow);
        ASSERT_TRUE(added.accepted()) << row.what;
        EXPECT_EQ(added.corrections, row.expected) << row.what;
        // Modifying must list the same corrections as adding. The record passed in already holds
        // the corrected numbers, so the list has to come from comparing the typed text with the
        // result, not the old record with the new one.
        const EditResult<EverymonthPlan> modified = editor.modify(form, *added.record, *added.record);
        EXPECT_EQ(modified.corrections, row.expected) << row.what;
    }

    // Each kind lists only the numbers it stores: no day but for monthly plans, no time of day
    // for one-time plans (their minute is picked, not typed).
    PlanForm form = validForm();
    // 99 is out of range for the day, the hour and the minute, so a field that a kind wrongly took
    // into account would appear in its list.
    form.dayText = form.hourText = form.minuteText = u"99";
    form.countChecked = true;
    form.countText = u"0";
    EXPECT_EQ(editor.add<EveryweekPlan>(form, kNow).corrections,
              (std::vector<NumberCorrection> { C { FormNumber::hour, u"99", 23 }, C { FormNumber::minute, u"99", 59 },
                                               C { FormNumber::plays, u"0", 1 } }));
    // The hour and minute still read 99 in the form, yet the limit is the one number listed.
    EXPECT_EQ(editor.add<OncePlan>(form, kNow).corrections,
              (std::vector<NumberCorrection> { C { FormNumber::plays, u"0", 1 } }));
}

// Uses a value other than the default in nearly every field, so that a field left uncopied shows
// up. The file path from the valid form is still filled in, and the checked folder must win over
// it.
TEST(PlanEditor, AddBuildsANewEnabledPlanThatLastFiredAYearAgo)
{
    PlanForm form = validForm();
    // The stored name has room for 62 characters, so the 17 wide ones and the first 45 of the 53 x
    // remain. The cut counts characters, not UTF-8 bytes.
    form.name = std::u16string(17, u'铃') + std::u16string(53, u'x'); // 70 characters
    form.folderChecked = true;
    form.folderPath = u"/music";
    form.randomChecked = true;
    form.hourText = u"8";
    form.minuteText = u"5";
    form.countChecked = true;
    form.countText = u"3";
    // Sunday, Wednesday and Saturday, a pattern that would not survive a shift of the week by a
    // day.
    form.weekdays = { true, false, false, true, false, false, true };
    form.limitDateRange = true;
    // The range of an add dialog keeps the time of day of its opening.
    form.dateRange = { at(2024, 3, 4, 8, 0, 5, 9), at(2024, 4, 1, 8, 0, 5, 9) };

    const EditResult<EveryweekPlan> result = editor.add<EveryweekPlan>(form, kNow);
    ASSERT_TRUE(result.accepted());
    const EveryweekPlan& plan = *result.record;
    EXPECT_EQ(textOf(plan.name), form.name.substr(0, 62));
    EXPECT_EQ(plan.disabled, 0);
    EXPECT_EQ(plan.weekdays, (WeekdayFlags { 1, 0, 0, 1, 0, 0, 1 }));
    EXPECT_EQ(plan.hour, 8);
    EXPECT_EQ(plan.minute, 5);
    EXPECT_EQ(textOf(plan.content.contentPath), u"/music");
    EXPECT_EQ(plan.content.isFolder, 1);
    EXPECT_EQ(plan.content.limitByCount, 1);
    EXPECT_EQ(plan.content.limitValue, 3);
    EXPECT_EQ(plan.content.randomOrder, 1);
    EXPECT_EQ(plan.limitDateRange, 1);
    // The text includes the milliseconds, so this also shows that the 9 typed into the range is
    // kept and not cleared to midnight.
    EXPECT_EQ(text(plan.dateRange.start), text(form.dateRange.start));
    EXPECT_EQ(text(plan.dateRange.end), text(form.dateRange.end));
    // A year before the moment of acceptance, so that a plan due this minute fires at once.
    EXPECT_EQ(text(plan.lastFiredAt), text(at(2023, 3, 5, 8, 0, 17)));
    // An all-zero time stands for no next occurrence worked out yet; accepting the form does not
    // compute one.
    EXPECT_EQ(text(plan.nextFireAt), text(SystemTime {}));
}

// The random box can stay checked while the file choice is active. The flag is then stored as 0,
// since an order has no meaning for a single file.
TEST(PlanEditor, RandomOrderIsStoredOnlyForAFolder)
{
    struct Row {
        bool folder, random;
        std::int32_t stored;
    };
    for (const Row row : { Row { false, true, 0 }, Row { true, true, 1 }, Row { true, false, 0 } }) {
        PlanForm form = validForm();
        form.folderChecked = row.folder;
        // Filled in for the file row too, where it must be ignored in favour of the valid file
        // path.
        form.folderPath = u"/music";
        form.randomChecked = row.random;
        const EditResult<EverydayPlan> result = editor.add<EverydayPlan>(form, kNow);
        ASSERT_TRUE(result.accepted());
        EXPECT_EQ(result.record->content.isFolder, row.folder ? 1 : 0);
        EXPECT_EQ(result.record->content.randomOrder, row.stored) << row.folder << row.random;
    }
}

TEST(PlanEditor, AddsAOnePlanAtItsMinuteEvenInThePast)
{
    PlanForm form = validForm();
    // An hour before the current time, which is no reason to refuse. Seconds and milliseconds are
    // cut off, not rounded: 7:00:42.999 is stored as 7:00:00.
    form.fireAt = at(2024, 3, 4, 7, 0, 42, 999);
    const EditResult<OncePlan> result = editor.add<OncePlan>(form, kNow);
    ASSERT_TRUE(result.accepted());
    EXPECT_EQ(text(result.record->fireAt), text(at(2024, 3, 4, 7, 0)));
    EXPECT_EQ(result.record->disabled, 0);
}

// Modify takes two versions of the record: the one the dialog opened with and the one in the store
// at acceptance. The last firing comes from the first, moved back a minute, and the next
// occurrence from the second. The edited fields come from the form.
TEST(PlanEditor, ModifyKeepsStateAndNextOccurrenceAndMovesLastFiringBackAMinute)
{
    EverymonthPlan opened {};
    setText(opened.name, u"old name that is long");
    opened.disabled = 1;
    opened.dayOfMonth = 15;
    opened.hour = 9;
    opened.content.limitValue = 60;
    // Half a minute past midnight on 1 March, so that going back a minute has to cross the day and
    // the month, into 29 February of a leap year.
    opened.lastFiredAt = at(2024, 3, 1, 0, 0, 30);
    opened.nextFireAt = at(2024, 3, 15, 9, 0);
    // The scheduler fired it while the dialog was open.
    EverymonthPlan current = opened;
    current.lastFiredAt = at(2024, 3, 4, 8, 0);
    // Differs from the opened record's 15 March, so the check below can tell which of the two was
    // used.
    current.nextFireAt = at(2024, 3, 31, 9, 0);

    PlanForm form = validForm();
    form.name = u"new";
    form.dayText = u"31";
    form.hourText = u"9";
    form.secondsText = u"60";
    const EditResult<EverymonthPlan> result = editor.modify(form, opened, current);
    ASSERT_TRUE(result.accepted());
    const EverymonthPlan& stored = *result.record;
    EXPECT_EQ(textOf(stored.name), u"new");
    // The state is carried over from the record, whereas add starts a plan enabled.
    EXPECT_EQ(stored.disabled, 1);
    EXPECT_EQ(stored.dayOfMonth, 31);
    EXPECT_EQ(stored.hour, 9);
    // The minute edit was left empty, which stores 0.
    EXPECT_EQ(stored.minute, 0);
    EXPECT_EQ(textOf(stored.content.contentPath), u"/music/bell.mp3");
    // From the value read at opening, not the one the scheduler wrote meanwhile.
    EXPECT_EQ(text(stored.lastFiredAt), text(at(2024, 2, 29, 23, 59, 30)));
    EXPECT_EQ(text(stored.nextFireAt), text(current.nextFireAt));

    // Modify applies the same checks as add, so an emptied name is refused here too.
    form.name.clear();
    const EditResult<EverymonthPlan> refused = editor.modify(form, opened, current);
    EXPECT_FALSE(refused.accepted());
    EXPECT_EQ(refused.refusal.message, kNameEmptyMessage);
}

TEST(PlanEditor, AddDialogsOpenOnDefaultsThatAcceptAsTheyStand)
{
    const PlanForm once = PlanEditor::newForm<OncePlan>(kNow);
    // A one-time plan opens at 23:50 of the current day, with no seconds.
    EXPECT_EQ(text(once.fireAt), text(at(2024, 3, 4, 23, 50)));
    const PlanForm weekly = PlanEditor::newForm<EveryweekPlan>(kNow);
    EXPECT_EQ(weekly.weekdays, (std::array<bool, 7> { false, true, true, true, true, true, false }));
    // The range starts and ends at the moment of opening, time of day included. It has no effect
    // until its box is checked.
    EXPECT_EQ(text(weekly.dateRange.start), text(kNow));
    EXPECT_EQ(text(weekly.dateRange.end), text(kNow));
    EXPECT_FALSE(weekly.limitDateRange);

    PlanForm monthly = PlanEditor::newForm<EverymonthPlan>(kNow);
    EXPECT_FALSE(monthly.folderChecked || monthly.countChecked || monthly.randomChecked);
    EXPECT_TRUE(monthly.name.empty() && monthly.hourText.empty() && monthly.dayText.empty() && monthly.secondsText.empty());
    // A name and a file are what the defaults leave open; once both are given, the form is
    // accepted without a number being typed.
    monthly.name = u"bell";
    monthly.filePath = u"/music/bell.mp3";
    const EditResult<EverymonthPlan> result = editor.add<EverymonthPlan>(monthly, kNow);
    ASSERT_TRUE(result.accepted());
    // Empty edits give the last possible day, midnight and a limit of 120 seconds, the same as the
    // empty row of the correction test.
    EXPECT_EQ(result.record->dayOfMonth, 31);
    EXPECT_EQ(result.record->hour, 0);
    EXPECT_EQ(result.record->minute, 0);
    EXPECT_EQ(result.record->content.limitByCount, 0);
    EXPECT_EQ(result.record->content.limitValue, 120);
}

// Records are their file image for now: equal bytes, equal records.
template <class Record>
bool sameRecord(const Record& a, const Record& b)
{
    return a == b;
}

// Opening a record in the dialog and accepting it at once must lose nothing: formOf and modify
// have to be exact opposites for every field but the last firing. A field added to the record and
// forgotten in either of them would fail here once it is given a value.
TEST(PlanEditor, AModifyAcceptedUnchangedKeepsTheRecord)
{
    EveryweekPlan folderPlan {};
    setText(folderPlan.name, u"课间操");
    folderPlan.disabled = 1;
    folderPlan.weekdays = { 1, 0, 0, 1, 0, 0, 1 };
    folderPlan.hour = 7;
    folderPlan.minute = 30;
    setText(folderPlan.content.contentPath, u"/music");
    folderPlan.content.isFolder = 1;
    folderPlan.content.limitByCount = 1;
    folderPlan.content.limitValue = 3;
    folderPlan.content.randomOrder = 1;
    folderPlan.limitDateRange = 1;
    // Times of day that are not midnight, to show that the dialog hands the range of a plan back
    // uncut.
    folderPlan.dateRange = { at(2014, 1, 5, 10, 11), at(2014, 2, 10, 12, 13) };
    folderPlan.lastFiredAt = at(2024, 3, 4, 7, 30);
    folderPlan.nextFireAt = at(2024, 3, 6, 7, 30);

    // The opposite choice for folder, limit, order and range. Together the two records cover both
    // sides of each switch.
    EveryweekPlan filePlan = folderPlan;
    setText(filePlan.content.contentPath, u"/music/bell.mp3");
    filePlan.content.isFolder = 0;
    filePlan.content.limitByCount = 0;
    filePlan.content.limitValue = 600;
    filePlan.content.randomOrder = 0;
    // The dates stay in the record although the limit is off, and must come through the form
    // unchanged.
    filePlan.limitDateRange = 0;

    for (const EveryweekPlan& plan : { folderPlan, filePlan }) {
        const PlanForm form = PlanEditor::formOf(plan);
        // The edit of the choice not taken opens empty, for the path and for the limit alike.
        EXPECT_EQ(form.folderChecked ? form.filePath : form.folderPath, u"");
        EXPECT_EQ(form.countChecked ? form.secondsText : form.countText, u"");
        const EditResult<EveryweekPlan> result = editor.modify(form, plan, plan);
        ASSERT_TRUE(result.accepted()) << toUtf8(result.refusal.message);
        EveryweekPlan expected = plan;
        // The one expected difference: 7:30 moves back a minute to 7:29. Everything else is
        // compared as a whole record.
        expected.lastFiredAt = at(2024, 3, 4, 7, 29);
        EXPECT_TRUE(sameRecord(*result.record, expected)) << plan.content.isFolder;
    }

    HolidayRange range {};
    setText(range.name, u"spring festival");
    range.disabled = 1;
    range.dateRange = { at(2025, 1, 28), at(2025, 2, 4) };
    // A holiday has no firing times, so the record must come back with no difference at all. Its
    // dates are already at midnight, so clearing the time of day changes nothing.
    const EditResult<HolidayRange> holiday = editor.modifyHoliday(PlanEditor::holidayFormOf(range), range);
    ASSERT_TRUE(holiday.accepted());
    EXPECT_TRUE(sameRecord(*holiday.record, range));
}

// A holiday covers whole days: its dates are compared and stored without their time of day, and
// one that starts and ends on the same date is valid. The name is checked before the range.
TEST(PlanEditor, HolidaysAreRunsOfWholeDaysInOrder)
{
    struct Row {
        const char* what;
        HolidayForm form;
        std::u16string_view message;
        FormField field;
    };
    // The one-day row ends at 9:00, before its start at 15:42, and is accepted because the date is
    // the same. The reversed row ends just a minute before its start date begins, but on the day
    // before, and is refused.
    const Row rows[] = {
        { "one day", { u" 国庆节 ", at(2024, 10, 1, 15, 42, 7, 300), at(2024, 10, 1, 9, 0) }, {}, {} },
        { "a week", { u"x", at(2024, 10, 1, 15, 42), at(2024, 10, 7) }, {}, {} },
        { "reversed", { u"x", at(2024, 10, 1), at(2024, 9, 30, 23, 59) }, kEndBeforeStartMessage, FormField::dateRange },
        { "no name, reversed", { u"", at(2024, 10, 9), at(2024, 10, 1) }, kNameEmptyMessage, FormField::name },
    };
    for (const Row& row : rows) {
        const EditResult<HolidayRange> result = editor.addHoliday(row.form);
        if (!row.message.empty()) {
            ASSERT_FALSE(result.accepted()) << row.what;
            EXPECT_EQ(result.refusal.message, row.message) << row.what;
            EXPECT_EQ(result.refusal.field, row.field) << row.what;
            continue;
        }
        ASSERT_TRUE(result.accepted()) << row.what;
        // Blanks stay part of the name.
        EXPECT_EQ(textOf(result.record->name), row.form.name) << row.what;
        EXPECT_EQ(result.record->disabled, 0);
        // The expected range is the typed one with the time of day cleared. The day of the month
        // and the other date fields must not move.
        SystemTime start = row.form.start, end = row.form.end;
        start.hour = start.minute = start.second = start.milliseconds = 0;
        end.hour = end.minute = end.second = end.milliseconds = 0;
        EXPECT_EQ(text(result.record->dateRange.start), text(start)) << row.what;
        EXPECT_EQ(text(result.record->dateRange.end), text(end)) << row.what;
    }

    // A disabled holiday must stay disabled when modified, as the form carries no such choice of
    // its own.
    HolidayRange current {};
    current.disabled = 1;
    const EditResult<HolidayRange> modified =
        editor.modifyHoliday({ std::u16string(70, u'h'), at(2025, 1, 28), at(2025, 2, 5) }, current);
    ASSERT_TRUE(modified.accepted());
    EXPECT_EQ(textOf(modified.record->name), std::u16string(62, u'h'));
    EXPECT_EQ(modified.record->disabled, 1);
    EXPECT_EQ(text(modified.record->dateRange.end), text(at(2025, 2, 5)));
}

// The range picker follows the same rule as holidays: 23:00 to 1:00 on one date is a valid range
// and is stored as midnight to midnight, while an end on the previous date is refused whatever its
// hour.
TEST(PlanEditor, DateRangesCompareDatesOnly)
{
    const EditResult<DateRange> sameDay = pickDateRange(at(2024, 3, 4, 23, 0), at(2024, 3, 4, 1, 0));
    ASSERT_TRUE(sameDay.accepted());
    EXPECT_EQ(text(sameDay.record->start), text(at(2024, 3, 4)));
    EXPECT_EQ(text(sameDay.record->end), text(at(2024, 3, 4)));

    const EditResult<DateRange> reversed = pickDateRange(at(2024, 3, 4), at(2024, 3, 3, 23, 59));
    ASSERT_FALSE(reversed.accepted());
    EXPECT_EQ(reversed.refusal.message, kEndBeforeStartMessage);
}

// The target is chosen in two ways: a folder is recognised by looking the path up, a file by its
// .mp3 ending in upper or lower case. Anything else is refused, but the path is still handed back.
TEST(PlanEditor, PlacesADroppedPath)
{
    // Exactly fills the edit: 1 for the slash, 253 letters and 4 for the extension. Two more
    // characters in front push out the final "p3", and the remaining ".m" is no longer recognised.
    const std::u16string fits = u"/" + std::u16string(253, u'a') + u".mp3"; // 258 characters
    struct Row {
        std::u16string dropped;
        DropTarget target;
        std::u16string path;
    };
    const Row rows[] = {
        { u"/music", DropTarget::folderEdit, u"/music" },
        { u"/music/bell.mp3", DropTarget::fileEdit, u"/music/bell.mp3" },
        // Whether the file is there is checked only at acceptance.
        { u"/music/GONG.MP3", DropTarget::fileEdit, u"/music/GONG.MP3" },
        { u"/music/chord.wav", DropTarget::refused, u"/music/chord.wav" },
        { u"/music/readme", DropTarget::refused, u"/music/readme" },
        { u"/gone", DropTarget::refused, u"/gone" },
        { u"", DropTarget::refused, u"" },
        { fits, DropTarget::fileEdit, fits },
        // Cut to the room of the edit, it loses its extension.
        { u"/b" + fits, DropTarget::refused, (u"/b" + fits).substr(0, 258) },
    };
    for (const Row& row : rows) {
        const PlacedDrop drop = editor.placeDrop(row.dropped);
        EXPECT_EQ(drop.target, row.target) << toUtf8(row.dropped);
        EXPECT_EQ(drop.path, row.path) << toUtf8(row.dropped);
    }
}

// Checks the real lookup against a temporary folder, in place of the fake used by the other tests.
// Links are followed: one to a folder counts as a folder, and one whose target does not exist
// counts as nothing.
TEST(PlanEditor, LooksUpPathsOnTheFileSystem)
{
    test::TempHome home;
    const std::filesystem::path root = home.root();
    test::writeFile(root / "music/上课铃.mp3", "ID3");
    std::filesystem::create_symlink(root / "music", root / "link to music");
    // The target is deliberately not created, so the link itself exists but leads nowhere.
    std::filesystem::create_symlink(root / "gone", root / "dangling");
    const std::u16string base = fromPath(root);

    EXPECT_EQ(lookUpPath(base + u"/music"), PathKind::folder);
    EXPECT_EQ(lookUpPath(base + u"/music/上课铃.mp3"), PathKind::file);
    EXPECT_EQ(lookUpPath(base + u"/link to music"), PathKind::folder);
    EXPECT_EQ(lookUpPath(base + u"/dangling"), PathKind::nothing);
    EXPECT_EQ(lookUpPath(base + u"/gone"), PathKind::nothing);
    EXPECT_EQ(lookUpPath(u""), PathKind::nothing);
    // A NUL would cut the path short to an existing folder.
    EXPECT_EQ(lookUpPath(base + u"/music" + std::u16string(1, u'\0') + u"/gone"), PathKind::nothing);
}

} // namespace
} // namespace sonavell
