// Holidays from and to iCalendar files on the holiday page: the preview with its check
// boxes and span, the page's import that appends in date order and saves, cancel and bad
// files that change nothing, and the export that imports back.

#include "PlanBuilders.h"
#include "AppFixture.h"
#include "BuildModules.h"
#include "ModalWatcher.h"

#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ical/HolidayImport.h"
#include "plans/PlanStore.h"
#include "schedule/SchoolCalendarFile.h"
#include "system/Settings.h"
#include "ui/FileDialog.h"
#include "ui/HolidayImportDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"
#include "ui/Texts.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

using namespace sonavell;
using sonavell::test::at;
using sonavell::test::ModalWatcher;
using sonavell::uitest::AppFixture;

namespace {

// The build passes SONAVELL_SOURCE_DIR as a string literal, so the compiler joins it with the rest
// into one path. The sample calendars are then found whatever folder the test runs from.
const QString kGoogleCalendar = QStringLiteral(SONAVELL_SOURCE_DIR "/tests/exchange/calendars/public-holidays-google.ics");
const QString kChina2025 = QStringLiteral(SONAVELL_SOURCE_DIR "/tests/exchange/calendars/cn2025.ics");

// The zeroed range leaves the fields not set here at 0. Both dates count as part of the holiday: a
// single day has the same first and last, as 元旦 with 2026-01-01 twice.
HolidayRange holiday(const char16_t* name, SystemTime first, SystemTime last)
{
    HolidayRange r {};
    setText(r.name, name);
    r.dateRange = {first, last};
    return r;
}

// "name first~last" of each range in the list.
QStringList namesAndDates(const std::vector<HolidayRange>& list)
{
    // The order of the list is kept, so comparing the result checks the order of the ranges as
    // well as their contents.
    QStringList out;
    for (const HolidayRange& r : list)
        out << QString::fromStdU16String(textOf(r.name) + u" " + formatDate(r.dateRange.start) + u"~"
                                         + formatDate(r.dateRange.end));
    return out;
}

QStringList savedHolidays(AppFixture& f)
{
    // A second store loads the files from the plan folder, so the result shows what reached the
    // disk and not what the running app holds in memory.
    PlanStore saved(f.planFolder(), f.clock);
    saved.load(PlanKind::holiday);
    return namesAndDates(saved.holiday());
}

// The rows of the preview as "[x] name first last note".
QStringList previewRows(QDialog* dialog)
{
    QStringList rows;
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("holidayTree"));
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = tree->topLevelItem(k);
        // The five-argument arg() fills all places in one pass, so a "%1" inside a holiday name
        // would stay as it is. trimmed() drops the blank left behind when the note is empty, which
        // is why rows without a note end at their last date.
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(item->checkState(0) == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"),
                         item->text(0), item->text(1), item->text(2), item->text(3))
                    .trimmed();
    }
    return rows;
}

// The make-up workdays of the preview as "[x] name date rings-as note".
QStringList makeupRows(QDialog* dialog)
{
    QStringList rows;
    auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("makeupTree"));
    for (int k = 0; k < tree->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = tree->topLevelItem(k);
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(item->checkState(0) == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"),
                         item->text(0), item->text(1), item->text(2), item->text(3))
                    .trimmed();
    }
    return rows;
}

// Changes every row whose first column is exactly this name, not just the first one. In the
// make-up list of cn2025.ics "国庆节(班)" stands for two days, so one call switches both.
void setChecked(QDialog* dialog, const QString& name, bool checked, const char* treeName = "holidayTree")
{
    auto* tree = dialog->findChild<QTreeWidget*>(QLatin1String(treeName));
    for (QTreeWidgetItem* item : tree->findItems(name, Qt::MatchExactly, 0))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void click(QDialog* dialog, const char* button)
{
    // click() does nothing on a disabled button, so "okButton" closes the dialog only while at
    // least one row is checked.
    dialog->findChild<QPushButton*>(QLatin1String(button))->click();
}

PlanListPage* openHolidayPage(AppFixture& f)
{
    TabPane* tabs = f.app().mainWindow()->tabPane();
    // The value of PlanKind serves as the tab index, so the tabs must stand in the order of that
    // enum. The app must have been started, as the main window is used at once.
    tabs->tabControl()->setCurrentIndex(int(PlanKind::holiday));
    return tabs->page(PlanKind::holiday);
}

} // namespace

// Two tests build the dialog themselves from the bytes of a file and look at its rows. The others
// go through the holiday page: they set the name the file dialog will give, place a ModalWatcher
// that works the modal dialog, and then start the import or export.
class HolidayImportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::useModulesOfTheBuild(); }
    void previewLeavesRangesTheListHoldsUnchecked();
    void addAppendsTheCheckedRangesInDateOrderAndSaves();
    void cancelAndBadFilesChangeNothing();
    void exportWritesTheListThatImportsBack();
    void previewShowsMakeupWorkdaysWithTheWeekdayTheyRingAs();
    void addSavesTheCheckedMakeupWorkdaysIntoTheSchoolCalendar();
};

// Builds the dialog with a school calendar that already has one of the file's five make-up
// workdays, then checks the rows, the counts in the summary and when the OK button is enabled.
void HolidayImportDialogTest::previewShowsMakeupWorkdaysWithTheWeekdayTheyRingAs()
{
    const ical::CalendarFileText source = ical::readCalendarFile(kChina2025.toStdString());
    QVERIFY(!source.error);
    using namespace std::chrono;
    SchoolCalendar calendar;
    // The same date as a make-up day of the file, which is what makes its row start unchecked with
    // the note "校历中已有".
    calendar.makeupWorkdays[sys_days(2025y / January / 26)] = {1, u"春节(班)"};
    // The empty list means none of the 8 holidays is held already. The 1 after the calendar is the
    // weekday the make-up days ring as: 2025-02-08 is a Saturday, yet its row says "按周一".
    HolidayImportDialog dialog(test::buildCalendarFiles(), source.bytes, kChina2025, {}, calendar, 1,
                               ical::defaultSpan(2025));
    // isVisible() is true only for a child of a shown window, so without show() the check of the
    // make-up tree below would fail.
    dialog.show();
    QCOMPARE(previewRows(&dialog).size(), 8);
    QVERIFY(dialog.findChild<QTreeWidget*>(QStringLiteral("makeupTree"))->isVisible());
    QCOMPARE(makeupRows(&dialog), (QStringList {
                                      texts::t(u"[ ] 春节(班) 2025-01-26 调休上班（按周一） 校历中已有"),
                                      texts::t(u"[x] 春节(班) 2025-02-08 调休上班（按周一）"),
                                      texts::t(u"[x] 劳动节(班) 2025-04-27 调休上班（按周一）"),
                                      texts::t(u"[x] 国庆节(班) 2025-09-28 调休上班（按周一）"),
                                      texts::t(u"[x] 国庆节(班) 2025-10-11 调休上班（按周一）"),
                                  }));
    auto* summary = dialog.findChild<QLabel*>(QStringLiteral("summaryLabel"));
    // Five make-up days less the one in the calendar leave 4 checked. The second line of the
    // summary belongs to make-up days only; the plain calendar further down gets the first line
    // alone.
    QCOMPARE(summary->text(), texts::t(u"将添加选中的 8 个，共 8 个（列表中已有的 0 个未选中）\n"
                                       u"调休上班日：将添加选中的 4 个，共 5 个（校历中已有的 1 个未选中）"));

    // Make-up workdays alone are something to add.
    auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("holidayTree"));
    // With all 8 holidays unchecked, the 4 make-up days still checked must keep the OK button
    // enabled.
    for (int k = 0; k < tree->topLevelItemCount(); ++k)
        tree->topLevelItem(k)->setCheckState(0, Qt::Unchecked);
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled());
    // The name matches 2025-09-28 and 2025-10-11, so 4 checked days become 2.
    setChecked(&dialog, texts::t(u"国庆节(班)"), false, "makeupTree");
    QCOMPARE(dialog.checkedWorkdays().size(), std::size_t(2));

    // A calendar without make-up workdays shows no such list.
    const ical::CalendarFileText google = ical::readCalendarFile(kGoogleCalendar.toStdString());
    // This form of the constructor takes neither a school calendar nor a weekday.
    HolidayImportDialog plain(test::buildCalendarFiles(), google.bytes, kGoogleCalendar, {}, ical::defaultSpan(2026));
    plain.show();
    QVERIFY(!plain.findChild<QTreeWidget*>(QStringLiteral("makeupTree"))->isVisible());
    QCOMPARE(plain.findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(),
             texts::t(u"将添加选中的 4 个，共 4 个（列表中已有的 0 个未选中）"));
}

// "添加" on the holiday page: the checked ranges join the list, the checked make-up workdays
// the school calendar, which keeps what it held, ringing as sonavell.conf says; the export
// then writes both, and they import back.
void HolidayImportDialogTest::addSavesTheCheckedMakeupWorkdaysIntoTheSchoolCalendar()
{
    AppFixture f;
    // Set before the start, so the app runs in 2025, the year of the holidays in cn2025.ics.
    f.clock.set(at(2025, 1, 6, 8, 0));
    QVERIFY(f.start());
    PlanListPage* page = openHolidayPage(f);
    using namespace std::chrono;
    SchoolCalendar calendar;
    // The day types and the override have nothing to do with the import. They are here so that the
    // comparison at the end fails if saving the make-up days drops other parts of the calendar.
    calendar.dayTypes = {u"正常日", u"考试日"};
    calendar.overrides[sys_days(2025y / March / 3)] = u"考试日";
    // Weekday and name both differ from what the import writes for this date, {6, 春节(班)}, so an
    // entry that was not replaced would show.
    calendar.makeupWorkdays[sys_days(2025y / January / 26)] = {3, u"春节补课"};
    // Nothing has been saved yet in this fresh home, so the plan folder has to be made before the
    // calendar can be written into it.
    std::filesystem::create_directories(f.planFolder());
    QCOMPARE(saveSchoolCalendar(f.planFolder(), calendar), 0);
    // Calendar and setting are both written after the app has started, so the import must read
    // them when it runs. Weekday 6 also tells the configured value apart from a Monday.
    test::writeFile(settings::configFile(), "[calendar]\nmakeup_weekday=6\n");

    FileDialog::setNextFileName(kChina2025);
    // The watcher must exist before the action is triggered: the trigger opens a modal dialog and
    // returns only when it is closed, so the lambda is what operates it meanwhile.
    ModalWatcher add(QStringLiteral("HolidayImportDialog"), [](QDialog* dialog) {
        setChecked(dialog, texts::t(u"劳动节(班)"), false, "makeupTree");
        // Two rows have this name: 2025-02-08, checked from the start, and 2025-01-26, unchecked
        // because the calendar holds it. Checking the latter asks for the held entry to be
        // replaced.
        setChecked(dialog, texts::t(u"春节(班)"), true, "makeupTree"); // also the one the calendar has
        click(dialog, "okButton");
    });
    page->action(PlanListPage::ImportCalendar)->trigger();
    QVERIFY(add.triggered());
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(savedHolidays(f).size(), 8);

    // Starts from the calendar as saved, so all that the import does not touch must come back
    // unchanged. 2025-04-27 is missing here because its row was unchecked, which leaves 4 of the 5
    // days.
    SchoolCalendar expected = calendar;
    expected.makeupWorkdays[sys_days(2025y / January / 26)] = {6, u"春节(班)"};
    expected.makeupWorkdays[sys_days(2025y / February / 8)] = {6, u"春节(班)"};
    expected.makeupWorkdays[sys_days(2025y / September / 28)] = {6, u"国庆节(班)"};
    expected.makeupWorkdays[sys_days(2025y / October / 11)] = {6, u"国庆节(班)"};
    const SchoolCalendarLoad saved = loadSchoolCalendar(f.planFolder());
    QVERIFY(!saved.refused);
    QVERIFY(saved.calendar == expected);

    const std::filesystem::path file = f.home.root() / "exported.ics";
    FileDialog::setNextSaveFileName(QString::fromStdString(file.string()));
    // updateMenu() sets whether export is enabled from the holidays in the list, so it has to run
    // after the import has filled the list and before the export is triggered.
    page->updateMenu();
    page->action(PlanListPage::ExportCalendar)->trigger();
    QCOMPARE(MessageBox::shownTexts(),
             QStringList {texts::t(u"已导出 8 个节假日和 4 个调休上班日到：\n") + QString::fromStdString(file.string())});
    // importHolidays() is given only the bytes and a span, so the weekday 6 checked below has to
    // come out of the exported file itself.
    const ical::HolidayImport back = ical::importHolidays(ical::readCalendarFile(file).bytes, ical::defaultSpan(2025));
    QCOMPARE(back.holidays.size(), std::size_t(8));
    QCOMPARE(back.workdays.size(), std::size_t(4));
    QVERIFY(back.workdays[0].ringsAsWeekday == 6u);
}

// The list handed to the dialog holds one range with the name and dates of a holiday in the file.
// Its row stays in the preview but starts unchecked, and the summary counts 3 of 4.
void HolidayImportDialogTest::previewLeavesRangesTheListHoldsUnchecked()
{
    const ical::CalendarFileText source = ical::readCalendarFile(kGoogleCalendar.toStdString());
    QVERIFY(!source.error);
    HolidayImportDialog dialog(test::buildCalendarFiles(), source.bytes, kGoogleCalendar,
                               {holiday(u"国庆节", at(2026, 10, 1), at(2026, 10, 7))}, ical::defaultSpan(2026));
    dialog.show();
    QCOMPARE(dialog.objectName(), QStringLiteral("HolidayImportDialog"));
    QCOMPARE(dialog.windowTitle(), texts::t(u"从日历文件导入节假日"));
    QCOMPARE(previewRows(&dialog), (QStringList {
                                       texts::t(u"[x] 元旦 2026-01-01 2026-01-01"),
                                       texts::t(u"[x] 暑期教师培训 2026-07-04 2026-07-08"),
                                       texts::t(u"[x] 国庆升旗仪式彩排 2026-09-30 2026-09-30"),
                                       texts::t(u"[ ] 国庆节 2026-10-01 2026-10-07 列表中已有"),
                                   }));
    auto* summary = dialog.findChild<QLabel*>(QStringLiteral("summaryLabel"));
    QCOMPARE(summary->text(), texts::t(u"将添加选中的 3 个，共 4 个（列表中已有的 1 个未选中）"));

    // Another span expands the yearly holiday again; nothing checked leaves nothing to add.
    dialog.findChild<QDateEdit*>(QStringLiteral("spanStartPicker"))->setDate(QDate(2028, 1, 1));
    dialog.findChild<QDateEdit*>(QStringLiteral("spanEndPicker"))->setDate(QDate(2028, 12, 31));
    // The span does not remove this single event, which keeps its date in 2026 and sorts first,
    // while 元旦 moves from 2026-01-01 to 2028-01-01.
    QCOMPARE(previewRows(&dialog).first(), texts::t(u"[x] 国庆升旗仪式彩排 2026-09-30 2026-09-30"));
    QCOMPARE(previewRows(&dialog).last(), texts::t(u"[x] 元旦 2028-01-01 2028-01-01"));
    // These two are the only rows still checked with this span, so unchecking them leaves
    // checkedHolidays() empty.
    for (const char16_t* name : {u"国庆升旗仪式彩排", u"元旦"})
        setChecked(&dialog, texts::t(name), false);
    QVERIFY(dialog.checkedHolidays().empty());
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->isEnabled());

    // The end now lies one day before the start, 2028-01-01. Such a span clears the rows, and the
    // summary label shows the error in place of the counts.
    dialog.findChild<QDateEdit*>(QStringLiteral("spanEndPicker"))->setDate(QDate(2027, 12, 31));
    QCOMPARE(summary->text(), texts::t(u"“结束日期”需大于等于“开始日期”"));
    QVERIFY(previewRows(&dialog).isEmpty());
}

void HolidayImportDialogTest::addAppendsTheCheckedRangesInDateOrderAndSaves()
{
    AppFixture f;
    f.clock.set(at(2026, 3, 4, 8, 0));
    QVERIFY(f.start());
    MessageBox::setAnswerAllForTests(false);
    PlanListPage* page = openHolidayPage(f);
    // The ranges go straight into the plans behind the page, so refillList() must follow to bring
    // them into its model. They are not in date order, which shows whether the import sorts what
    // was there before.
    test::fill(f.context().plans, std::vector<HolidayRange> {holiday(u"校庆", at(2026, 11, 20), at(2026, 11, 20)),
                                   holiday(u"国庆节", at(2026, 10, 1), at(2026, 10, 7))});
    page->refillList();

    FileDialog::setNextFileName(kGoogleCalendar);
    ModalWatcher add(QStringLiteral("HolidayImportDialog"), [](QDialog* dialog) {
        setChecked(dialog, texts::t(u"暑期教师培训"), false);
        click(dialog, "okButton");
    });
    page->action(PlanListPage::ImportCalendar)->trigger();
    QVERIFY(add.triggered());
    // The two old ranges keep their places and only the new ones are ordered by date behind them.
    // Of the file's 4 holidays, 暑期教师培训 was unchecked by hand and 国庆节 by the preview, so 2 are
    // added and the list has 4.
    const QStringList expected {texts::t(u"校庆 2026-11-20~2026-11-20"), texts::t(u"国庆节 2026-10-01~2026-10-07"),
                                texts::t(u"元旦 2026-01-01~2026-01-01"), texts::t(u"国庆升旗仪式彩排 2026-09-30~2026-09-30")};
    // The plans in memory, the page's model and the files on disk are checked separately, as each
    // could miss the change on its own.
    QCOMPARE(namesAndDates(f.context().plans.holiday()), expected);
    QCOMPARE(page->model()->rowCount(), 4);
    QCOMPARE(page->model()->rowTexts(3).at(0), texts::t(u"国庆升旗仪式彩排"));
    QCOMPARE(savedHolidays(f), expected);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

// Three imports that come to nothing run one after another on the same list, and the list, the
// model and the disk are checked once at the end.
void HolidayImportDialogTest::cancelAndBadFilesChangeNothing()
{
    AppFixture f;
    QVERIFY(f.start());
    PlanListPage* page = openHolidayPage(f);
    test::fill(f.context().plans, std::vector<HolidayRange> {holiday(u"校庆", at(2026, 11, 20), at(2026, 11, 20))});
    page->refillList();

    FileDialog::setNextFileName(kGoogleCalendar);
    ModalWatcher cancel(QStringLiteral("HolidayImportDialog"), [](QDialog* dialog) { click(dialog, "cancelButton"); });
    page->importCalendar();
    QVERIFY(cancel.triggered());

    const std::filesystem::path notes = f.home.root() / "notes.ics";
    // Plain text without any iCalendar structure. It is refused with a message before a preview
    // opens, so no watcher is needed here.
    test::writeFile(notes, "元旦 1月1日\n");
    FileDialog::setNextFileName(QString::fromStdString(notes.string()));
    page->importCalendar();
    // The comparison with the whole list of messages also shows that the cancelled import before
    // it displayed none.
    QCOMPARE(MessageBox::shownTexts(), QStringList {texts::t(u"这不是 iCalendar 日历文件（.ics），没有导入任何节假日。")});

    FileDialog::setNextFileName(QString()); // the file dialog cancelled
    page->importCalendar();

    QCOMPARE(namesAndDates(f.context().plans.holiday()), QStringList {texts::t(u"校庆 2026-11-20~2026-11-20")});
    QCOMPARE(page->model()->rowCount(), 1);
    // The plan folder comes into being with the first save, so its absence proves that nothing was
    // written.
    QVERIFY(!std::filesystem::exists(f.planFolder()));
}

void HolidayImportDialogTest::exportWritesTheListThatImportsBack()
{
    AppFixture f;
    QVERIFY(f.start());
    PlanListPage* page = openHolidayPage(f);
    // With an empty list there is nothing to export, so only the import may be enabled.
    page->updateMenu();
    QCOMPARE(page->action(PlanListPage::ImportCalendar)->text(), texts::t(u"从日历文件导入(&I)…"));
    QCOMPARE(page->action(PlanListPage::ExportCalendar)->text(), texts::t(u"导出为日历文件(&X)…"));
    QVERIFY(page->action(PlanListPage::ImportCalendar)->isEnabled());
    QVERIFY(!page->action(PlanListPage::ExportCalendar)->isEnabled());

    // A day of the week that no calendar gives, as a hand-made file may hold it: the module
    // reads that value from the program's table of the times that do not pack.
    SystemTime mayDay = at(2026, 5, 1);
    mayDay.dayOfWeek = 9;
    // Not in date order: the import gives 元旦 first, then 寒假 and 劳动节, which the checks of
    // back.holidays rely on.
    const std::vector<HolidayRange> list = {holiday(u"寒假", at(2026, 1, 24), at(2026, 2, 22)),
                                            holiday(u"元旦", at(2026, 1, 1), at(2026, 1, 1)),
                                            holiday(u"劳动节", mayDay, mayDay)};
    test::fill(f.context().plans, list);
    page->refillList();
    page->updateMenu();
    QVERIFY(page->action(PlanListPage::ExportCalendar)->isEnabled());

    const std::filesystem::path file = f.home.root() / "exported.ics";
    FileDialog::setNextSaveFileName(QString::fromStdString(file.string()));
    page->action(PlanListPage::ExportCalendar)->trigger();
    // The message names only holidays, as there are no make-up workdays to export. With some, it
    // gives both counts.
    QCOMPARE(MessageBox::shownTexts(),
             QStringList {texts::t(u"已导出 3 个节假日到：\n") + QString::fromStdString(file.string())});

    const ical::CalendarFileText written = ical::readCalendarFile(file);
    QVERIFY(!written.error);
    // iCalendar lines end with CR LF, so the line break is part of what is searched for.
    QVERIFY(written.bytes.find("X-WR-CALNAME:排除节假日\r\n") != std::string::npos);
    const ical::HolidayImport back = ical::importHolidays(written.bytes, ical::defaultSpan(2026));
    QCOMPARE(back.holidays.size(), std::size_t(3));
    QVERIFY(back.holidays[0].name == u"元旦" && back.holidays[1].name == u"寒假" && back.holidays[2].name == u"劳动节");
    // The impossible day of the week must not shift the date: 劳动节 comes back as 2026-05-01.
    QVERIFY(back.holidays[2].first.year == 2026 && back.holidays[2].first.month == 5 && back.holidays[2].first.day == 1);
    QVERIFY2(!std::filesystem::exists(f.planFolder()), "an export saves nothing");
}

// Makes a main() that creates the QApplication the widgets need. The .moc file has to be included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(HolidayImportDialogTest)
#include "HolidayImportDialogTest.moc"
