// The tab pane: the start page from the options, the column widths shared by the plan pages,
// and the options saved on every change of tab.

#include "AppFixture.h"
#include "PlanFixtures.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

// For use before start() to have a value taken up; the file is replaced as a whole, so options
// left out of the text are absent.
void writeOptions(AppFixture& f, const std::string& text)
{
    test::writeFile(f.settingsFolder() / "options.ini", text);
}

// Reads the file itself, so a check on it proves that a change was saved and not merely kept in
// memory.
QString optionsText(AppFixture& f)
{
    return QString::fromStdString(test::readFile(f.settingsFolder() / "options.ini"));
}

// Lists of different lengths saved by an earlier run: 2 one-time, 3 daily, 4 weekly,
// 5 monthly plans and 6 holiday ranges.
void saveListsOfEveryKind(AppFixture& f)
{
    PlanStore store(f.planFolder(), f.clock);
    // The list passed in serves to name the record type; the records go in through the store. They
    // are called by prefix and index, so four weekly plans are w0 to w3, and a row's text tells
    // its list and place.
    auto fill = [&store](auto& list, char prefix, int count) {
        using Record = typename std::decay_t<decltype(list)>::value_type;
        for (int i = 0; i < count; ++i)
            store.append(test::sampleRecord<Record>(QStringLiteral("%1%2").arg(prefix).arg(i).toStdU16String(), i));
    };
    fill(store.once(), 'o', 2);
    fill(store.everyday(), 'd', 3);
    fill(store.everyweek(), 'w', 4);
    fill(store.everymonth(), 'm', 5);
    fill(store.holiday(), 'h', 6);
    for (PlanKind kind : kAllPlanKinds)
        QVERIFY(store.save(kind).ok);
}

// The rows each page's view holds, tab by tab.
QList<int> viewRows(const TabPane* pane)
{
    // The header's count is taken from the view, so it shows how many rows the view has been
    // given, which may be fewer than the model knows of.
    QList<int> rows;
    for (int tab = 0; tab <= TabPane::kHolidayTab; ++tab)
        rows.append(pane->pageAt(tab)->list()->verticalHeader()->count());
    return rows;
}

} // namespace

class TabPaneTest : public QObject {
    Q_OBJECT
private slots:
    void tabTexts();
    void startPageFromOptions_data();
    void startPageFromOptions();
    void outOfRangeIndexStartsOnWeeklyTab();
    void widthsTravelBetweenPlanPages();
    void everyChangeSavesTheOptions();
    void viewsGetTheirRowsWhenFirstShown_data();
    void viewsGetTheirRowsWhenFirstShown();
};

void TabPaneTest::tabTexts()
{
    AppFixture f;
    QVERIFY(f.start());
    const QTabWidget* tabs = f.app().mainWindow()->tabPane()->tabControl();
    QCOMPARE(tabs->count(), 6);
    // The spaces around the first four texts are part of them; the last two have none.
    const QStringList expected {texts::t(u" 一次性定时播放 "), texts::t(u" 每天定时播放 "), texts::t(u" 每周定时播放 "),
                                texts::t(u" 每月定时播放 "), texts::t(u"排除节假日"), texts::t(u"校历")};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(tabs->tabText(i), expected[i]);
}

void TabPaneTest::startPageFromOptions_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("tab");
    QTest::newRow("one-time") << "0" << 0;
    QTest::newRow("monthly") << "3" << 3;
    // The holiday tab is never restored.
    QTest::newRow("holiday") << "4" << 2;
    // A number beyond the tabs leads to the weekly tab, as the holiday index does.
    QTest::newRow("beyond") << "9" << 2;
}

void TabPaneTest::startPageFromOptions()
{
    QFETCH(QString, stored);
    QFETCH(int, tab);
    AppFixture f;
    writeOptions(f, "[options]\ntab_index=" + stored.toStdString() + "\nvolume=9500\nbMute=0\n");
    QVERIFY(f.start());
    TabPane* pane = f.app().mainWindow()->tabPane();
    QCOMPARE(pane->tabControl()->currentIndex(), tab);
    // Both ways to the page must agree: the one shown now and the one belonging to the tab's
    // index.
    QCOMPARE(pane->currentPage(), pane->pageAt(tab));
    QVERIFY(pane->currentPage()->isVisible());
}

void TabPaneTest::outOfRangeIndexStartsOnWeeklyTab()
{
    AppFixture f;
    QVERIFY(f.start());
    // Whatever puts a value outside 0..4 into the options, the pane starts on tab 2.
    f.context().options.tabIndex = 7;
    TabPane pane(f.context());
    QCOMPARE(pane.tabControl()->currentIndex(), 2);
    // The pane also puts the corrected index back into the options, so the 7 does not linger
    // there.
    QCOMPARE(f.context().options.tabIndex, 2);
}

void TabPaneTest::widthsTravelBetweenPlanPages()
{
    AppFixture f;
    writeOptions(f, "[options]\ntab_index=1\nvolume=9500\nbMute=0\n");
    QVERIFY(f.start());
    TabPane* pane = f.app().mainWindow()->tabPane();
    QTabWidget* tabs = pane->tabControl();
    QCOMPARE(tabs->currentIndex(), 1);

    QTableView* daily = pane->page(PlanKind::everyday)->list();
    daily->setColumnWidth(1, 250);
    daily->setColumnWidth(7, 90);
    // Taken after both changes, so it is the full set of widths expected to move on.
    const QVector<int> dailyWidths = pane->page(PlanKind::everyday)->columnWidths();

    // Through the holiday page, which neither takes nor gives.
    QTableView* holidays = pane->page(PlanKind::holiday)->list();
    tabs->setCurrentIndex(4);
    // The widths are picked up as the daily page is left, even though the page now opened has no
    // use for them.
    QCOMPARE(pane->sharedColumnWidths(), dailyWidths);
    QCOMPARE(holidays->columnWidth(1), 60);
    // A width that no plan page has: if leaving the holiday page handed its widths on, the
    // comparison after the next change of tab would fail.
    holidays->setColumnWidth(1, 33);

    tabs->setCurrentIndex(2);
    QCOMPARE(pane->page(PlanKind::everyweek)->columnWidths(), dailyWidths);
    QCOMPARE(pane->sharedColumnWidths(), dailyWidths);

    // Widths set on the weekly page go on to the monthly page.
    pane->page(PlanKind::everyweek)->list()->setColumnWidth(4, 111);
    tabs->setCurrentIndex(3);
    // Column 4 comes from the weekly page, while column 1 still has the 250 set on the daily page:
    // a page passes on what it received together with its own changes.
    QCOMPARE(pane->page(PlanKind::everymonth)->list()->columnWidth(4), 111);
    QCOMPARE(pane->page(PlanKind::everymonth)->list()->columnWidth(1), 250);
    QCOMPARE(holidays->columnWidth(1), 33);
}

void TabPaneTest::everyChangeSavesTheOptions()
{
    AppFixture f;
    // The 7 is kept as a number and comes back as 7, not turned into 0 or 1.
    writeOptions(f, "[options]\ntab_index=2\nvolume=10000\nbMute=7\n[other]\nkey=1\n");
    QVERIFY(f.start());
    QTabWidget* tabs = f.app().mainWindow()->tabPane()->tabControl();

    tabs->setCurrentIndex(4);
    // The holiday tab is stored like the list tabs, although a start with this value opens the
    // weekly tab instead.
    QCOMPARE(f.context().options.tabIndex, 4);
    QString text = optionsText(f);
    QVERIFY2(text.contains(QStringLiteral("tab_index=4")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("volume=10000")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("bMute=7")), qPrintable(text));
    // The foreign group is gone: saving writes the file anew from the known options and does not
    // merge them into the old text.
    QVERIFY2(!text.contains(QStringLiteral("other")), qPrintable(text));

    // Sets a known value, so that the calendar tab opened next can be seen to leave it alone.
    tabs->setCurrentIndex(0);
    QVERIFY(optionsText(f).contains(QStringLiteral("tab_index=0")));
    // The calendar tab is no value an older program knows: the option keeps the list tab.
    tabs->setCurrentIndex(TabPane::kCalendarTab);
    QCOMPARE(f.context().options.tabIndex, 0);
    QVERIFY(optionsText(f).contains(QStringLiteral("tab_index=0")));
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

// Each list has one number per tab, from one-time to holiday. After opening, the view of the start
// tab still has its rows and the opened one has gained its own; the other three stay at 0.
void TabPaneTest::viewsGetTheirRowsWhenFirstShown_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QList<int>>("atStart");
    QTest::addColumn<QList<int>>("afterOpening");
    QTest::newRow("one-time, then holiday") << 0 << 4 << QList<int> {2, 0, 0, 0, 0} << QList<int> {2, 0, 0, 0, 6};
    QTest::newRow("daily, then one-time") << 1 << 0 << QList<int> {0, 3, 0, 0, 0} << QList<int> {2, 3, 0, 0, 0};
    QTest::newRow("weekly, then monthly") << 2 << 3 << QList<int> {0, 0, 4, 0, 0} << QList<int> {0, 0, 4, 5, 0};
    QTest::newRow("monthly, then daily") << 3 << 1 << QList<int> {0, 0, 0, 5, 0} << QList<int> {0, 3, 0, 5, 0};
}

void TabPaneTest::viewsGetTheirRowsWhenFirstShown()
{
    QFETCH(int, start);
    QFETCH(int, opened);
    QFETCH(QList<int>, atStart);
    QFETCH(QList<int>, afterOpening);
    AppFixture f;
    saveListsOfEveryKind(f);
    writeOptions(f, "[options]\ntab_index=" + std::to_string(start) + "\nvolume=9500\nbMute=0\n");
    QVERIFY(f.start());
    TabPane* pane = f.app().mainWindow()->tabPane();

    // Every page counts its rows; only the page shown with the window has given them to its view.
    QList<int> counts;
    // Asks the models, which know the length of their lists before any view has been shown.
    for (int tab = 0; tab <= TabPane::kHolidayTab; ++tab)
        counts.append(pane->pageAt(tab)->model()->rows());
    QCOMPARE(counts, (QList<int> {2, 3, 4, 5, 6}));
    QCOMPARE(viewRows(pane), atStart);

    // Opening a tab gives its page's rows to the view; going back keeps them.
    pane->tabControl()->setCurrentIndex(opened);
    QCOMPARE(viewRows(pane), afterOpening);
    // Going back is the case where rows could be dropped or given twice; the counts must stay as
    // they were.
    pane->tabControl()->setCurrentIndex(start);
    QCOMPARE(viewRows(pane), afterOpening);
    const PlanListModel* model = pane->pageAt(opened)->model();
    // Reads the name in the last row of the opened tab. For "weekly, then monthly" that is row 4,
    // column 1, and the letter at index 3, so m4. Holidays have no row number, so their name is in
    // column 0: h5.
    QCOMPARE(model->data(model->index(afterOpening[opened] - 1, opened == TabPane::kHolidayTab ? 0 : 1), Qt::DisplayRole),
             QVariant(QStringLiteral("%1%2").arg(QLatin1Char("odwmh"[opened])).arg(afterOpening[opened] - 1)));
}

QTEST_MAIN(TabPaneTest)
#include "TabPaneTest.moc"
