// The plan folder read again while other programs write it: pairs are taken only when whole,
// half-written pairs are waited for, and a pair that stays damaged is reported once.

#include "player/PlanReloader.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace sonavell;

namespace {

// Holds the raw bytes of one save, everyday_c in count and everyday_d in data, so that a test can
// put either file into the watched folder on its own.
struct SavedPair {
    std::string count;
    std::string data;
};

// The two files a store writes for the daily list of these plans.
SavedPair dailyPair(const std::filesystem::path& scratch, const test::FakeClock& clock,
                    std::vector<EverydayPlan> plans)
{
    // A real store does the writing, so the bytes are what another program's save would leave. The
    // files also stay in the folder given, so the same call can seed a watched folder or make a
    // pair aside. qFatal ends the run when the save fails, so no test goes on with empty strings.
    PlanStore store(scratch, clock);
    test::fill(store, std::move(plans));
    if (!store.save(PlanKind::everyday).ok)
        qFatal("cannot save");
    return {test::readFile(scratch / "everyday_c"), test::readFile(scratch / "everyday_d")};
}

// As a sync tool delivers a file: written under a temporary name in the folder, then
// renamed over the old one.
void deliver(const std::filesystem::path& file, const std::string& bytes)
{
    // The temporary name lies in the target's own folder, so the rename stays within one file
    // system and swaps the file in one step. A reader finds either the old bytes or the new ones,
    // not a part of them.
    const std::filesystem::path temporary = file.parent_path() / (".syncthing." + file.filename().string() + ".tmp");
    test::writeFile(temporary, bytes);
    std::filesystem::rename(temporary, file);
}

} // namespace

// The fake clock is not moved in these tests. The waits run in real time and turn the event loop,
// which is what lets the reloader notice the files and send its signals; the spies then count what
// came out.
class PlanReloaderTest : public QObject {
    Q_OBJECT

private slots:
    void aPairArrivingFileByFileIsTakenOnceWhole_data()
    {
        QTest::addColumn<bool>("dataFirst");
        QTest::newRow("data file first") << true;
        QTest::newRow("count file first") << false;
    }

    void aPairArrivingFileByFileIsTakenOnceWhole()
    {
        QFETCH(bool, dataFirst);
        test::TempHome home;
        test::FakeClock clock;
        const std::filesystem::path folder = home.root() / "plans";
        dailyPair(folder, clock, {test::dailyPlan("A", 8, 0)});
        // The second pair is made in a scratch folder, so the watched folder knows nothing of it
        // until deliver() brings the files one at a time.
        const SavedPair after = dailyPair(home.root() / "scratch", clock,
                                          {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});

        PlanStore plans(folder, clock);
        PlanReloader reloader(plans, clock);
        QSignalSpy reloaded(&reloader, &PlanReloader::kindReloaded);
        reloader.loadAll();
        QCOMPARE(plans.everyday().size(), std::size_t(1));
        // Signals sent by loadAll() are dropped here, so the count of 1 further down belongs to
        // the delivered pair alone.
        reloaded.clear();

        // From here on one file comes from the save with two plans and the other still from the
        // save with one. Both orders of arrival are run, since either file may be the one that is
        // behind.
        deliver(folder / (dataFirst ? "everyday_d" : "everyday_c"), dataFirst ? after.data : after.count);
        // Seconds apart, as a sync tool may deliver them: the old list stays meanwhile.
        QTest::qWait(1500);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(static_cast<const PlanStore&>(plans).everyday().size(), std::size_t(1));
        deliver(folder / (dataFirst ? "everyday_c" : "everyday_d"), dataFirst ? after.count : after.data);
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 5000);
        QCOMPARE(reloaded.first().first().value<PlanKind>(), PlanKind::everyday);
        QCOMPARE(static_cast<const PlanStore&>(plans).everyday().size(), std::size_t(2));
    }

    void aPairThatStaysDamagedIsReportedOnceAndTheListKept()
    {
        test::TempHome home;
        test::FakeClock clock;
        const std::filesystem::path folder = home.root() / "plans";
        const SavedPair before = dailyPair(folder, clock, {test::dailyPlan("A", 8, 0)});
        PlanStore plans(folder, clock);
        PlanReloader reloader(plans, clock);
        // Set before loadAll(). With the report due after 2000 ms, the bound of 8000 ms leaves
        // ample room, and the further wait of 2500 ms is long enough for a repeated report to show
        // up.
        reloader.setDamagedReportMs(2000);
        QSignalSpy reloaded(&reloader, &PlanReloader::kindReloaded);
        QSignalSpy damaged(&reloader, &PlanReloader::kindDamaged);
        reloader.loadAll();
        reloaded.clear();

        // Four bytes too many in the data file, while the count file stays as it was: the pair no
        // longer fits and no further write is coming to complete it.
        test::writeFile(folder / "everyday_d", before.data + "junk");
        QTRY_COMPARE_WITH_TIMEOUT(damaged.count(), 1, 8000);
        QTest::qWait(2500);
        QCOMPARE(damaged.count(), 1);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(static_cast<const PlanStore&>(plans).everyday().size(), std::size_t(1));

        // Mended: read again, and a later damage is reported anew.
        test::writeFile(folder / "everyday_d", before.data);
        // This pause lets the reloader see the whole pair before the next damage. Without it both
        // damages could look like one that lasted, and the second report would not be due.
        QTest::qWait(1500);
        QCOMPARE(reloaded.count(), 0); // the same records as before: nothing to replace
        // Now the other file is the broken one, so the total of reports goes from 1 to 2.
        test::writeFile(folder / "everyday_c", "short");
        QTRY_COMPARE_WITH_TIMEOUT(damaged.count(), 2, 8000);
    }

    void nothingIsReplacedWhileTheListsAreBusy()
    {
        test::TempHome home;
        test::FakeClock clock;
        const std::filesystem::path folder = home.root() / "plans";
        dailyPair(folder, clock, {test::dailyPlan("A", 8, 0)});
        PlanStore plans(folder, clock);
        PlanReloader reloader(plans, clock);
        bool busy = true;
        // The check captures the flag by reference, so setting busy to false later is enough and
        // no second setBusyCheck() is needed.
        reloader.setBusyCheck([&] { return busy; });
        QSignalSpy reloaded(&reloader, &PlanReloader::kindReloaded);
        reloader.loadAll();
        reloaded.clear();
        dailyPair(folder, clock, {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});
        QTest::qWait(1800);
        QCOMPARE(reloaded.count(), 0);
        QCOMPARE(static_cast<const PlanStore&>(plans).everyday().size(), std::size_t(1));
        // No file is touched after this point. The reload must therefore come from the change seen
        // while the lists were busy, which has to be kept and not dropped.
        busy = false;
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 5000);
        QCOMPARE(static_cast<const PlanStore&>(plans).everyday().size(), std::size_t(2));
    }

    void aFolderMadeLaterIsWatchedOnceItExists()
    {
        test::TempHome home;
        test::FakeClock clock;
        const std::filesystem::path folder = home.root() / "plans";
        PlanStore plans(folder, clock);
        PlanReloader reloader(plans, clock);
        QSignalSpy reloaded(&reloader, &PlanReloader::kindReloaded);
        // Nothing in this test has made the plans folder yet, so loadAll() has to cope with its
        // absence and still notice it later.
        reloader.loadAll();
        reloaded.clear();
        dailyPair(folder, clock, {test::dailyPlan("A", 8, 0)});
        // The save makes the folder and both files together, and one signal has to cover them. The
        // bound is 12 s, against 5 s where the folder is there from the start.
        QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 12000);
        QCOMPARE(static_cast<const PlanStore&>(plans).everyday().size(), std::size_t(1));
    }
};

// No window is needed here: a core application gives the event loop for timers and file notices,
// so the test runs without a display.
QTEST_GUILESS_MAIN(PlanReloaderTest)
#include "PlanReloaderTest.moc"
