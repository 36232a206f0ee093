// The player's timer on the real event loop: it rests until the tick that is needed, an event
// that needs a tick sooner brings it forward before the loop sleeps again, and its wait on
// the clock that counts suspend ends on time and not after a stop.

#include "system/TickTimer.h"
#include "system/WakeTimer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace sonavell;

namespace {

// Runs the event loop as the programs do (QTest's waits never let it block, and the timer
// reconsiders only before the loop blocks) for `ms`, or until `done` holds.
void runLoop(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done && done())
            loop.quit();
    });
    poll.start(20);
    loop.exec();
}

} // namespace

class TickTimerTest : public QObject {
    Q_OBJECT
private slots:
    void waitsEndOnTimeAndNeverAfterAStop()
    {
        WakeTimer timer;
        QSignalSpy ended(&timer, &WakeTimer::timeout);
        QElapsedTimer elapsed;
        elapsed.start();
        timer.start(80);
        QVERIFY(timer.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        QVERIFY2(elapsed.elapsed() >= 79, "never early");
        QVERIFY(!timer.isActive());

        timer.start(0);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 5000);

        timer.start(50);
        timer.stop();
        QTest::qWait(200);
        QCOMPARE(ended.count(), 2);
        // A new wait replaces the one under way.
        timer.start(10'000);
        timer.start(30);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, 5000);
    }

    void restsUntilTheNeededTickAndComesForwardForAnEvent()
    {
        int ticks = 0;
        int restMs = 0;
        // After each tick nothing is due for half a minute.
        TickTimer timer([] { return 1000; }, [&] {
            ++ticks;
            restMs = 30'000;
        });
        timer.setRestingWait([&] { return restMs; });
        if (!timer.rests())
            QSKIP("this system's timer does not see clock changes, so the player ticks every second");
        timer.start();
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 1, 5000);

        // No tick meanwhile, though the loop runs (and wakes for its poll every 20 ms).
        runLoop(1500);
        QCOMPARE(ticks, 1);

        // An event makes a tick due in 100 ms (a plan added, a request queued): the timer is
        // armed again before the loop sleeps.
        QTimer::singleShot(50, [&] { restMs = 100; });
        runLoop(5000, [&] { return ticks == 2; });
        QCOMPARE(ticks, 2);
        runLoop(300);
        QCOMPARE(ticks, 2);
        timer.stop();
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TickTimerTest)
#include "TickTimerTest.moc"
