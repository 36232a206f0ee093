// One window program and one player per user: a second window start hands its command line
// to the first, and while the service holds the player lock the window edits and plays
// nothing.

#include "AppFixture.h"
#include "PlanBuilders.h"

#include "app/MainWindow.h"
#include "app/TabPane.h"
#include "app/TrayIcon.h"
#include "player/PlayerEngine.h"
#include "system/InstanceLock.h"
#include "ui/NowPlayingPane.h"
#include "ui/Texts.h"
#include "ui/PlanListModel.h"
#include "ui/PlanListPage.h"

#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

// The player lock decides the mode at start: taken by this window it gives the player, held by
// another program the editor. A lock that cannot be made at all still gives the player.
class PlayerModesTest : public QObject {
    Q_OBJECT
private slots:
    // The forced tray answer is static and would leak into the next test. cleanup() runs after a
    // failed test too, so the reset is not skipped.
    void cleanup() { TrayIcon::setAvailableForTests(std::nullopt); }

    void aSecondWindowHandsOverItsCommandLineAndPlaysNothing()
    {
        TrayIcon::setAvailableForTests(true);
        AppFixture f;
        QVERIFY(f.start());
        QCOMPARE(f.app().mode(), Application::Mode::player);
        // The player lock is held: a service started now is refused.
        InstanceLock service(f.options.markerFolder, InstanceLock::kPlayerLock);
        // A refused lock can still tell who holds it. The space in the expected "sonavell "
        // matters, because without it the service's own name "sonavelld" would match as well.
        QVERIFY(!service.tryAcquire("sonavelld"));
        QVERIFY(QString::fromStdString(service.holder()).startsWith(QLatin1String("sonavell ")));

        // The window is hidden first, so that a command line handed over can be seen to show it or
        // to leave it hidden.
        f.app().mainWindow()->runCommand(MainWindow::Command::toTray);
        QVERIFY(!f.app().mainWindow()->isVisible());

        struct Case {
            QStringList arguments;
            bool visibleAfter;
        };
        // The order counts: the start with "1" must leave the window hidden, and the one without
        // arguments then shows it. Turned round, the window would already be visible when the
        // first case is checked.
        for (const Case& c : {Case {{QStringLiteral("1")}, false}, Case {{}, true}}) {
            test::FakeClock clock;
            Application second(f.options, clock, f.audio, f.random);
            QVERIFY(!second.start(c.arguments));
            QCOMPARE(second.state(), Application::State::handedOver);
            QVERIFY(second.mainWindow() == nullptr);
            QVERIFY(second.tickTimer() == nullptr);
            // Showing can be waited for and ends the wait early. Staying hidden cannot, so that
            // case gives the handed-over command 300 ms to arrive before the check.
            if (c.visibleAfter)
                QTRY_VERIFY_WITH_TIMEOUT(f.app().mainWindow()->isVisible(), 5000);
            else
                QTest::qWait(300);
            QCOMPARE(f.app().mainWindow()->isVisible(), c.visibleAfter);
        }
        QVERIFY(!f.app().mainWindow()->trayIcon()->isShown());
    }

    void withoutALockFileTheWindowPlaysAsItAlwaysDid()
    {
        AppFixture f;
        // Changed before start(), since the lock is taken there. The folder does not exist, so no
        // lock file can be opened in it.
        f.options.markerFolder = f.home.root() / "no such folder";
        QVERIFY(f.start());
        QCOMPARE(f.app().state(), Application::State::running);
        QCOMPARE(f.app().mode(), Application::Mode::player);
        QVERIFY(f.app().tickTimer() != nullptr);
    }

    void whileTheServicePlaysTheWindowEditsAndFollowsTheFiles()
    {
        AppFixture f;
        {
            PlanStore store(f.planFolder(), f.clock);
            test::fill(store, std::vector<EverydayPlan> {test::dailyPlan("A", 8, 0)});
            QVERIFY(store.save(PlanKind::everyday).ok);
        }
        // Held in an optional so that reset() can release the lock in the middle of the test, as
        // the end of the service would. It must be taken before f.start(), or the window would
        // become the player.
        std::optional<InstanceLock> service;
        service.emplace(f.options.markerFolder, InstanceLock::kPlayerLock);
        QVERIFY(service->tryAcquire("sonavelld"));
        QVERIFY(f.start());
        QCOMPARE(f.app().mode(), Application::Mode::editor);
        QVERIFY(f.app().mainWindow()->windowTitle().endsWith(texts::serviceIsPlaying()));
        QVERIFY(f.app().tickTimer() == nullptr);
        QVERIFY(!f.app().engine()->isPlaying());

        // Another program saves the daily list: the page shows it.
        PlanListPage* page = f.app().mainWindow()->tabPane()->page(PlanKind::everyday);
        f.app().mainWindow()->tabPane()->findChild<QTabWidget*>()->setCurrentIndex(1);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->model()->rowCount(), 1);
        {
            // This store shares nothing but the folder with the one inside the application, so the
            // second row can reach the page only through the files.
            PlanStore store(f.planFolder(), f.clock);
            test::fill(store, std::vector<EverydayPlan> {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});
            QVERIFY(store.save(PlanKind::everyday).ok);
        }
        QTRY_COMPARE_WITH_TIMEOUT(page->model()->rowCount(), 2, 5000);
        QCOMPARE(static_cast<const PlanStore&>(f.context().plans).everyday().size(), std::size_t(2));

        // While the service runs, the window stays the editor; once it has ended, the window plays.
        f.app().takeOverWhenTheServiceEnds();
        // The lock is still held at the first call, so the call changes nothing and may be
        // repeated at will.
        QCOMPARE(f.app().mode(), Application::Mode::editor);
        // Destroying the lock frees it, and the next call finds it free: the engine starts, the
        // tick timer is made and the title loses its note about the service, with no restart of
        // the window.
        service.reset();
        f.app().takeOverWhenTheServiceEnds();
        QCOMPARE(f.app().mode(), Application::Mode::player);
        QVERIFY(f.app().engine()->isPlaying());
        QVERIFY(f.app().tickTimer() != nullptr);
        QCOMPARE(f.app().mainWindow()->windowTitle(), texts::appTitle());
    }
};

QTEST_MAIN(PlayerModesTest)
#include "PlayerModesTest.moc"
