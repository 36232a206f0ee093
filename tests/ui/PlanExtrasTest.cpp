// A daily, weekly or monthly plan's day types and sound as the window edits them: chosen in
// the plan dialog, stored under the plan's key in schoolCalendar.txt and planSound.txt, moved
// when an edit changes the key and dropped with the plan; files that do not parse are named
// and kept. Every edit of the lists is a line of the audit log, and the run sheet names a
// plan's own sound.

#include "PlanBuilders.h"
#include "AppFixture.h"
#include "ModalWatcher.h"

#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "playback/PlanSoundFile.h"
#include "schedule/SchoolCalendarFile.h"
#include "ui/MessageBox.h"
#include "ui/PlanEditDialog.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"
#include "ui/PlanSoundGroup.h"
#include "ui/RunSheetRows.h"
#include "ui/Texts.h"
#include "ui/WindowEdits.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace sonavell;
using sonavell::test::at;
using sonavell::test::ModalWatcher;
using sonavell::uitest::AppFixture;

namespace {

// These names also serve as lookup keys: the dialog tests find a type's check box with
// dayTypeCheck() and the same text written out as a literal, so a change here has to be made there
// too.
const std::u16string kNormal = u"正常日";
const std::u16string kExam = u"考试日";

// Replaces the page's selection with the given model rows. The page's edit calls take no row
// argument, so this is how a test tells them what to act on.
void select(PlanListPage* page, const QList<int>& rows)
{
    QItemSelectionModel* selection = page->list()->selectionModel();
    selection->clearSelection();
    // The Select flag adds to what is selected already, which lets {0, 2} build up row by row and
    // is why the old selection is cleared first. Rows widens each index from column 0 to its whole
    // row.
    for (int row : rows)
        selection->select(page->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Brings the kind's tab to the front and returns its page. The enum value doubles as the tab
// index, so the order of PlanKind and the order of the tabs must agree.
PlanListPage* openPage(AppFixture& f, PlanKind kind)
{
    TabPane* tabs = f.app().mainWindow()->tabPane();
    tabs->tabControl()->setCurrentIndex(int(kind));
    return tabs->page(kind);
}

// Puts a calendar on disk before the page under test reads it. The folder is created here, and
// tests that also call savePlanSounds() do so after this. The return type stays void because a
// failed QCOMPARE leaves the function with a plain return.
void writeCalendar(AppFixture& f, const SchoolCalendar& calendar)
{
    std::filesystem::create_directories(f.planFolder());
    QCOMPARE(saveSchoolCalendar(f.planFolder(), calendar), 0);
}

// Declares both day types but ties no plan to either; tests add planDayTypes or overrides to the
// copy they get.
SchoolCalendar twoTypes()
{
    SchoolCalendar calendar;
    calendar.dayTypes = {kNormal, kExam};
    return calendar;
}

// Loads the file again on each call, so a check on the result sees what was really written and not
// what the window holds in memory.
SchoolCalendar savedCalendar(AppFixture& f)
{
    const SchoolCalendarLoad load = loadSchoolCalendar(f.planFolder());
    return load.calendar;
}

PlanSounds savedSounds(AppFixture& f)
{
    return loadPlanSounds(f.planFolder()).sounds;
}

// The key is worked out from the plan as it stands in the list now. A test that edits a plan must
// take the old key before the edit and ask again afterwards; plans with the same content give the
// same key.
std::string keyOfDaily(AppFixture& f, int index)
{
    return planKeyAt(f.context().plans, PlanKind::everyday, index);
}

// The sound shared by the tests, in stored units: -60 tenths is -6 dB and 1500 ms is 1.5 s. The
// add test enters the same sound through the dialog as -6 and 1.5, and the run sheet test expects
// it spelled out, so changed numbers here must be followed in both.
PlanSound softChord()
{
    PlanSound sound;
    sound.gainTenthsDb = -60;
    sound.fadeInMs = 1500;
    sound.chime = PlanSound::Chime::builtIn;
    return sound;
}

// The audit log's lines, oldest first, as "action|detail".
QStringList auditLines(AppFixture& f)
{
    // Entries arrive newest first, and prepending each one turns the order round. At most 100 are
    // fetched, well above the six lines the audit test expects.
    QStringList lines;
    for (const AuditEntry& entry : f.context().audit.newestFirst(0, 100))
        lines.prepend(QString::fromStdU16String(entry.action) + u'|' + QString::fromStdU16String(entry.detail));
    return lines;
}

// A plan at 9:00 with the given name and content path. The remaining fields come from the builder,
// and tests lean on them: the twin test types 9, 0 and 120 seconds to match, and the audit texts
// spell them out.
EverydayPlan daily(const char16_t* name, const std::u16string& path)
{
    EverydayPlan plan = test::dailyPlan("", 9, 0);
    setText(plan.name, name);
    setText(plan.content.contentPath, path);
    return plan;
}

} // namespace

// The window tests each start an AppFixture of their own, so plans and files do not carry over
// between them. What does outlast a test is the static state of MessageBox: the texts it has shown
// and the answer-all switch.
class PlanExtrasTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The add test requires that
    // no message was shown, so texts left by an earlier test would fail it.
    void init() { MessageBox::clearShownTexts(); }
    void addStoresTheChosenDayTypesAndSoundUnderTheNewKey();
    void aPlanAtTheDefaultsWritesNothing();
    void aTwinAddedAtTheDefaultsKeepsTheEntriesItShares();
    void modifyMovesTheEntriesToTheNewKey_data();
    void modifyMovesTheEntriesToTheNewKey();
    void deleteDropsTheEntriesOfKeysNoPlanHas();
    void filesThatDoNotParseAreNamedAndKept();
    void everyEditOfTheListsIsAnAuditLine();
    void runSheetNamesAPlansOwnSound();
    void theGroupKeepsWhatItDoesNotShow();
};

// Runs the whole path of an addition: the calendar file supplies the check boxes, the dialog takes
// the choices, and accepting it writes both files under the key of the plan just added.
void PlanExtrasTest::addStoresTheChosenDayTypesAndSoundUnderTheNewKey()
{
    AppFixture f;
    QVERIFY(f.start());
    writeCalendar(f, twoTypes());
    PlanListPage* page = openPage(f, PlanKind::everyday);
    const QString mp3 = QString::fromStdU16String(f.request(u"x").contentPath);

    // The watcher has to exist before addPlan() is called, as the dialog opens and closes within
    // that call. The lambda plays the user and ends by clicking OK.
    ModalWatcher add(QStringLiteral("EverydayPlanDialog"), [mp3](QDialog* opened) {
        auto* dialog = static_cast<PlanEditDialog*>(opened);
        dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("考试铃"));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileEdit"))->setText(mp3);
        // The calendar's types, none checked for a new plan.
        QVERIFY(dialog->dayTypeCheck(QStringLiteral("正常日")));
        QVERIFY(!dialog->dayTypeCheck(QStringLiteral("考试日"))->isChecked());
        dialog->dayTypeCheck(QStringLiteral("考试日"))->setChecked(true);
        PlanSoundGroup* sound = dialog->soundGroup();
        QVERIFY(!sound->chimeFileEdit()->isEnabled());
        // The box works in dB and the stored field in tenths of a dB, so -6 here must come back as
        // -60 in softChord().
        sound->gainBox()->setValue(-6);
        // Entered in seconds, stored in milliseconds: 1.5 becomes 1500.
        sound->fadeInBox()->setValue(1.5);
        sound->chimeChoice(PlanSound::Chime::builtIn)->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    page->addPlan();
    // Shows that the dialog did open; otherwise the checks inside the lambda would have been
    // skipped without a sign.
    QVERIFY(add.triggered());
    // A message box here would mean the dialog or the page objected to the input; its text becomes
    // the failure message.
    QVERIFY2(MessageBox::shownTexts().isEmpty(), qPrintable(MessageBox::shownTexts().join(u'\n')));

    const std::string key = keyOfDaily(f, 0);
    // The whole map is compared, so the test also fails if the unchecked type is stored or an
    // entry appears under another key.
    QCOMPARE(savedCalendar(f).planDayTypes, (std::map<std::string, std::set<std::u16string>> {{key, {kExam}}}));
    QCOMPARE(savedSounds(f), (PlanSounds {{key, softChord()}}));
    // The window's own calendar follows at once, as the run sheet reads it.
    QCOMPARE(f.context().schoolDays.calendar().planDayTypes.count(key), std::size_t(1));
}

// Entries exist only for plans that differ from the defaults, so adding a plain plan to a folder
// with neither file must leave it without them.
void PlanExtrasTest::aPlanAtTheDefaultsWritesNothing()
{
    AppFixture f;
    QVERIFY(f.start());
    PlanListPage* page = openPage(f, PlanKind::everyday);
    const QString mp3 = QString::fromStdU16String(f.request(u"x").contentPath);
    ModalWatcher add(QStringLiteral("EverydayPlanDialog"), [mp3](QDialog* opened) {
        auto* dialog = static_cast<PlanEditDialog*>(opened);
        // Without a calendar the group says where its types come from.
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("dayTypesNote")));
        dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("早铃"));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileEdit"))->setText(mp3);
        // A file chime without a file is no chime.
        dialog->soundGroup()->chimeChoice(PlanSound::Chime::file)->setChecked(true);
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    page->addPlan();
    QVERIFY(add.triggered());
    // Shows that the plan really was added; without this the missing files below would prove
    // nothing.
    QCOMPARE(page->model()->rowCount(), 1);
    QVERIFY(!std::filesystem::exists(f.planFolder() / kSchoolCalendarFileName));
    QVERIFY(!std::filesystem::exists(f.planFolder() / kPlanSoundFileName));
}

// Entries hang on the key, not on the row. A second plan with the same key arrives with nothing
// chosen, and saving it must not be taken as clearing what the first plan has.
void PlanExtrasTest::aTwinAddedAtTheDefaultsKeepsTheEntriesItShares()
{
    AppFixture f;
    QVERIFY(f.start());
    const std::u16string path = f.request(u"x").contentPath;
    test::fill(f.context().plans, std::vector<EverydayPlan> {daily(u"早铃", path)});
    const std::string key = keyOfDaily(f, 0);
    SchoolCalendar calendar = twoTypes();
    calendar.planDayTypes[key] = {kExam};
    writeCalendar(f, calendar);
    QCOMPARE(savePlanSounds(f.planFolder(), {{key, softChord()}}), 0);
    PlanListPage* page = openPage(f, PlanKind::everyday);
    // The plans were put straight into the context, past the page, so its list has to be refilled
    // before it is used.
    page->refillList();

    // The same plan once more, its dialog left at the defaults it opened with.
    ModalWatcher add(QStringLiteral("EverydayPlanDialog"), [path](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("早铃"));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileEdit"))->setText(QString::fromStdU16String(path));
        // From here to the seconds, the values repeat those of daily(): 9:00 and 120 seconds. A
        // different value could give the new plan a key of its own, and the test would no longer
        // be about a twin.
        dialog->findChild<QLineEdit*>(QStringLiteral("hourEdit"))->setText(QStringLiteral("9"));
        dialog->findChild<QLineEdit*>(QStringLiteral("minuteEdit"))->setText(QStringLiteral("0"));
        dialog->findChild<QRadioButton*>(QStringLiteral("secondsRadio"))->setChecked(true);
        dialog->findChild<QLineEdit*>(QStringLiteral("secondsEdit"))->setText(QStringLiteral("120"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    page->addPlan();
    QVERIFY(add.triggered());
    // Guards the two checks below: with a different key, the old entries would survive for no
    // interesting reason.
    QCOMPARE(keyOfDaily(f, 1), key);
    QCOMPARE(savedCalendar(f).planDayTypes.at(key), (std::set<std::u16string> {kExam}));
    QCOMPARE(savedSounds(f), (PlanSounds {{key, softChord()}}));
}

// Each row runs the test once, with a fixture of its own.
void PlanExtrasTest::modifyMovesTheEntriesToTheNewKey_data()
{
    QTest::addColumn<bool>("twin");
    QTest::newRow("alone") << false;
    // Another plan of the same identity keeps the entries of the old key.
    QTest::newRow("with a twin") << true;
}

// Renaming a plan changes its key. Alone, its entries must end up under the new key only; with a
// twin still on the old key, they must be found under both.
void PlanExtrasTest::modifyMovesTheEntriesToTheNewKey()
{
    QFETCH(bool, twin);
    AppFixture f;
    QVERIFY(f.start());
    const std::u16string path = f.request(u"x").contentPath;
    std::vector<EverydayPlan> plans {daily(u"早铃", path)};
    if (twin)
        plans.push_back(daily(u"早铃", path));
    test::fill(f.context().plans, plans);
    // Taken before the rename, since afterwards index 0 yields the new key.
    const std::string oldKey = keyOfDaily(f, 0);
    SchoolCalendar calendar = twoTypes();
    calendar.planDayTypes[oldKey] = {kExam};
    writeCalendar(f, calendar);
    QCOMPARE(savePlanSounds(f.planFolder(), {{oldKey, softChord()}}), 0);
    PlanListPage* page = openPage(f, PlanKind::everyday);
    page->refillList();
    select(page, {0});

    ModalWatcher rename(QStringLiteral("EverydayPlanDialog"), [](QDialog* opened) {
        auto* dialog = static_cast<PlanEditDialog*>(opened);
        // The dialog opens on the plan's own entries.
        QVERIFY(dialog->dayTypeCheck(QStringLiteral("考试日"))->isChecked());
        QCOMPARE(dialog->soundGroup()->sound(), softChord());
        dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("预备铃"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    page->modifyPlan();
    QVERIFY(rename.triggered());

    const std::string newKey = keyOfDaily(f, 0);
    // Makes sure the rename did change the key; if the two were equal, the comparisons below could
    // pass with nothing moved.
    QVERIFY(newKey != oldKey);
    // Starts as the result for a plan alone; the twin case adds the old key back. Comparing whole
    // maps makes a leftover old entry fail the first case.
    std::map<std::string, std::set<std::u16string>> types {{newKey, {kExam}}};
    PlanSounds sounds {{newKey, softChord()}};
    if (twin) {
        types[oldKey] = {kExam};
        sounds[oldKey] = softChord();
    }
    QCOMPARE(savedCalendar(f).planDayTypes, types);
    QCOMPARE(savedSounds(f), sounds);
}

// An entry goes when the last plan with its key goes. The list holds a, a and b: deleting rows 0
// and 2 leaves one a, so the entries of b vanish and those of a stay until the second deletion.
void PlanExtrasTest::deleteDropsTheEntriesOfKeysNoPlanHas()
{
    AppFixture f;
    QVERIFY(f.start());
    const std::u16string path = f.request(u"x").contentPath;
    test::fill(f.context().plans, std::vector<EverydayPlan> {daily(u"a", path), daily(u"a", path), daily(u"b", path)});
    const std::string a = keyOfDaily(f, 0);
    const std::string b = keyOfDaily(f, 2);
    SchoolCalendar calendar = twoTypes();
    calendar.planDayTypes = {{a, {kExam}}, {b, {kNormal}}};
    writeCalendar(f, calendar);
    QCOMPARE(savePlanSounds(f.planFolder(), {{a, softChord()}, {b, softChord()}}), 0);
    PlanListPage* page = openPage(f, PlanKind::everyday);
    page->refillList();
    // Lets the deletions run without a watcher for message boxes. The switch is static, so it is
    // turned off again once the last deletion is done.
    MessageBox::setAnswerAllForTests(true);

    // One of the twins goes: the other still has the key.
    select(page, {0, 2});
    page->deleteSelected();
    QCOMPARE(savedCalendar(f).planDayTypes, (std::map<std::string, std::set<std::u16string>> {{a, {kExam}}}));
    QCOMPARE(savedSounds(f), (PlanSounds {{a, softChord()}}));

    // The remaining twin has moved up to row 0 by now, so the selection is made afresh.
    select(page, {0});
    page->deleteSelected();
    MessageBox::setAnswerAllForTests(false);
    QVERIFY(savedCalendar(f).planDayTypes.empty());
    QVERIFY(savedSounds(f).empty());
    // Dropping a plan's entry must leave the declared day types alone, even when no plan refers to
    // them any more.
    QCOMPARE(savedCalendar(f).dayTypes, twoTypes().dayTypes);
}

// Renames a plan, an edit that would normally move entries and so rewrite both files, while
// neither file can be parsed. The plan must change and the files must not.
void PlanExtrasTest::filesThatDoNotParseAreNamedAndKept()
{
    AppFixture f;
    QVERIFY(f.start());
    const std::u16string path = f.request(u"x").contentPath;
    test::fill(f.context().plans, std::vector<EverydayPlan> {daily(u"早铃", path)});
    // The third line holds the bad value, weekday 9, and the dialog's note is expected to name
    // that very line.
    const std::string calendarBytes = "sonavell-school-calendar 1\ndaytype\t正常日\nweekday\t9\t正常日\n";
    const std::string soundBytes = "sonavell-plan-sound 1\nplan\tkey\tloud\t0\t0\t-\n";
    test::writeFile(f.planFolder() / kSchoolCalendarFileName, calendarBytes);
    test::writeFile(f.planFolder() / kPlanSoundFileName, soundBytes);
    PlanListPage* page = openPage(f, PlanKind::everyday);
    page->refillList();
    select(page, {0});

    // Both values are read while the dialog is open but checked after it has closed, so OK is
    // clicked whatever they hold.
    QString note;
    bool soundEnabled = true;
    ModalWatcher rename(QStringLiteral("EverydayPlanDialog"), [&](QDialog* opened) {
        auto* dialog = static_cast<PlanEditDialog*>(opened);
        note = dialog->findChild<QLabel*>(QStringLiteral("dayTypesNote"))->text();
        soundEnabled = dialog->soundGroup()->isEnabled();
        dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("预备铃"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    page->modifyPlan();
    QVERIFY(rename.triggered());
    QVERIFY2(note.contains(QStringLiteral("第 3 行")), qPrintable(note));
    // With its file unreadable, the sound group is disabled, so no sound can be entered that could
    // not be stored.
    QVERIFY(!soundEnabled);
    // The plan itself is saved; the two files stay byte for byte.
    QCOMPARE(page->model()->rowTexts(0).at(1), QStringLiteral("预备铃"));
    QCOMPARE(test::readFile(f.planFolder() / kSchoolCalendarFileName), calendarBytes);
    QCOMPARE(test::readFile(f.planFolder() / kPlanSoundFileName), soundBytes);
}

// Seven edits, six lines: the second enableSelected() finds the plan enabled already and logs
// nothing. Plans and holidays share one log but have their own action names.
void PlanExtrasTest::everyEditOfTheListsIsAnAuditLine()
{
    AppFixture f;
    QVERIFY(f.start());
    const std::u16string path = f.request(u"x").contentPath;
    test::fill(f.context().plans, std::vector<EverydayPlan> {daily(u"早铃", path)});
    HolidayRange national = test::holiday("", at(2024, 10, 1), at(2024, 10, 7));
    setText(national.name, u"国庆");
    test::fill(f.context().plans, std::vector<HolidayRange> {national});
    PlanListPage* plans = openPage(f, PlanKind::everyday);
    plans->refillList();
    // Selected once for the whole series: the edits up to the deletion rely on the row staying
    // selected after the dialog and after each switch.
    select(plans, {0});
    ModalWatcher modify(QStringLiteral("EverydayPlanDialog"), [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("minuteEdit"))->setText(QStringLiteral("5"));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    plans->modifyPlan();
    QVERIFY(modify.triggered());
    plans->disableSelected();
    plans->enableSelected();
    // Disabling what is disabled already changes nothing to note.
    plans->enableSelected();
    MessageBox::setAnswerAllForTests(true);
    plans->deleteSelected();
    PlanListPage* holidays = openPage(f, PlanKind::holiday);
    holidays->refillList();
    select(holidays, {0});
    holidays->disableSelected();
    holidays->deleteSelected();
    MessageBox::setAnswerAllForTests(false);

    const QString when = QStringLiteral("每天的9点0分");
    const QString whenAfter = QStringLiteral("每天的9点5分");
    // The tail shared by the texts before and after the change: content path, the builder's 120
    // seconds and no limit. Only the time differs, 9:00 against 9:05, with minutes written
    // unpadded.
    const QString rest = QStringLiteral(" ◆ ") + QString::fromStdU16String(path) + QStringLiteral(" ◆ 120 秒 ◆ 不限制");
    const QString before = QStringLiteral("名称：早铃 ◆ ") + when + rest;
    const QString after = QStringLiteral("名称：早铃 ◆ ") + whenAfter + rest;
    const QString holiday = QStringLiteral("名称：国庆 ◆ 2024-10-01 — 2024-10-07");
    // A change is logged as the old text, an arrow and the new text; the lines after it describe
    // the plan as it then stood, hence the 9:05 text in all of them.
    QCOMPARE(auditLines(f), (QStringList {
                                QStringLiteral("修改计划|") + before + QStringLiteral(" → ") + after,
                                QStringLiteral("禁用计划|") + after,
                                QStringLiteral("启用计划|") + after,
                                QStringLiteral("删除计划|") + after,
                                QStringLiteral("禁用节假日|") + holiday,
                                QStringLiteral("删除节假日|") + holiday,
                            }));
    // Who: the account the program runs as, at the window program.
    const QString user = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    for (const AuditEntry& entry : f.context().audit.newestFirst(0, 100))
        QCOMPARE(QString::fromStdU16String(entry.actor), user + QStringLiteral("@窗口程序"));
}

// Calls the row builder directly with a calendar and sounds held in memory, so no file or page is
// involved. Both plans ring at 9:00 on the same day, but only the first has a sound entry.
void PlanExtrasTest::runSheetNamesAPlansOwnSound()
{
    AppFixture f;
    QVERIFY(f.start());
    const std::u16string path = f.request(u"x").contentPath;
    test::fill(f.context().plans, std::vector<EverydayPlan> {daily(u"早铃", path), daily(u"午铃", path)});
    SchoolCalendar calendar = twoTypes();
    // The override ties the date 2024-03-05 itself to the exam type. The rows mark a type that
    // comes this way with 覆盖.
    calendar.overrides[std::chrono::sys_days(std::chrono::year(2024) / 3 / 5)] = kExam;
    const PlanSounds sounds {{keyOfDaily(f, 0), softChord()}};
    const QList<RunSheetRow> rows =
        shownRows(upcomingRows(f.context().plans, at(2024, 3, 5, 8, 0), 1, {}, &calendar, &sounds));
    QCOMPARE(rows.size(), 2);
    // The stored units are turned into readable ones: -60 tenths reads -6 dB and 1500 ms reads 1.5
    // 秒.
    QCOMPARE(rows[0].status, QStringLiteral("将播放；考试日（覆盖）；声音：-6 dB，渐入 1.5 秒，提示音：和弦"));
    // The day type applies to both plans, while the sound part is left out altogether for a plan
    // without an entry.
    QCOMPARE(rows[1].status, QStringLiteral("将播放；考试日（覆盖）"));
}

// Overlap, class, speech and zones are set in planSound.txt, not in this group: an edit of
// the gain must not drop them.
void PlanExtrasTest::theGroupKeepsWhatItDoesNotShow()
{
    PlanSound given;
    given.gainTenthsDb = -60;
    given.chime = PlanSound::Chime::file;
    // Set so that the later switch to no chime has a path to clear.
    given.chimePath = u"/music/chime.mp3";
    given.overlap = PlanSound::Overlap::duck;
    given.overlapValue = 12;
    given.playClass = PlanSound::PlayClass::announcement;
    given.loudnessMatched = true;
    given.speechLanguage = "zh";
    given.speechText = u"上课了";
    PlanSoundGroup group;
    group.setSound(given);
    group.gainBox()->setValue(-3);
    group.chimeChoice(PlanSound::Chime::none)->setChecked(true);
    // Starting from a copy means that each field not changed below must come back from the group
    // exactly as it was given.
    PlanSound expected = given;
    // The gain typed as -3 dB, in tenths.
    expected.gainTenthsDb = -30;
    expected.chime = PlanSound::Chime::none;
    // Choosing no chime drops the path as well, so no stale file name stays behind in the result.
    expected.chimePath.clear();
    QCOMPARE(group.sound(), expected);
}

// Supplies main() with the application object that the widgets need, including the group built
// without a fixture.
QTEST_MAIN(PlanExtrasTest)
#include "PlanExtrasTest.moc"
