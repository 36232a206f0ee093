// The plan and holiday pages: what each cell shows, when each menu item is enabled, and what
// each command does to the list, the rows and the files, and how a page never shown keeps
// its rows from its view until it is.

#include "PlanBuilders.h"
#include "AppFixture.h"
#include "ModalWatcher.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "calendar/Calendar.h"
#include "editing/KindEditLock.h"
#include "plans/PlanPair.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"
#include "ui/PlanRowTexts.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace sonavell;
using sonavell::test::at;
using sonavell::uitest::AppFixture;

namespace {

// Limits the play by 60 seconds, not by plays, as limitByCount is left at its default. Tests that
// care about other fields change them on the returned plan.
EverydayPlan daily(const char16_t* name, int hour = 8, int minute = 0)
{
    EverydayPlan plan;
    setText(plan.name, name);
    plan.hour = hour;
    plan.minute = minute;
    setText(plan.content.contentPath, u"/music/a.mp3");
    plan.content.limitValue = 60;
    // Stored dates must be real dates, even when the range is not used.
    plan.dateRange = {at(2024, 1, 1), at(2024, 1, 1)};
    return plan;
}

OncePlan once(const char16_t* name, const SystemTime& fireAt)
{
    OncePlan plan;
    setText(plan.name, name);
    plan.fireAt = fireAt;
    setText(plan.content.contentPath, u"/music/a.mp3");
    plan.content.limitValue = 60;
    return plan;
}

// Both ends are stored as given, and both days belong to the range: a holiday of one day has the
// same start and end.
HolidayRange holiday(const char16_t* name, const SystemTime& start, const SystemTime& end)
{
    HolidayRange range;
    setText(range.name, name);
    range.dateRange = {start, end};
    return range;
}

// The selection is built through the view's selection model, the one the page's commands work
// from, so no mouse events are needed. Old selections are dropped first.
void select(PlanListPage* page, const QList<int>& rows)
{
    QItemSelectionModel* selection = page->list()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(page->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Asks the model as a view does, through rowCount() and the display role. For a page that has not
// been shown, rowCount() is 0 and the result is empty, even when the model's rows() is not.
QStringList column(const PlanListPage* page, int c)
{
    QStringList texts;
    for (int row = 0; row < page->model()->rowCount(); ++row)
        texts.append(page->model()->data(page->model()->index(row, c), Qt::DisplayRole).toString());
    return texts;
}

// The names that a fresh store reads back from the kind's files.
QStringList savedNames(AppFixture& f, PlanKind kind)
{
    PlanStore store(f.planFolder(), f.clock);
    store.load(kind);
    QStringList names;
    // visit() hands over the list of the given kind, whose record type differs from kind to kind.
    // The generic lambda fits them all, since it needs nothing but a name in the record.
    auto collect = [&](const auto& list) {
        for (const auto& record : list)
            names.append(QString::fromStdU16String(textOf(record.name)));
    };
    store.visit(kind, collect);
    return names;
}

// Leaves the start to the test, which can thus change the fixture's options first, as the test of
// a failing save does. The tests ask for tabs and pages after f.start() has succeeded.
struct Started {
    AppFixture f;
    TabPane* tabs() { return f.app().mainWindow()->tabPane(); }
    // The kind's page, opened as the user opens it: its tab is made current.
    PlanListPage* page(PlanKind kind)
    {
        tabs()->tabControl()->setCurrentIndex(int(kind));
        return tabs()->page(kind);
    }
};

} // namespace

class PlanPagesTest : public QObject {
    Q_OBJECT
private slots:
    void cellTexts_data();
    void cellTexts();
    void holidayCellTexts();
    void menuItemsAndTheirOrder();
    void menuEnabling_data();
    void menuEnabling();
    void deleteAsksFirst();
    void openDialogHoldsTheKindsEditLock();
    void deleteRenumbersAndSaves();
    void disableAndEnableSaveEveryTime();
    void sortIsStableAndSaved();
    void sortNeedsTwoPlans();
    void schedulerRemovesOnceRows();
    void appendAndUpdateRows();
    void saveFailureIsShownByThePage();
    void unopenedPageGivesItsRowsWhenFirstShown();
    void readingAndPaintingAPageIsNoChange();
};

// The cell texts come from free functions over a record, so these rows need no window. The second
// argument is the row's index from 0, and the first cell shows it from 1: index 4 gives "5" and
// index 9 gives "10".
void PlanPagesTest::cellTexts_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("expected");

    EverydayPlan morning = daily(u"早操", 8, 5);
    // With limitByCount set, limitValue counts plays, so 3 is shown as three times. The other rows
    // leave it unset, and their value is shown in seconds.
    morning.content.limitByCount = 1;
    morning.content.limitValue = 3;
    morning.limitDateRange = 1;
    morning.dateRange = {at(2014, 1, 5), at(2014, 2, 10)};
    QTest::newRow("daily with range and plays")
        << planRowTexts(morning, 0)
        << QStringList {"1", texts::t(u"早操"), texts::t(u"已启用"), texts::t(u"每天的8点5分"), "/music/a.mp3",
                        texts::t(u"3 次"), texts::t(u"顺次循环"), "2014/01/05 ~ 2014/02/10"};

    EveryweekPlan weekly;
    setText(weekly.name, u"升旗");
    weekly.disabled = 1;
    // The array starts with Sunday, but the text counts Monday as 1 and puts Sunday last as 7.
    // Entries 0, 1 and 3 are therefore shown as 1,3,7.
    weekly.weekdays = {1, 1, 0, 1, 0, 0, 0}; // Sunday, Monday, Wednesday
    weekly.hour = 7;
    weekly.minute = 30;
    weekly.content.isFolder = 1;
    weekly.content.randomOrder = 1;
    weekly.content.limitValue = 120;
    setText(weekly.content.contentPath, u"/music");
    QTest::newRow("weekly folder at random")
        << planRowTexts(weekly, 4)
        << QStringList {"5", texts::t(u"升旗"), texts::t(u"已禁用"), texts::t(u"7点30分（周1,3,7）"), "/music",
                        texts::t(u"120 秒"), texts::t(u"随机播放"), texts::t(u"不限制")};

    // Name and path stay unset and must give empty cells, not missing ones, or the later columns
    // would shift. The minute 0 is written as one digit in this text.
    EverymonthPlan monthly;
    monthly.dayOfMonth = 31;
    monthly.hour = 12;
    monthly.content.limitValue = 10;
    QTest::newRow("monthly on day 31")
        << planRowTexts(monthly, 9)
        << QStringList {"10", "", texts::t(u"已启用"), texts::t(u"每月31号的12点0分"), "", texts::t(u"10 秒"),
                        texts::t(u"顺次循环"), texts::t(u"不限制")};

    // The one-time text is a full date and time with two-digit parts, 09:05, unlike the spoken
    // form of the repeating kinds. Its last cell is empty rather than "not limited", and must
    // still be there to keep eight columns.
    QTest::newRow("one-time keeps an empty last column")
        << planRowTexts(once(u"考试", at(2014, 3, 8, 9, 5)), 1)
        << QStringList {"2", texts::t(u"考试"), texts::t(u"已启用"), "2014-03-08 09:05", "/music/a.mp3",
                        texts::t(u"60 秒"), texts::t(u"顺次循环"), ""};
}

void PlanPagesTest::cellTexts()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, expected);
    QCOMPARE(row, expected);
}

void PlanPagesTest::holidayCellTexts()
{
    // Holiday rows have four cells and no number in front, so the state is in cell 1 here and in
    // cell 2 on the plan pages.
    HolidayRange range = holiday(u"国庆", at(2024, 10, 1), at(2024, 10, 7));
    QCOMPARE(holidayRowTexts(range), (QStringList {texts::t(u"国庆"), texts::t(u"已启用"), "2024-10-01", "2024-10-07"}));
    range.disabled = 1;
    QCOMPARE(holidayRowTexts(range).at(1), texts::t(u"已禁用"));
}

void PlanPagesTest::menuItemsAndTheirOrder()
{
    Started s;
    QVERIFY(s.f.start());
    // Flattens a menu into one list of strings, with a dash for each separator and text plus
    // object name for each action. One comparison then covers the order, the grouping, the labels
    // and the names.
    auto layout = [](const QMenu* menu) {
        QStringList items;
        for (const QAction* action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("—")
                                               : action->text() + QStringLiteral(" ") + action->objectName());
        return items;
    };
    const QString sep = QStringLiteral("—");
    QCOMPARE(layout(s.page(PlanKind::everyday)->contextMenu()),
             (QStringList {texts::t(u"添加(&A)… add"), sep, texts::t(u"修改(&M)… modify"), sep, texts::t(u"删除(&D) delete"), sep,
                           texts::t(u"禁用(&B) disable"), texts::t(u"启用(&E) enable"), sep, texts::t(u"按名称排序(&S) sortByName")}));
    // The one-time menu has no Modify item, and the separator that would follow it is gone too, so
    // no two separators meet.
    QCOMPARE(layout(s.page(PlanKind::once)->contextMenu()),
             (QStringList {texts::t(u"添加(&A)… add"), sep, texts::t(u"删除(&D) delete"), sep, texts::t(u"禁用(&B) disable"),
                           texts::t(u"启用(&E) enable"), sep, texts::t(u"按名称排序(&S) sortByName")}));
    // The holiday page's menu adds the iCalendar import and export below the others.
    const QStringList calendarItems {sep, texts::t(u"从日历文件导入(&I)… importCalendar"),
                                     texts::t(u"导出为日历文件(&X)… exportCalendar")};
    QCOMPARE(layout(s.page(PlanKind::holiday)->contextMenu()),
             layout(s.page(PlanKind::everyday)->contextMenu()) + calendarItems);
}

// The two flags depend on different things. Row commands need a selected row, whatever the number
// of plans; sorting needs at least two plans, whatever is selected. One plan selected thus gives
// true and false, two plans with none selected false and true.
void PlanPagesTest::menuEnabling_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("plans");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("rowCommands");
    QTest::addColumn<bool>("sort");
    for (PlanKind kind : kAllPlanKinds) {
        const QByteArray name = pageObjectName(kind).toLatin1();
        QTest::newRow(name + " empty") << int(kind) << 0 << QList<int> {} << false << false;
        QTest::newRow(name + " one, none selected") << int(kind) << 1 << QList<int> {} << false << false;
        QTest::newRow(name + " one selected") << int(kind) << 1 << QList<int> {0} << true << false;
        QTest::newRow(name + " two, none selected") << int(kind) << 2 << QList<int> {} << false << true;
        QTest::newRow(name + " two selected") << int(kind) << 2 << QList<int> {0, 1} << true << true;
    }
}

void PlanPagesTest::menuEnabling()
{
    QFETCH(int, kind);
    QFETCH(int, plans);
    QFETCH(QList<int>, selected);
    QFETCH(bool, rowCommands);
    QFETCH(bool, sort);

    Started s;
    QVERIFY(s.f.start());
    // The records go straight into the store, which does not tell the page. The page shows them
    // after refillList() below.
    for (int i = 0; i < plans; ++i) {
        switch (PlanKind(kind)) {
        case PlanKind::once: s.f.context().plans.append(once(u"o", at(2030, 1, 1, 8))); break;
        case PlanKind::everyday: s.f.context().plans.append(daily(u"d")); break;
        case PlanKind::everyweek: s.f.context().plans.append(EveryweekPlan {}); break;
        case PlanKind::everymonth: s.f.context().plans.append(EverymonthPlan {}); break;
        case PlanKind::holiday: s.f.context().plans.append(holiday(u"h", at(2030, 1, 1), at(2030, 1, 2))); break;
        }
    }
    PlanListPage* page = s.page(PlanKind(kind));
    page->refillList();
    QCOMPARE(page->model()->rowCount(), plans);
    select(page, selected);
    // Works out the enabled states from the rows and the selection of this moment, so it has to
    // come after both are in place.
    page->updateMenu();

    QVERIFY(page->action(PlanListPage::Add)->isEnabled());
    for (auto command : {PlanListPage::Delete, PlanListPage::Disable, PlanListPage::Enable})
        QCOMPARE(page->action(command)->isEnabled(), rowCommands);
    // On the one-time page action() gives null for Modify, so it must be tested before any use of
    // the pointer.
    if (PlanKind(kind) == PlanKind::once)
        QVERIFY(page->action(PlanListPage::Modify) == nullptr);
    else
        QCOMPARE(page->action(PlanListPage::Modify)->isEnabled(), rowCommands);
    QCOMPARE(page->action(PlanListPage::SortByName)->isEnabled(), sort);
}

void PlanPagesTest::deleteAsksFirst()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::everyday);
    test::fill(s.f.context().plans, std::vector<EverydayPlan> {daily(u"a"), daily(u"b")});
    page->refillList();
    select(page, {0});

    // Set before the trigger, because the question is asked and answered inside that call.
    MessageBox::setNextAnswer(QMessageBox::No);
    page->action(PlanListPage::Delete)->trigger();
    QCOMPARE(MessageBox::shownTexts(), QStringList {texts::t(u"确定删除吗？")});
    QCOMPARE(page->model()->rowCount(), 2);
    QCOMPARE(s.f.context().plans.everyday().size(), std::size_t(2));
    // The folder does not exist after the start, and the first save creates it. Its absence proves
    // that the refused delete wrote nothing.
    QVERIFY(!std::filesystem::exists(s.f.planFolder()));
}

void PlanPagesTest::openDialogHoldsTheKindsEditLock()
{
    Started s;
    QVERIFY(s.f.start());
    // Nothing has been saved yet, so the folder for the locks has to be made here.
    std::filesystem::create_directories(s.f.planFolder());
    PlanListPage* page = s.page(PlanKind::everyday);
    bool heldWhileOpen = false;
    bool otherKindFree = false;
    test::ModalWatcher act(QStringLiteral("EverydayPlanDialog"), [&](QDialog* dialog) {
        // A second lock object on the same folder and kind sees the page's lock as held elsewhere,
        // although both are in this process. That lets the test observe it from inside the dialog.
        heldWhileOpen = KindEditLock(s.f.planFolder(), PlanKind::everyday).heldElsewhere();
        otherKindFree = KindEditLock(s.f.planFolder(), PlanKind::everyweek).held();
        // Closes the dialog without a plan. Otherwise the trigger below would not return.
        dialog->reject();
    });
    page->action(PlanListPage::Add)->trigger();
    QVERIFY(act.triggered());
    QVERIFY(heldWhileOpen);
    QVERIFY(otherKindFree);
    // After the dialog has closed, a new lock can be had for the kind, so the page has let go of
    // its own.
    QVERIFY(KindEditLock(s.f.planFolder(), PlanKind::everyday).held());

}

void PlanPagesTest::deleteRenumbersAndSaves()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::everyday);
    test::fill(s.f.context().plans, std::vector<EverydayPlan> {daily(u"p1"), daily(u"p2"), daily(u"p3"), daily(u"p4"), daily(u"p5")});
    page->refillList();
    // Rows 1 and 3 are p2 and p4, with a row to keep between them. Removing p2 first moves p4 to
    // row 2, so a delete that then used the old number 3 would take p5 and leave p4.
    select(page, {1, 3});

    MessageBox::setNextAnswer(QMessageBox::Yes);
    page->deleteSelected();
    QCOMPARE(column(page, 0), (QStringList {"1", "2", "3"}));
    QCOMPARE(column(page, 1), (QStringList {"p1", "p3", "p5"}));
    QCOMPARE(savedNames(s.f, PlanKind::everyday), (QStringList {"p1", "p3", "p5"}));

    // The holiday page has no row numbers, and deletes alike.
    PlanListPage* holidays = s.page(PlanKind::holiday);
    test::fill(s.f.context().plans, std::vector<HolidayRange> {holiday(u"h1", at(2030, 1, 1), at(2030, 1, 1)),
                                     holiday(u"h2", at(2030, 2, 1), at(2030, 2, 1))});
    holidays->refillList();
    select(holidays, {0, 1});
    holidays->deleteSelected();
    QCOMPARE(holidays->model()->rowCount(), 0);
    QVERIFY(savedNames(s.f, PlanKind::holiday).isEmpty());
    // An empty list is saved as well. Without this check, the empty result above could also mean
    // that no file was written.
    QVERIFY(std::filesystem::exists(s.f.planFolder() / "holiday_c"));
}

void PlanPagesTest::disableAndEnableSaveEveryTime()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::once);
    test::fill(s.f.context().plans, std::vector<OncePlan> {once(u"a", at(2030, 1, 1, 8)), once(u"b", at(2030, 1, 2, 8)),
                                  once(u"c", at(2030, 1, 3, 8)), once(u"d", at(2030, 1, 4, 8))});
    page->refillList();
    // The selection has a gap, so a command that treated it as one block from first to last would
    // wrongly disable "b" in row 1.
    select(page, {0, 2, 3});
    page->action(PlanListPage::Disable)->trigger();
    QCOMPARE(column(page, 2), (QStringList {texts::disabled(), texts::enabled(), texts::disabled(), texts::disabled()}));
    QCOMPARE(s.f.context().plans.once()[2].disabled, 1);

    PlanStore saved(s.f.planFolder(), s.f.clock);
    saved.load(PlanKind::once);
    // All four plans must be in the files, not just the three that changed: a save writes the
    // whole list of the kind.
    QCOMPARE(saved.once().size(), std::size_t(4));
    QCOMPARE(saved.once()[3].disabled, 1);

    // Enabling with nothing to change still saves: the files are written again.
    select(page, {1});
    // "b" is already enabled, so the files would read the same before and after. The stamp of the
    // pair is what can tell that they were written again.
    PlanPairStamp before = stampPlanPair(s.f.planFolder(), PlanKind::once);
    page->enableSelected();
    QVERIFY(stampPlanPair(s.f.planFolder(), PlanKind::once) != before);
    QCOMPARE(column(page, 2).at(1), texts::enabled());

    // With no selection, the command changes nothing but still saves.
    select(page, {});
    before = stampPlanPair(s.f.planFolder(), PlanKind::once);
    page->disableSelected();
    QVERIFY(stampPlanPair(s.f.planFolder(), PlanKind::once) != before);
    QCOMPARE(column(page, 2).at(1), texts::enabled());
}

void PlanPagesTest::sortIsStableAndSaved()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::everyday);
    // "bell" and "Bell" are equal when case is ignored, so they must keep their order. Sorting
    // with case would give Alarm, Bell, bell. The hours 1, 2 and 3 mark the records, and the time
    // column then shows 2, 1, 3: whole plans moved, not just names.
    test::fill(s.f.context().plans, std::vector<EverydayPlan> {daily(u"bell", 1), daily(u"Alarm", 2), daily(u"Bell", 3)});
    page->refillList();
    page->action(PlanListPage::SortByName)->trigger();
    QCOMPARE(column(page, 1), (QStringList {"Alarm", "bell", "Bell"}));
    QCOMPARE(column(page, 3), (QStringList {texts::t(u"每天的2点0分"), texts::t(u"每天的1点0分"), texts::t(u"每天的3点0分")}));
    // The numbers belong to the rows and not to the plans, so they still count from 1 after the
    // sort.
    QCOMPARE(column(page, 0), (QStringList {"1", "2", "3"}));
    QCOMPARE(savedNames(s.f, PlanKind::everyday), (QStringList {"Alarm", "bell", "Bell"}));
    QVERIFY(page->list()->selectionModel()->selectedRows().isEmpty());
}

void PlanPagesTest::sortNeedsTwoPlans()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::holiday);
    test::fill(s.f.context().plans, std::vector<HolidayRange> {holiday(u"only", at(2030, 1, 1), at(2030, 1, 1))});
    page->refillList();
    // Called directly, because the menu action is disabled for a single plan and its trigger would
    // do nothing. The method itself has to stop before it saves.
    page->sortByName();
    QVERIFY(!std::filesystem::exists(s.f.planFolder()));
}

void PlanPagesTest::schedulerRemovesOnceRows()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::once);
    PlanStore& plans = s.f.context().plans;
    test::fill(plans, std::vector {once(u"first", at(2030, 1, 1, 8)), once(u"second", at(2030, 1, 2, 8)),
                                   once(u"third", at(2030, 1, 3, 8))});
    page->refillList();

    // As the scheduler does: erase the record, then tell the page.
    plans.removeOncePlans(std::vector<std::size_t> {1});
    page->removeOnceRow(1);
    QCOMPARE(column(page, 0), (QStringList {"1", "2"}));
    QCOMPARE(column(page, 1), (QStringList {"first", "third"}));
    // The scheduler's change is not saved.
    QVERIFY(!std::filesystem::exists(s.f.planFolder()));
}

void PlanPagesTest::appendAndUpdateRows()
{
    Started s;
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::everymonth);
    PlanStore& plans = s.f.context().plans;
    EverymonthPlan plan;
    plan.dayOfMonth = 1;
    setText(plan.name, u"月初");
    // The record must be in the store before the page is told, as appendRow() takes no argument
    // and shows the record at the end of the list.
    plans.append(plan);
    page->appendRow();
    QCOMPARE(column(page, 1), QStringList {texts::t(u"月初")});
    QVERIFY(page->list()->selectionModel()->selectedRows().isEmpty());

    // Changes the record behind the page's back. updateRow() then has the row's texts made anew,
    // and the day goes from 1 to 15 on screen.
    test::modify<EverymonthPlan>(plans, 0, [](EverymonthPlan& p) { p.dayOfMonth = 15; });
    page->updateRow(0);
    QCOMPARE(column(page, 3), QStringList {texts::t(u"每月15号的0点0分")});
}

void PlanPagesTest::saveFailureIsShownByThePage()
{
    Started s;
    // A file where a folder above the plan folder must be: no save can succeed, as root too.
    test::writeFile(s.f.home.root() / "blocked", "x");
    // Has to be set before the start, when the program takes its paths from the options.
    s.f.options.paths.planFolder = s.f.home.root() / "blocked" / "Sonavell";
    QVERIFY(s.f.start());
    PlanListPage* page = s.page(PlanKind::everyday);
    test::fill(s.f.context().plans, std::vector<EverydayPlan> {daily(u"a")});
    page->refillList();
    select(page, {0});
    page->disableSelected();
    // One failed save must give one message. The text after its first line is left open, since the
    // test checks just the beginning.
    QCOMPARE(MessageBox::shownTexts().size(), 1);
    QVERIFY(MessageBox::shownTexts().constFirst().startsWith(texts::t(u"写文件失败：\n")));
    // The change stays in memory and on screen.
    QCOMPARE(column(page, 2), QStringList {texts::disabled()});
}

void PlanPagesTest::unopenedPageGivesItsRowsWhenFirstShown()
{
    Started s;
    QVERIFY(s.f.start());
    // The program starts on the weekly tab: the one-time page has never been shown.
    PlanListPage* page = s.tabs()->page(PlanKind::once);
    PlanListModel* model = page->model();
    QVERIFY(!page->isVisible());
    // The spies are in place before the first change, so their counts cover everything the model
    // tells its views during the test.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // The header's section count is what the view has been told, which can differ from what the
    // model holds.
    auto viewRows = [page] { return page->list()->verticalHeader()->count(); };

    PlanStore& plans = s.f.context().plans;
    const std::vector<OncePlan>& list = plans.once();
    test::fill(plans, std::vector {once(u"b", at(2030, 1, 2, 8)), once(u"a", at(2030, 1, 1, 8)),
                                   once(u"d", at(2030, 1, 4, 8)), once(u"c", at(2030, 1, 3, 8))});
    page->refillList();
    // rows() counts what the model really has, while rowCount() is the answer to the view. Until
    // the page is shown the first is 4 and the second 0.
    QCOMPARE(model->rows(), 4);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(viewRows(), 0);

    plans.append(once(u"e", at(2030, 1, 5, 8)));
    page->appendRow();
    // "e" was appended as the fifth record, so its index is 4. Updating it must work without a
    // signal, though the view knows of no such row.
    page->updateRow(4);
    QCOMPARE(model->rows(), 5);

    // As the scheduler drops a fired plan: erase, then tell the page. "d" goes.
    plans.removeOncePlans(std::vector<std::size_t> {2});
    page->removeOnceRow(2);
    QCOMPARE(model->rows(), 4);

    // The model's removal still erases the records it is given. "e" goes.
    model->removeRows(3, 3, [&] { plans.erase(PlanKind::once, 3); });
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(model->rows(), 3);

    // The page's commands work on it as on a page in view: a delete with nothing selected
    // keeps every row, and the sort reorders and saves.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    page->deleteSelected();
    QCOMPARE(model->rows(), 3);
    page->sortByName();
    QCOMPARE(savedNames(s.f, PlanKind::once), (QStringList {"a", "b", "c"}));
    page->updateMenu();
    QVERIFY(page->action(PlanListPage::SortByName)->isEnabled());
    QVERIFY(!page->action(PlanListPage::Delete)->isEnabled());

    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(viewRows(), 0);
    // Sizes cannot be negative, so a sum of 0 means that none of the four signals was sent.
    QCOMPARE(resets.size() + inserted.size() + removed.size() + changed.size(), 0);

    // Opened: one reset gives the view every row, in the list's order.
    page = s.page(PlanKind::once);
    QVERIFY(page->isVisible());
    // One reset replaces all the changes held back so far. Sending them one by one now would refer
    // to rows that the view has never known.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(viewRows(), 3);
    QCOMPARE(column(page, 0), (QStringList {"1", "2", "3"}));
    QCOMPARE(column(page, 1), (QStringList {"a", "b", "c"}));
    QCOMPARE(column(page, 3), (QStringList {"2030-01-01 08:00", "2030-01-02 08:00", "2030-01-03 08:00"}));

    // From then on the view follows every row operation, and showing the page again does not
    // reset it.
    plans.removeOncePlans(std::vector<std::size_t> {0});
    page->removeOnceRow(0);
    // The page is in view now, so a removal is reported as one removed row and not as a reset,
    // which would cost the view its selection.
    QCOMPARE(removed.size(), 1);
    QCOMPARE(viewRows(), 2);
    QCOMPARE(column(page, 0), (QStringList {"1", "2"}));
    QCOMPARE(column(page, 1), (QStringList {"b", "c"}));
    s.page(PlanKind::everyday);
    s.page(PlanKind::once);
    QCOMPARE(resets.size(), 1);
    // Of "b" and "c" left in the list, row 1 is "c". The delete must reach both the store and the
    // view.
    select(page, {1});
    page->deleteSelected();
    QCOMPARE(column(page, 1), QStringList {"b"});
    QCOMPARE(viewRows(), 1);
}

// The scheduler checks a list whole after every change of it; showing, painting, scrolling
// and reading the rows of a page must not count as one.
void PlanPagesTest::readingAndPaintingAPageIsNoChange()
{
    Started s;
    QVERIFY(s.f.start());
    PlanStore& plans = s.f.context().plans;
    std::vector<EverydayPlan> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(daily(u"p", 8, i % 60));
    test::fill(plans, many);
    test::fill(plans, std::vector {once(u"o", at(2030, 1, 1, 8))});
    test::fill(plans, std::vector {holiday(u"h", at(2030, 1, 1), at(2030, 1, 2))});
    for (PlanKind kind : kAllPlanKinds)
        s.page(kind)->refillList();

    // Taken after the lists are filled, since filling them is a change and raises the number.
    const std::uint64_t before = plans.revision();
    for (PlanKind kind : kAllPlanKinds) {
        PlanListPage* page = s.page(kind);
        QTableView* view = page->list();
        // Grabbing makes the view paint, so the cells in sight are read on the way. The second
        // grab, after the scroll, does so for the last rows.
        QVERIFY(!view->grab().isNull());
        view->scrollToBottom();
        QVERIFY(!view->grab().isNull());
        for (int c = 0; c < page->model()->columnCount(); ++c)
            column(page, c);
        // The weekly and monthly lists are empty in this test. Index 0 is invalid there and
        // selects nothing, so updateMenu() is tried without a selection too.
        select(page, {0});
        page->updateMenu();
    }
    // One number stands for the whole store, so a change to a list of any kind during the loop
    // would show here.
    QCOMPARE(plans.revision(), before);
}

QTEST_MAIN(PlanPagesTest)
#include "PlanPagesTest.moc"
