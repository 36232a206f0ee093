// The now-playing pane and the log pane: their rows, their menus with the enabling of their
// items, and what the items do.

#include "AppFixture.h"

#include "ui/Texts.h"
#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "ui/DesktopLinks.h"
#include "ui/LogPane.h"
#include "ui/NowPlayingPane.h"
#include "ui/SidePanel.h"

#include <QAction>
#include <QMimeData>
#include <QTableWidget>
#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

namespace {

// Gives one text per column. A cell without an item becomes an empty string, so the list has as
// many entries as the table has columns, and comparing it with a whole row checks the column count
// as well.
QStringList rowTexts(const QTableWidget* list, int row)
{
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts.append(list->item(row, c) ? list->item(row, c)->text() : QString());
    return texts;
}

} // namespace

// Each test starts an AppFixture of its own, queues requests or fires commands through it, and
// reads the panes back. Playback moves only when a test advances the fixture's clock and ticks.
// The external opener and the environment variables belong to the whole process, not to the
// fixture, so they have to be put back.
class PanesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test, a failed one too. The openers installed below write to a
    // list local to their test, so none may outlive it.
    void cleanup() { setExternalOpenerForTests(nullptr); }
    void queuedRequestsShowTheirRows();
    void stopNeedsASelectedRow();
    void stoppingTheFirstRowMovesTheOthersUp();
    void logRowsAndTheLogFile();
    void webAddressesThatAreNotSetOpenNothing();
    void theHomePageEntryShowsItsAddress();
    void droppedFilesReachTheSidePanel();
};

void PanesTest::queuedRequestsShowTheirRows()
{
    AppFixture f;
    QVERIFY(f.start());
    const QTableWidget* list = f.app().mainWindow()->nowPlayingPane()->list();
    PlayRequest request = f.request(u"早操");
    // Taken before the request is moved into the queue, after which its fields can no longer be
    // relied on.
    const QString path = QString::fromStdU16String(request.contentPath);
    f.context().playQueue.enqueue(std::move(request));
    // No tick has run yet: the row must be there as soon as enqueue returns.
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(rowTexts(list, 0), (QStringList {texts::t(u"早操"), texts::t(u"正在初始化…"), path, texts::t(u"顺次循环")}));
    QCOMPARE(list->item(0, 3)->textAlignment(), int(Qt::AlignCenter));

    // The tick after the start writes the progress.
    f.tickPlayback();
    // The first tick starts the playback. One second later the second tick reports it, hence 1 of
    // 600.
    f.clock.advanceSeconds(1);
    f.tickPlayback();
    QCOMPARE(list->item(0, 1)->text(), texts::t(u"已播放 1/600 秒"));
}

void PanesTest::stopNeedsASelectedRow()
{
    AppFixture f;
    QVERIFY(f.start());
    NowPlayingPane* pane = f.app().mainWindow()->nowPlayingPane();
    // The enabling is worked out in updateMenu, so it is called again before each look at the
    // action.
    pane->updateMenu();
    QCOMPARE(pane->stopAction()->text(), texts::t(u"终止播放(&S)"));
    QVERIFY(!pane->stopAction()->isEnabled());

    f.context().playQueue.enqueue(f.request(u"a"));
    f.tickPlayback();
    pane->updateMenu();
    // A playing row is not enough; it has to be selected.
    QVERIFY(!pane->stopAction()->isEnabled());
    // With nothing selected the command does nothing.
    pane->stopSelected();
    QCOMPARE(f.context().playQueue.size(), 1);

    pane->list()->selectRow(0);
    pane->updateMenu();
    QVERIFY(pane->stopAction()->isEnabled());
    // trigger does nothing on a disabled action, so this step relies on the enabling checked just
    // above.
    pane->stopAction()->trigger();
    QCOMPARE(f.context().playQueue.size(), 0);
    QCOMPARE(pane->list()->rowCount(), 0);
    // The stop writes exactly one line, with no second outcome beside it.
    QCOMPARE(f.logLines().size(), 1);
    QVERIFY(f.logLines()[0].contains(texts::t(u"用户终止播放")));
}

void PanesTest::stoppingTheFirstRowMovesTheOthersUp()
{
    AppFixture f;
    QVERIFY(f.start());
    NowPlayingPane* pane = f.app().mainWindow()->nowPlayingPane();
    for (const char16_t* name : {u"a", u"b", u"c"})
        f.context().playQueue.enqueue(f.request(name));
    f.tickPlayback(); // a starts; b and c wait
    f.clock.advanceSeconds(1);
    f.tickPlayback(); // a's progress; b starts
    f.clock.advanceSeconds(1);
    f.tickPlayback(); // both progress; c starts
    // Request a started at the first tick and two seconds have passed since; b started at the
    // second tick and has played for one.
    QCOMPARE(pane->list()->item(0, 1)->text(), texts::t(u"已播放 2/600 秒"));
    // Copied as text before the stop, because the rows these cells belong to are about to move.
    const QString progressOfB = pane->list()->item(1, 1)->text();
    const QString progressOfC = pane->list()->item(2, 1)->text();
    QCOMPARE(progressOfB, texts::t(u"已播放 1/600 秒"));

    pane->list()->selectRow(0);
    pane->stopSelected();
    QCOMPARE(pane->list()->rowCount(), 2);
    QCOMPARE(pane->list()->item(0, 0)->text(), QStringLiteral("b"));
    QCOMPARE(pane->list()->item(1, 0)->text(), QStringLiteral("c"));
    // Names and progress must move together. Had only the names moved, row 0 would still show the
    // 2 seconds of a instead of the 1 second of b.
    QCOMPARE(pane->list()->item(0, 1)->text(), progressOfB);
    QCOMPARE(pane->list()->item(1, 1)->text(), progressOfC);
}

void PanesTest::logRowsAndTheLogFile()
{
    AppFixture f;
    QVERIFY(f.start());
    LogPane* pane = f.app().mainWindow()->logPane();
    // Written straight to the log, so no playback is needed to get a row.
    f.context().playLog.logOutcome(PlayOutcome::completed, u"早操", u"/music", u"300 秒");
    QCOMPARE(pane->list()->rowCount(), 1);
    QCOMPARE(pane->list()->item(0, 1)->text(), texts::t(u"成功完成"));
    QCOMPARE(pane->list()->item(0, 2)->text(), texts::t(u"名称：早操 ◆ 成功完成 ◆ /music ◆ 300 秒"));

    QList<QUrl> opened;
    // With the opener replaced, the addresses are collected and no outside program starts.
    setExternalOpenerForTests([&](const QUrl& url) { opened.append(url); });
    QCOMPARE(pane->viewLogAction()->text(), texts::t(u"查看日志文件(&V)"));
    QVERIFY(pane->viewLogAction()->isEnabled());
    pane->viewLogAction()->trigger();
    // Comparing the whole list also proves that the file was opened only once.
    QCOMPARE(opened, QList<QUrl> {QUrl::fromLocalFile(QString::fromStdString(f.logFile().string()))});
}

void PanesTest::webAddressesThatAreNotSetOpenNothing()
{
    // Set up before the fixture starts, so that addresses in the environment of whoever runs the
    // tests do not leak in.
    qunsetenv("SONAVELL_PRODUCT_HOST");
    qunsetenv("SONAVELL_URL_FAQ");
    qunsetenv("SONAVELL_URL_BRAND");
    qputenv("SONAVELL_URL_BLOG", "http://127.0.0.1:9/blog/");
    AppFixture f;
    QVERIFY(f.start());
    QList<QUrl> opened;
    setExternalOpenerForTests([&](const QUrl& url) { opened.append(url); });
    MainWindow* window = f.app().mainWindow();
    // Called directly and not through the menu actions: those are disabled here, and triggering
    // them would prove nothing.
    window->runCommand(MainWindow::Command::faq);
    window->runCommand(MainWindow::Command::homePage);
    QVERIFY(opened.isEmpty());
    window->runCommand(MainWindow::Command::blog);
    QCOMPARE(opened, QList<QUrl> {QUrl(QStringLiteral("http://127.0.0.1:9/blog/"))});

    // Every entry without an address is greyed and says why; the blog's entry is not.
    int disabled = 0;
    for (QAction* action : window->findChildren<QAction*>()) {
        using Command = MainWindow::Command;
        // Actions that carry no command are skipped. Reading a command from their data would give
        // the default value, which could be mistaken for a real command.
        if (action->data().metaType() != QMetaType::fromType<Command>())
            continue;
        const Command command = action->data().value<Command>();
        if (command == Command::blog) {
            QVERIFY(action->isEnabled());
        } else if (command == Command::faq || command == Command::homePage || command == Command::newBrand) {
            QVERIFY(!action->isEnabled());
            QCOMPARE(action->toolTip(), texts::webPageNotSet());
            ++disabled;
        }
    }
    // 2 + 5 + 1 + 1 = 9. The count also keeps the loop from passing when it finds no such actions
    // at all.
    QCOMPARE(disabled, 9); // two under 操作, five FAQ entries, the home page, the brand
    qunsetenv("SONAVELL_URL_BLOG");
}

void PanesTest::theHomePageEntryShowsItsAddress()
{
    qputenv("SONAVELL_URL_HOME", "https://school.example.org/bells/");
    AppFixture f;
    QVERIFY(f.start());
    QList<QUrl> opened;
    setExternalOpenerForTests([&](const QUrl& url) { opened.append(url); });
    MainWindow* window = f.app().mainWindow();
    QAction* home = window->findChild<QAction*>(QStringLiteral("homePageCommand"));
    // findChild gives null when no action has this name, so this must come before the first use.
    QVERIFY(home);
    QVERIFY(home->isEnabled());
    QCOMPARE(home->text(), texts::t(u"产品主页(&H)（https://school.example.org/bells/）"));
    home->trigger();
    QCOMPARE(opened, QList<QUrl> {QUrl(QStringLiteral("https://school.example.org/bells/"))});
    qunsetenv("SONAVELL_URL_HOME");
}

void PanesTest::droppedFilesReachTheSidePanel()
{
    AppFixture f;
    QVERIFY(f.start());
    MainWindow* window = f.app().mainWindow();
    int alerts = 0;
    window->sidePanel()->setAlertSound([&] { ++alerts; });

    // The file really exists, so its absence cannot be what sets off the alert.
    test::writeFile(f.home.root() / "notes.txt", "x");
    QMimeData data;
    // The MP3 file comes second on purpose: a window that searched for the first suitable path
    // would take it and stay silent.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((f.home.root() / "notes.txt").string())),
                  QUrl::fromLocalFile(QStringLiteral("/elsewhere/a.mp3"))});
    // Over the plan area, away from the side panel's own drop handling: the window takes it.
    QWidget* target = window->tabPane();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Qt passes a drop to the widget that accepted the drag before it, so the enter event has to
    // go first.
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Only the first path counts, and it is no MP3 file: the alert sounds once.
    QCOMPARE(alerts, 1);
}

QTEST_MAIN(PanesTest)
#include "PanesTest.moc"
