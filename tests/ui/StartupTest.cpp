// Start-up: what a first start leaves behind, the window and its panes, and the checks
// that refuse to run on a broken installation.

#include "PlanBuilders.h"
#include "AppFixture.h"
#include "qt/QtEventPoster.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "app/PaneLayout.h"
#include "app/TabPane.h"
#include "system/TickTimer.h"
#include "app/TitleStrip.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

// Separators are kept as a dash, so a comparison also covers where they stand. A submenu appears
// by its title, without its items.
QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Separators and submenu titles are passed over because they stand for no command. The result can
// thus be shorter than that of itemTexts: the operations menu has 11 texts, 4 of them separators,
// and 7 commands.
QList<MainWindow::Command> itemCommands(const QMenu* menu)
{
    QList<MainWindow::Command> commands;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator() && !action->menu())
            commands.append(action->data().value<MainWindow::Command>());
    }
    return commands;
}

} // namespace

// Each test has its own AppFixture, so nothing carries over from one to the next. Files, options
// and clock are prepared between constructing the fixture and calling start(), since that call is
// what builds the application from them.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartShowsEmptyWeeklyTab();
    void panesFollowTheLayoutTable_data();
    void panesFollowTheLayoutTable();
    void windowHasItsPanesAndMinimumSize();
    void menusCarryEveryItemAndCommand();
    void listsHaveTheirColumns();
    void storedPlansAreShownAtStart();
    void ticksDriveTheSchedulerAndPlayback();
    void brokenInstallationIsRefused_data();
    void brokenInstallationIsRefused();
};

void StartupTest::firstStartShowsEmptyWeeklyTab()
{
    AppFixture f;
    QVERIFY(f.start());
    QCOMPARE(f.app().state(), Application::State::running);
    MainWindow* window = f.app().mainWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), texts::appTitle());

    TabPane* tabs = window->tabPane();
    // With no options stored, the weekly tab at index 2 is the one to start on.
    QCOMPARE(tabs->tabControl()->currentIndex(), 2);
    QCOMPARE(tabs->tabControl()->tabText(2), texts::t(u" 每周定时播放 "));
    QCOMPARE(tabs->currentPage()->kind(), PlanKind::everyweek);
    // All the lists are checked, not just the one on show, since a page behind another tab could
    // hold rows unseen.
    for (PlanKind kind : kAllPlanKinds)
        QCOMPARE(tabs->page(kind)->model()->rowCount(), 0);
    QCOMPARE(window->nowPlayingPane()->list()->rowCount(), 0);
    QCOMPARE(window->logPane()->list()->rowCount(), 0);

    // The log file is created at once but stays empty: an ordinary start has nothing to report.
    QVERIFY(std::filesystem::is_regular_file(f.logFile()));
    QCOMPARE(std::filesystem::file_size(f.logFile()), std::uintmax_t(0));
    // Starting alone creates no plan folder; storedPlansAreShownAtStart gets one by saving a plan
    // through the store.
    QVERIFY(!std::filesystem::exists(f.planFolder()));
    QVERIFY(std::filesystem::exists(f.options.markerFolder / "SonavellMutex"));
    // MessageBox keeps the texts it was asked to show, so an empty list proves that the start
    // raised no message.
    QVERIFY(MessageBox::shownTexts().isEmpty());
    // The timers were left off by the fixture, but the tick driver exists.
    QVERIFY(f.app().tickTimer() != nullptr);
}

// The left width is the client width less the 216 pixels of the side panel. The tab height is what
// remains after three title strips of 26 and the two lower panes: for 800 pixels, 800 - 78 - 180 -
// 188 = 354.
void StartupTest::panesFollowTheLayoutTable_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("leftWidth");
    QTest::addColumn<int>("tabHeight");
    QTest::addColumn<int>("playingHeight");
    QTest::addColumn<int>("logHeight");
    // Up to 505 pixels of height the lower panes have their fixed heights.
    QTest::newRow("narrowest") << QSize(600, 505) << 384 << 255 << 82 << 90;
    // Below 505 pixels the tab pane alone gives way. The strips (78) and the lower panes (82 and
    // 90) take 250 of the 255 pixels, which leaves it 5.
    QTest::newRow("short") << QSize(800, 255) << 584 << 5 << 82 << 90;
    // Taller, each lower pane takes a third of the extra height, at most 150 pixels more.
    QTest::newRow("large") << QSize(1200, 800) << 984 << 354 << 180 << 188;
    // Here the limit applies: 1058 - 505 = 553, a third of which is 184, cut to 150, giving 232
    // and 240. In the row before, 295 extra pixels give 98 to each pane, the fraction dropped,
    // hence 180 and 188.
    QTest::newRow("full screen") << QSize(1920, 1058) << 1704 << 508 << 232 << 240;
}

void StartupTest::panesFollowTheLayoutTable()
{
    QFETCH(QSize, client);
    QFETCH(int, leftWidth);
    QFETCH(int, tabHeight);
    QFETCH(int, playingHeight);
    QFETCH(int, logHeight);
    const int w = client.width();
    const int h = client.height();
    // paneRects works from a size alone, so the layout is checked without a window, also for sizes
    // below the window's minimum.
    const PaneRects r = paneRects(client);
    QCOMPARE(r.sidePanel, QRect(w - 216, 0, 216, h));
    QCOMPARE(r.planTitleStrip, QRect(0, 0, leftWidth, 26));
    QCOMPARE(r.tabPane, QRect(0, 26, leftWidth, tabHeight));
    QCOMPARE(r.playingTitleStrip, QRect(0, 26 + tabHeight, leftWidth, 26));
    QCOMPARE(r.nowPlayingPane, QRect(0, 52 + tabHeight, leftWidth, playingHeight));
    // The playing pane is placed from the top and the log strip from the bottom. They meet without
    // gap or overlap only if the heights add up: for 800 pixels, 52 + 354 + 180 = 586 and 800 -
    // 188 - 26 = 586.
    QCOMPARE(r.logTitleStrip, QRect(0, h - logHeight - 26, leftWidth, 26));
    QCOMPARE(r.logPane, QRect(0, h - logHeight, leftWidth, logHeight));
}

void StartupTest::windowHasItsPanesAndMinimumSize()
{
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    // The same size as the "narrowest" row of the layout table.
    QCOMPARE(window->minimumSize(), QSize(600, 505));

    window->resize(900, 700);
    // The client area gets its size from the window's layout, which may come after resize() has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(window->clientArea()->width() > 0, 5000);
    // The expected places are worked out from the size the client area really has, not from 900 by
    // 700, so the check holds whatever the menu bar and the platform take away.
    const PaneRects r = paneRects(window->clientArea()->size());
    QCOMPARE(window->tabPane()->geometry(), r.tabPane);
    QCOMPARE(window->nowPlayingPane()->geometry(), r.nowPlayingPane);
    QCOMPARE(window->logPane()->geometry(), r.logPane);
    QCOMPARE(window->planTitleStrip()->geometry(), r.planTitleStrip);

    // A strip shows its line in two parts. Joining them checks the full wording and leaves open
    // where the line is divided.
    QCOMPARE(window->planTitleStrip()->title() + window->planTitleStrip()->hint(),
             texts::t(u"播放计划：（编辑：请在列表框中点击鼠标右键）"));
    QCOMPARE(window->playingTitleStrip()->title() + window->playingTitleStrip()->hint(),
             texts::t(u"正在播放：（终止：请在列表框中点击鼠标右键）"));
    QCOMPARE(window->logTitleStrip()->title() + window->logTitleStrip()->hint(),
             texts::t(u"运行日志：（更多日志：请在列表框中点击鼠标右键）"));
}

void StartupTest::menusCarryEveryItemAndCommand()
{
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    const QList<QAction*> top = window->menuBar()->actions();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), texts::t(u"操作(&O)"));
    QCOMPARE(top[1]->text(), texts::t(u"帮助(&H)"));

    const QMenu* operations = top[0]->menu();
    // The order counts as much as the wording, and the dashes fix where the groups of items begin
    // and end.
    QCOMPARE(itemTexts(operations),
             (QStringList {texts::t(u"开机自动运行(&L)…"), texts::t(u"—"), texts::t(u"播放计划备份与恢复(&B)…"),
                           texts::t(u"播放日程(&S)…"), texts::t(u"—"), texts::t(u"防止电脑待机、休眠、睡眠(&P) \t 系统设置→电源"), texts::menuTimedPower(), texts::t(u"—"),
                           texts::t(u"最小化到托盘(&T)"), texts::t(u"—"), texts::t(u"退出(&Q)")}));
    using Command = MainWindow::Command;
    // The two power items both carry Command::faq, so the command by itself does not tell which of
    // them was chosen.
    QCOMPARE(itemCommands(operations),
             (QList<Command> {Command::autostart, Command::backup, Command::runSheet, Command::faq, Command::faq, Command::toTray, Command::exit}));

    const QMenu* help = top[1]->menu();
    QList<QAction*> helpItems = help->actions();
    // The help window first, on F1.
    QCOMPARE(helpItems[0]->text(), texts::t(u"帮助内容(&C)"));
    QCOMPARE(helpItems[0]->shortcut(), QKeySequence(Qt::Key_F1));
    QVERIFY(helpItems[1]->isSeparator());
    // From here on the indexes count without the help item and its separator: helpItems[2] is the
    // fifth action of the menu itself.
    helpItems.remove(0, 2);
    QCOMPARE(helpItems[0]->text(), texts::t(u"常见问题解答(&F)"));
    const QMenu* faq = helpItems[0]->menu();
    QVERIFY(faq);
    // Five texts here and five commands below mean that the submenu has neither separators nor
    // further submenus.
    QCOMPARE(itemTexts(faq).size(), 5);
    QVERIFY(itemTexts(faq).contains(texts::t(u"列表框中如何选择多行(&M) \t 按Shift或Ctrl键可点选多行")));
    QVERIFY(itemTexts(faq).contains(texts::t(u"更多(&E)…")));
    QCOMPARE(itemCommands(faq), QList<Command>(5, Command::faq));
    // Only the beginning is compared, so the item may go on with more text after its name.
    QVERIFY(helpItems[2]->text().startsWith(texts::t(u"产品主页(&H)")));
    QCOMPARE(helpItems[3]->text(), texts::t(u"访问博客(&B)"));
    QCOMPARE(helpItems[5]->text(), texts::t(u"关于(&A)"));
    // The FAQ submenu adds nothing to this list, since itemCommands passes over actions that have
    // a menu. Its place is between help and homePage.
    QCOMPARE(itemCommands(help), (QList<Command> {Command::help, Command::homePage, Command::blog, Command::about, Command::newBrand}));
}

void StartupTest::listsHaveTheirColumns()
{
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();

    // The headers come from the model, so one helper serves both the table widgets and the plan
    // lists.
    auto headers = [](const QAbstractItemModel* model) {
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        return texts;
    };
    // Column widths belong to the view and not to the model, hence a second helper that takes the
    // view.
    auto widths = [](const QTableView* view) {
        QList<int> list;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            list.append(view->columnWidth(c));
        return list;
    };

    const QTableWidget* playing = window->nowPlayingPane()->list();
    QCOMPARE(headers(playing->model()), (QStringList {texts::t(u"计划名称"), texts::t(u"播放进度"), texts::t(u"播放内容"), texts::t(u"播放顺序")}));
    QCOMPARE(widths(playing), (QList<int> {185, 170, 375, 68}));
    // One playback at a time can be selected here, whereas the plan lists below allow several
    // whole rows.
    QCOMPARE(playing->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(playing->verticalHeader()->defaultSectionSize(), 20);

    const QTableWidget* log = window->logPane()->list();
    QCOMPARE(headers(log->model()), (QStringList {texts::t(u"消息生成时间"), texts::t(u"消息分类"), texts::t(u"消息描述")}));
    QCOMPARE(widths(log), (QList<int> {138, 120, 650}));

    const QTableView* weekly = window->tabPane()->page(PlanKind::everyweek)->list();
    QCOMPARE(headers(weekly->model()),
             (QStringList {texts::t(u"行号"), texts::t(u"计划名称"), texts::t(u"状态"), texts::t(u"何时播放"), texts::t(u"播放内容"),
                           texts::t(u"播放时长（或次数）"), texts::t(u"播放顺序"), texts::t(u"限制日期范围")}));
    QCOMPARE(widths(weekly), (QList<int> {42, 185, 55, 175, 375, 125, 70, 168}));
    QCOMPARE(weekly->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(weekly->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(weekly->showGrid());
    QCOMPARE(weekly->verticalHeader()->defaultSectionSize(), 20);

    // The holiday page is not on show at the start, yet its columns already have their widths. It
    // has four columns of its own in place of the eight of the weekly list.
    const QTableView* holiday = window->tabPane()->page(PlanKind::holiday)->list();
    QCOMPARE(headers(holiday->model()), (QStringList {texts::t(u"节假日名称"), texts::t(u"状态"), texts::t(u"开始日期"), texts::t(u"结束日期")}));
    QCOMPARE(widths(holiday), (QList<int> {185, 60, 130, 130}));
}

void StartupTest::storedPlansAreShownAtStart()
{
    AppFixture f;
    {
        // Plans saved by an earlier run, through the store itself.
        PlanStore store(f.planFolder(), f.clock);
        EverydayPlan morning;
        setText(morning.name, u"早操");
        morning.hour = 8;
        morning.minute = 5;
        morning.content.limitValue = 300;
        morning.dateRange = {test::at(2024, 1, 1), test::at(2024, 1, 1)};
        store.append(morning);
        QVERIFY(store.save(PlanKind::everyday).ok);
    }
    // Started on the daily tab.
    test::writeFile(f.settingsFolder() / "options.ini", "[options]\ntab_index=1\nvolume=9500\nbMute=0\n");
    QVERIFY(f.start());
    const PlanListModel* model = f.app().mainWindow()->tabPane()->page(PlanKind::everyday)->model();
    QCOMPARE(model->rowCount(), 1);
    // Column 0 holds the row number, so the name is in column 1 and the time in column 3.
    QCOMPARE(model->rowTexts(0).at(1), texts::t(u"早操"));
    // Hour and minute are written without leading zeros: 8:05 reads as 8点5分.
    QCOMPARE(model->rowTexts(0).at(3), texts::t(u"每天的8点5分"));
}

void StartupTest::ticksDriveTheSchedulerAndPlayback()
{
    AppFixture f;
    QtEventPoster poster;
    f.audio.setPoster(&poster);
    // The fixture leaves the timers off; this test needs real ticks and has to ask for them before
    // start().
    f.options.startTimers = true;
    // Half a second before the hour, so that no plan is due while the lists are being filled. The
    // clock moves only when the test sets it.
    f.clock.set(test::at(2024, 3, 4, 7, 59, 59, 500));
    QVERIFY(f.start());
    QVERIFY(f.app().tickTimer()->isActive());

    // A one-time plan due at 08:00 and one for later; the scheduler drops the first row when
    // it fires, and the playback tick starts it.
    OncePlan due;
    setText(due.name, u"开考");
    due.fireAt = test::at(2024, 3, 4, 8, 0);
    due.content.limitValue = 60;
    // The path is borrowed from a request of the fixture, so that both plans name the content the
    // fixture's own requests use.
    const std::u16string file = f.request(u"x").contentPath;
    setText(due.content.contentPath, file);
    // A copy, so the two plans differ in name and time and in nothing else.
    OncePlan later = due;
    setText(later.name, u"收卷");
    later.fireAt = test::at(2024, 3, 4, 10, 0);
    test::fill(f.context().plans, std::vector<OncePlan> {due, later});
    TabPane* tabs = f.app().mainWindow()->tabPane();
    // The start was on the weekly tab; the one-time page has to be brought to the front first.
    tabs->tabControl()->setCurrentIndex(0);
    PlanListPage* page = tabs->page(PlanKind::once);
    // The plans went straight into the context, past the page, so the list must be told to read
    // them again.
    page->refillList();

    // From this moment the first plan is due by 30 milliseconds and the second is two hours away.
    // The test calls neither the scheduler nor the playback; it waits for the running timer to do
    // so.
    f.clock.set(test::at(2024, 3, 4, 8, 0, 0, 30));
    QTRY_COMPARE_WITH_TIMEOUT(page->model()->rowCount(), 1, 5000);
    // The remaining plan was row 2 and is now numbered 1, so the numbers follow the position and
    // do not stay with the plan.
    QCOMPARE(page->model()->rowTexts(0).at(0), QStringLiteral("1"));
    QCOMPARE(page->model()->rowTexts(0).at(1), texts::t(u"收卷"));
    QCOMPARE(f.context().playQueue.size(), 1);
    // The tick that queued it also started it: scheduler first, then playback.
    QTRY_VERIFY_WITH_TIMEOUT(f.context().playQueue.at(0).playing, 5000);
    // The pane must show the started plan as well, not just the queue behind it.
    QCOMPARE(f.app().mainWindow()->nowPlayingPane()->list()->item(0, 0)->text(), texts::t(u"开考"));
}

// Each row breaks the installation in its own way and names the single message expected. The two
// bools stand for files, the probe for what the audio side reports about its media parts.
void StartupTest::brokenInstallationIsRefused_data()
{
    QTest::addColumn<bool>("withChord");
    QTest::addColumn<bool>("withMp3val");
    QTest::addColumn<int>("probe"); // a MediaCheck
    QTest::addColumn<QString>("message");
    // The values travel as int, a type that test data holds without further declaration, and are
    // turned back into MediaCheck by the test.
    const int complete = int(MediaCheck::complete);
    const int programPart = int(MediaCheck::programPartMissing);
    const int frameworkPart = int(MediaCheck::frameworkPartMissing);
    QTest::newRow("no chord.wav") << false << true << complete << texts::t(u"文件有缺失，请重装本软件");
    QTest::newRow("no mp3val") << true << false << complete << texts::t(u"文件有缺失，请重装本软件");
    // Two things are wrong here, and the message is the one for the files: they are checked ahead
    // of the media framework, whose own message would differ.
    QTest::newRow("files first") << false << true << frameworkPart << texts::t(u"文件有缺失，请重装本软件");
    QTest::newRow("no decoder") << true << true << programPart << texts::t(u"文件有缺失，请重新安装 Sonavell");
    QTest::newRow("no media framework") << true << true << frameworkPart << texts::t(u"系统环境有问题，请修复或重装 GStreamer");
}

void StartupTest::brokenInstallationIsRefused()
{
    QFETCH(bool, withChord);
    QFETCH(bool, withMp3val);
    QFETCH(int, probe);
    QFETCH(QString, message);

    AppFixture f;
    // The damage is done before start(), which is where the checks run.
    if (!withChord)
        std::filesystem::remove(f.options.dataFolder / "chord.wav");
    if (!withMp3val)
        f.options.mp3valPath.clear();
    f.audio.probeResult = MediaCheck(probe);

    QVERIFY(!f.start());
    QCOMPARE(f.app().state(), Application::State::refused);
    // Comparing with a list of one also proves that no second message follows the first.
    QCOMPARE(MessageBox::shownTexts(), QStringList {message});
    // The refusal comes before anything is built: no window, no tick timer and no online checks
    // are left to run.
    QVERIFY(f.app().mainWindow() == nullptr);
    QVERIFY(f.app().tickTimer() == nullptr);
    QVERIFY(f.app().onlineChecks() == nullptr);
}

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
