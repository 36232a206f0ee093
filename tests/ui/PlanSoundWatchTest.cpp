// planSound.txt read again whenever it changes, as a save or a sync tool delivers it: the
// queue takes a good file, keeps what it had when a file does not parse, and falls back to
// every plan's default sound when the file goes.

#include "player/PlanSoundWatch.h"

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "FixedRandom.h"
#include "TempHome.h"

#include "playback/PlanSoundFile.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"

#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace sonavell;

namespace {

// Written under a temporary name in the folder, then renamed over the old one.
void deliver(const std::filesystem::path& file, const std::string& bytes)
{
    const std::filesystem::path temporary = file.parent_path() / (".sync." + file.filename().string() + ".tmp");
    test::writeFile(temporary, bytes);
    std::filesystem::rename(temporary, file);
}

} // namespace

class PlanSoundWatchTest : public QObject {
    Q_OBJECT

private slots:
    void theQueueFollowsTheFile()
    {
        test::TempHome home;
        const std::filesystem::path folder = home.root() / "plans";
        std::filesystem::create_directories(folder);
        test::FakeClock clock {test::at(2024, 3, 4, 8, 0, 0)};
        test::FakeAudioGraphFactory graphs {&clock};
        PlayLog log {home.root() / "playLog.txt", clock};
        test::FixedRandom random;
        PlayQueue queue {graphs, log, clock, random, [] { return kFullVolume; }};

        PlanSoundWatch watch(queue, folder, home.root() / "chord.wav");
        QVERIFY(queue.planSounds().empty());
        QSignalSpy read(&watch, &PlanSoundWatch::soundsRead);
        QSignalSpy refused(&watch, &PlanSoundWatch::refused);

        const std::filesystem::path file = folder / kPlanSoundFileName;
        deliver(file, "sonavell-plan-sound 1\nplan\tk\t-12\t1\t2\tchord\n");
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 5000);
        QCOMPARE(queue.planSounds().at("k"), (PlanSound {-120, 1000, 2000, PlanSound::Chime::builtIn, {}}));

        deliver(file, "sonavell-plan-sound 1\nplan\tk\t-40\t1\t2\tchord\n");
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5000);
        QCOMPARE(refused.at(0).at(0).toInt(), 2);
        QCOMPARE(queue.planSounds().at("k").gainTenthsDb, -120); // kept as it was

        deliver(file, "sonavell-plan-sound 1\nplan\tk\t-6\t0\t0\t-\n");
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 2, 5000);
        QCOMPARE(queue.planSounds().at("k").gainTenthsDb, -60);

        std::filesystem::remove(file);
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 3, 5000);
        QVERIFY(queue.planSounds().empty());
        QCOMPARE(refused.count(), 1);
    }
};

QTEST_GUILESS_MAIN(PlanSoundWatchTest)
#include "PlanSoundWatchTest.moc"
