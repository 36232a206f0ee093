// The window program as the editor of a running sonavelld, on a private session bus: its
// now-playing pane shows the service's request, its stop command ends it with "用户终止播放",
// and its log pane shows the service's entry as it comes. Runs under dbus-run-session.

#include "AppFixture.h"
#include "PlanBuilders.h"
#include "TestAudioFiles.h"

#include "app/MainWindow.h"
#include "bus/PlayerBus.h"
#include "calendar/Calendar.h"
#include "system/InstanceLock.h"
#include "ui/LogPane.h"
#include "app/TitleStrip.h"
#include "ui/NowPlayingPane.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTableWidget>

#include <QtTest>

using namespace sonavell;
using sonavell::uitest::AppFixture;

// Runs the real sonavelld as a child process and the window program inside the test, joined by the
// session bus. Each test saves its plans first, starts the service, waits until its name is on the
// bus, and just then starts the window, which therefore comes up as an editor. From there on the
// service does the playing and checking, and the test reads what reaches the window's panes, the
// bus client and the log. The service's clock is shifted by libfaketime in its environment,
// separately from the fixture's own clock. Scope guards end the service and remove the lock folder
// when a check fails and the test returns early.
class ServiceEditorTest : public QObject {
    Q_OBJECT
private slots:
    void theWindowShowsAndStopsWhatTheServicePlays()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        AppFixture f;
        // The locks where the service finds them: the account's, for this home's plans.
        f.options.markerFolder = InstanceLock::defaultFolder();
        QVERIFY(!f.options.markerFolder.empty());
        // This folder lies outside the temporary home, so nothing else removes it. The error code
        // keeps remove_all from throwing while the scope is left.
        auto lockFolderRemoved = qScopeGuard([&] {
            std::error_code ignored;
            std::filesystem::remove_all(f.options.markerFolder, ignored);
        });
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's runtime and the fake clock's library deadlock at start-up: the plan
        // takes the next minute of the real clock instead.
        // At least five seconds away, so that the service has started by then.
        const QTime next = QTime::currentTime().addSecs(65);
        // Dropping the seconds leaves 5 to 65 seconds until the bell: at 10:00:54 it is 10:01, 6
        // seconds away, and at 10:00:55 it is 10:02, 65 seconds away.
        const int hour = next.hour(), minute = next.minute();
        // The longest wait of 65 seconds and ten more for the row to appear.
        const int firstRowMs = 75'000;
        const bool fakeClock = false;
#else
        const int hour = 8, minute = 0;
        // The service's clock starts two seconds before the bell.
        const int firstRowMs = 15'000;
        const bool fakeClock = true;
#endif
        const std::filesystem::path tone = f.home.root() / "long.mp3";
        test::ToneMp3 long_;
        // Long enough that the bell is still playing when the test has seen its progress, tried
        // the stale stop and come to the real one.
        long_.seconds = 30;
        QVERIFY(test::writeToneMp3(tone, long_));
        {
            // Saved before the service starts, so that the plan is there at its first reading.
            PlanStore store(f.planFolder(), f.clock);
            EverydayPlan plan = test::dailyPlan("bell", hour, minute);
            const std::u16string path = tone.u16string();
            plan.content.contentPath = path;
            plan.content.limitByCount = 0;
            plan.content.limitValue = 60;
            test::fill(store, std::vector<EverydayPlan> {plan});
            QVERIFY(store.save(PlanKind::everyday).ok);
        }

        QProcess service;
        // Starts from the test's own environment, which carries the address of the private session
        // bus.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (fakeClock) {
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"));
            // The @ sets the starting time, from which the clock runs on at its normal pace;
            // without it the time would stand still and the bell would never come.
            environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2024-03-04 07:59:58"));
            // The monotonic clock stays real, so timers and waits measured on it are not
            // disturbed.
            environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        }
        // Needs no sound device, yet sync=true consumes the audio at playing speed, so that
        // progress can be watched.
        environment.insert(QStringLiteral("SONAVELL_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        service.setProcessEnvironment(environment);
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start(QStringLiteral(SONAVELL_BINARY_DIR "/sonavelld"), {});
        QVERIFY(service.waitForStarted(10000));
        // Declared after the process, so it runs before the QProcess is destroyed. After a normal
        // end the state is NotRunning and it does nothing.
        auto ended = qScopeGuard([&] {
            if (service.state() != QProcess::NotRunning) {
                service.kill();
                service.waitForFinished(10000);
            }
        });
        QDBusConnectionInterface* daemon = QDBusConnection::sessionBus().interface();
        // The window chooses its mode as it starts; it has to find the service on the bus by then
        // to become an editor.
        QTRY_VERIFY_WITH_TIMEOUT(daemon->isServiceRegistered(QString::fromLatin1(bus::kServiceName)).value(), 15000);

        QVERIFY(f.start());
        QCOMPARE(f.app().mode(), Application::Mode::editor);
        f.app().serviceClient()->requestNowPlaying();
        NowPlayingPane* playing = f.app().mainWindow()->nowPlayingPane();
        // The service's request, with its progress, as the service's queue shows it.
        QTimer poll;
        // Asks five times a second, so that the pane follows the service's progress and soon loses
        // a row that has ended.
        connect(&poll, &QTimer::timeout, f.app().serviceClient(), &PlayerBusClient::requestNowPlaying);
        poll.start(200);
        QTRY_COMPARE_WITH_TIMEOUT(playing->rowCount(), 1, firstRowMs);
        QCOMPARE(playing->list()->item(0, 0)->text(), QStringLiteral("bell"));
        QCOMPARE(playing->list()->item(0, 2)->text(), QString::fromStdString(tone.string()));
        QTRY_VERIFY_WITH_TIMEOUT(playing->list()->item(0, 1)->text().startsWith(QStringLiteral("已播放")), 10000);
        // The window's own queue is empty: the row shown can only be the service's.
        QVERIFY(f.context().playQueue.size() == 0);

        // A client whose row is out of date stops nothing.
        QDBusInterface player(QString::fromLatin1(bus::kServiceName), QString::fromLatin1(bus::kObjectPath),
                              QString::fromLatin1(bus::kInterface));
        // Row 0 exists and the path is right, but the name differs. The service compares them with
        // its row and answers false, which is a valid reply and not a bus error.
        const QDBusReply<bool> stale = player.call(QStringLiteral("StopRow"), 0, QStringLiteral("another plan"),
                                                   QString::fromStdString(tone.string()));
        QVERIFY(stale.isValid());
        QVERIFY(!stale.value());
        // Six polls long: had the call stopped the bell, its row would be gone by now.
        QTest::qWait(1200);
        QCOMPARE(playing->rowCount(), 1);

        // stopSelected acts on the selected row, so the selection comes first.
        playing->list()->selectRow(0);
        playing->stopSelected();
        QTableWidget* log = f.app().mainWindow()->logPane()->list();
        QTRY_COMPARE_WITH_TIMEOUT(log->rowCount(), 1, 10000);
        QCOMPARE(log->item(0, 1)->text(), QStringLiteral("用户终止播放"));
        QCOMPARE(log->item(0, 2)->text(), QStringLiteral("名称：bell ◆ 用户终止播放 ◆ %1").arg(QString::fromStdString(tone.string())));
        QTRY_COMPARE_WITH_TIMEOUT(playing->rowCount(), 0, 5000);
        // A single line: the window shows the service's entry without logging the stop a second
        // time.
        const QStringList lines = f.logLines();
        QCOMPARE(lines.size(), 1);
        // The bell starts at 08:00:00 and is stopped within that minute, by the service's clock.
        // With the real clock the time is not known beforehand.
        if (fakeClock)
            QVERIFY(lines[0].startsWith(QStringLiteral("2024-03-04 08:00:")));
        QVERIFY(lines[0].endsWith(log->item(0, 2)->text()));

        // A request to end, not a kill: the service must shut down by itself and return 0.
        service.terminate();
        QVERIFY(service.waitForFinished(10000));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
    }

    // A bell whose file is gone: the service's pre-flight warning reaches the editing window's
    // notice mark, the bus with its fields, and the run sheet of both command lines.
    void theServicesWarningsReachTheWindowTheBusAndTheRunSheets()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the fake clock's library deadlocks with the sanitizer's runtime at start-up");
#endif
        AppFixture f;
        f.options.markerFolder = InstanceLock::defaultFolder();
        QVERIFY(!f.options.markerFolder.empty());
        auto lockFolderRemoved = qScopeGuard([&] {
            std::error_code ignored;
            std::filesystem::remove_all(f.options.markerFolder, ignored);
        });
        // No file is ever written at this path.
        const QString gone = QString::fromStdString((f.home.root() / "gone.mp3").string());
        {
            PlanStore store(f.planFolder(), f.clock);
            EverydayPlan plan = test::dailyPlan("gone", 8, 5);
            plan.content.contentPath = gone.toStdU16String();
            // The second plan lies outside the check's four minutes and shows in the run sheets
            // how a plan without a warning looks.
            test::fill(store, std::vector<EverydayPlan> {plan, test::dailyPlan("later", 9, 0)});
            QVERIFY(store.save(PlanKind::everyday).ok);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"));
        // The bell enters the four minutes of the check at 08:01, once this window listens.
        environment.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2024-03-04 08:00:52"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        environment.insert(QStringLiteral("SONAVELL_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
        std::filesystem::create_directories(f.settingsFolder());
        // Written before the service starts, so that its first check already uses the four
        // minutes.
        test::writeFile(f.settingsFolder() / "sonavell.conf", "[checks]\nlead_minutes=4\n");
        QProcess service;
        service.setProcessEnvironment(environment);
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start(QStringLiteral(SONAVELL_BINARY_DIR "/sonavelld"), {});
        QVERIFY(service.waitForStarted(10000));
        auto ended = qScopeGuard([&] {
            if (service.state() != QProcess::NotRunning) {
                service.kill();
                service.waitForFinished(10000);
            }
        });
        QDBusConnectionInterface* daemon = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(daemon->isServiceRegistered(QString::fromLatin1(bus::kServiceName)).value(), 15000);

        // Brings the window's clock to the time at which the service's began.
        f.clock.set(test::at(2024, 3, 4, 8, 0, 52));
        QVERIFY(f.start());
        QCOMPARE(f.app().mode(), Application::Mode::editor);
        QList<Notice> notices;
        // The client can be had once the window has started, so a warning sent before this line
        // would be missing from the list.
        connect(f.app().serviceClient(), &PlayerBusClient::noticeReceived, this,
                [&notices](const Notice& notice) { notices.append(notice); });
        TitleStrip* strip = f.app().mainWindow()->logTitleStrip();
        const QString warning = QStringLiteral("预检警告        名称：gone ◆ 2024-03-04 08:05 ◆ %1 ◆ 找不到播放内容").arg(gone);
        // Covers what is left of the eight seconds until the check, and the way of the warning
        // over the bus.
        QTRY_VERIFY_WITH_TIMEOUT(strip->toolTip().contains(warning), 20000);
        QVERIFY(!strip->mark().isEmpty());
        // Without this the loop would pass even if no warning had come at all.
        bool heard = false;
        for (const Notice& notice : notices) {
            if (notice.category != NoticeCategory::preflightWarning)
                continue;
            heard = true;
            QCOMPARE(QString::fromStdU16String(notice.planName), QStringLiteral("gone"));
            QCOMPARE(QString::fromStdU16String(formatDateTime(notice.occurrence)), QStringLiteral("2024-03-04 08:05"));
            QCOMPARE(QString::fromStdU16String(notice.contentPath), gone);
            QCOMPARE(QString::fromStdU16String(notice.reason), QStringLiteral("找不到播放内容"));
        }
        QVERIFY(heard);

        // Both programs' run sheets, at the service's time.
        for (const char* program : {"/sonavell", "/sonavelld"}) {
            // Each process starts its clock anew at 08:00:52, so both bells are still ahead,
            // however long the service has been running.
            QProcess sheet;
            sheet.setProcessEnvironment(environment);
            sheet.start(QStringLiteral(SONAVELL_BINARY_DIR) + QLatin1String(program), {QStringLiteral("--run-sheet"), QStringLiteral("1")});
            QVERIFY(sheet.waitForFinished(20000));
            QCOMPARE(sheet.exitCode(), 0);
            // The whole output is compared, so any extra line on standard output fails the test.
            // The warning and its reason take the place of the usual status.
            QCOMPARE(QString::fromUtf8(sheet.readAllStandardOutput()),
                     QStringLiteral("2024-03-04 08:05\t每天\tgone\t预检警告：找不到播放内容\n"
                                    "2024-03-04 09:00\t每天\tlater\t将播放\n"));
        }

        service.terminate();
        QVERIFY(service.waitForFinished(10000));
        QCOMPARE(service.exitCode(), 0);
    }
};

QTEST_MAIN(ServiceEditorTest)
#include "ServiceEditorTest.moc"
