// The plan folder read again while other programs write it: pairs are taken only when whole,
// half-written pairs are waited for, and a pair that stays damaged is reported once. The
// reloader's waits run on manual timers and a fake clock; only the folder's events come
// from the event loop.

#include "player/PlanReloader.h"

#include "FakeClock.h"
#include "ManualTimers.h"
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

// A reloader of the plan folder on manual timers, its lists read.
struct Watched {
    explicit Watched(const std::filesystem::path& folder)
        : plans(folder, clock)
        , reloader(plans, clock, timers.factory())
        , reloaded(&reloader, &PlanReloader::kindReloaded)
        , damaged(&reloader, &PlanReloader::kindDamaged)
    {
        reloader.loadAll();
        reloaded.clear();
    }

    // Waits for the folder event that the last change of the files makes (the reloader
    // starts its settling timer on it), then lets the settling pass.
    void afterFolderEvent()
    {
        const int before = timers.starts();
        QTRY_VERIFY_WITH_TIMEOUT(timers.starts() > before, 10000);
        timers.advance(PlanReloader::kSettleMs);
    }
    std::size_t daily() const { return plans.everyday().size(); }

    test::FakeClock clock;
    test::ManualTimers timers {clock};
    PlanStore plans;
    PlanReloader reloader;
    QSignalSpy reloaded;
    QSignalSpy damaged;
};

} // namespace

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
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock writerClock;
        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        const SavedPair after = dailyPair(home.root() / "scratch", writerClock,
                                          {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});
        Watched w(folder);
        QCOMPARE(w.daily(), std::size_t(1));

        deliver(folder / (dataFirst ? "everyday_d" : "everyday_c"), dataFirst ? after.data : after.count);
        w.afterFolderEvent();
        // Seconds apart, as a sync tool may deliver them: the old list stays meanwhile.
        w.timers.advance(5000);
        QCOMPARE(w.reloaded.count(), 0);
        QCOMPARE(w.daily(), std::size_t(1));
        deliver(folder / (dataFirst ? "everyday_c" : "everyday_d"), dataFirst ? after.count : after.data);
        w.afterFolderEvent();
        QCOMPARE(w.reloaded.count(), 1);
        QCOMPARE(w.reloaded.first().first().value<PlanKind>(), PlanKind::everyday);
        QCOMPARE(w.daily(), std::size_t(2));
        QCOMPARE(w.damaged.count(), 0);
    }

    void aPairThatStaysDamagedIsReportedOnceAndTheListKept()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock writerClock;
        const SavedPair before = dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        Watched w(folder);

        test::writeFile(folder / "everyday_d", before.data + "junk");
        w.afterFolderEvent();
        w.timers.advance(PlanReloader::kDamagedReportMs - 2000);
        QCOMPARE(w.damaged.count(), 0);
        w.timers.advance(2000);
        QCOMPARE(w.damaged.count(), 1);
        w.timers.advance(60'000);
        QCOMPARE(w.damaged.count(), 1);
        QCOMPARE(w.reloaded.count(), 0);
        QCOMPARE(w.daily(), std::size_t(1));

        // Mended: read again, and a later damage is reported anew.
        test::writeFile(folder / "everyday_d", before.data);
        w.afterFolderEvent();
        w.timers.advance(PlanReloader::kRetryMs);
        QCOMPARE(w.reloaded.count(), 0); // the same records as before: nothing to replace
        test::writeFile(folder / "everyday_c", "short");
        w.afterFolderEvent();
        w.timers.advance(PlanReloader::kDamagedReportMs);
        QCOMPARE(w.damaged.count(), 2);
    }

    void aClockSetBackDoesNotHoldBackTheReport()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock writerClock;
        const SavedPair before = dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        Watched w(folder);
        test::writeFile(folder / "everyday_d", before.data + "junk");
        w.afterFolderEvent();
        w.timers.advance(10'000);
        // An hour back: the wait starts again at the next look, and does not last an hour.
        w.clock.rewindSeconds(3600);
        w.timers.advance(PlanReloader::kDamagedReportMs + PlanReloader::kRetryMs);
        QCOMPARE(w.damaged.count(), 1);
    }

    void nothingIsReplacedWhileTheListsAreBusy()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock writerClock;
        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        Watched w(folder);
        bool busy = true;
        w.reloader.setBusyCheck([&] { return busy; });
        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});
        w.afterFolderEvent();
        w.timers.advance(5000);
        QCOMPARE(w.reloaded.count(), 0);
        QCOMPARE(w.daily(), std::size_t(1));

        // The dialog closes: the list follows at once, not a retry later.
        busy = false;
        w.reloader.resumeAfterBusy();
        QCOMPARE(w.reloaded.count(), 1);
        QCOMPARE(w.daily(), std::size_t(2));
    }

    void anEditAboutToBeMadeTakesTheFilesEvenWhileBusy()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock writerClock;
        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        Watched w(folder);
        w.reloader.setBusyCheck([] { return true; });
        QVERIFY(!w.reloader.followKindNow(PlanKind::everyday));

        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});
        QVERIFY(w.reloader.followKindNow(PlanKind::everyday));
        QCOMPARE(w.daily(), std::size_t(2));
        // The list now goes over the files it was read from.
        test::fill(w.plans, std::vector<EverydayPlan> {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0), test::dailyPlan("C", 10, 0)});
        QVERIFY(w.plans.save(PlanKind::everyday).ok);
    }

    void theProgramsOwnSaveIsNotReadBack()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock writerClock;
        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        Watched w(folder);
        test::fill(w.plans, std::vector<EverydayPlan> {test::dailyPlan("A", 8, 0), test::dailyPlan("B", 9, 0)});
        QVERIFY(w.plans.save(PlanKind::everyday).ok);
        // The player moves on in memory after its save (a plan's next minute): kept.
        test::modify<EverydayPlan>(w.plans, 1, [](EverydayPlan& plan) { plan.nextFireAt = test::at(2024, 3, 5, 9, 0); });
        w.afterFolderEvent();
        w.timers.advance(PlanReloader::kRetryMs);
        QCOMPARE(w.reloaded.count(), 0);
        QCOMPARE(w.plans.everyday()[1].nextFireAt, PackedTime(test::at(2024, 3, 5, 9, 0)));
    }

    void oneTimePlansPassedBeforeTheStartAreHandedOnAsMissed()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        test::FakeClock early(test::at(2024, 3, 4, 7, 0));
        const auto save = [&](std::vector<OncePlan> plans) {
            PlanStore writer(folder, early);
            test::fill(writer, std::move(plans));
            QVERIFY(writer.save(PlanKind::once).ok);
        };
        save({test::oncePlan("gone", test::at(2024, 3, 4, 7, 30)), test::oncePlan("later", test::at(2024, 3, 4, 9, 0))});
        Watched w(folder); // its clock at 08:00
        const std::vector<OncePlan> missed = w.plans.takeExpiredAtLoad();
        QCOMPARE(missed.size(), std::size_t(1));
        QCOMPARE(textOf(missed[0].name), std::u16string(u"gone"));
        QCOMPARE(w.plans.once().size(), std::size_t(1));

        // Read again later: a plan whose minute passed while the player ran was not missed.
        save({test::oncePlan("also gone", test::at(2024, 3, 4, 7, 45))});
        w.afterFolderEvent();
        QCOMPARE(w.plans.once().size(), std::size_t(0));
        QVERIFY(w.plans.takeExpiredAtLoad().empty());
    }

    void aFolderMadeLaterIsWatchedOnceItExists()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        Watched w(folder);
        test::FakeClock writerClock;
        dailyPair(folder, writerClock, {test::dailyPlan("A", 8, 0)});
        w.timers.advance(PlanReloader::kMissingFolderRetryMs);
        QCOMPARE(w.reloaded.count(), 1);
        QCOMPARE(w.daily(), std::size_t(1));
    }
};

// No window is needed here: a core application gives the event loop for timers and file notices,
// so the test runs without a display.
QTEST_GUILESS_MAIN(PlanReloaderTest)
#include "PlanReloaderTest.moc"
