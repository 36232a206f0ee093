#include "schedule/FiredOccurrences.h"

#include "schedule/PlayerState.h"
#include "schedule/Scheduler.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sonavell {
namespace {

using test::at;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One player as a program runs it: the store, the scheduler and the state file. A restart is
// a new Player on the same folders.
struct Player {
    Player(const std::filesystem::path& root, test::FakeClock& clock)
        : plans(root / "plans", clock)
        , fired(playerStatePath(root), clock)
        , scheduler(plans, queue, clock)
    {
        fired.restore();
        scheduler.setOccurrenceGate(&fired);
    }

    // One tick as the player runs it.
    void tick()
    {
        fired.markAlive();
        scheduler.tick();
        fired.flush();
    }

    PlanStore plans;
    FiredOccurrences fired;
    test::RecordingQueue queue;
    Scheduler scheduler;
};

struct FiredOccurrencesTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0, 20)};

    void saveSchedule()
    {
        PlanStore store(home.root() / "plans", clock);
        test::fill(store, std::vector<EverydayPlan> {test::dailyPlan("bell", 8, 0), test::dailyPlan("bell", 8, 0), test::dailyPlan("break", 8, 0)});
        test::fill(store, std::vector<OncePlan> {test::oncePlan("once", at(2024, 3, 4, 8, 1))});
        ASSERT_TRUE(store.save(PlanKind::everyday).ok);
        ASSERT_TRUE(store.save(PlanKind::once).ok);
    }

    std::unique_ptr<Player> startPlayer()
    {
        auto player = std::make_unique<Player>(home.root(), clock);
        for (PlanKind kind : kAllPlanKinds)
            player->plans.load(kind);
        return player;
    }
};

TEST_F(FiredOccurrencesTest, ARestartWithinTheMinuteSoundsNothingTwice)
{
    saveSchedule();
    auto first = startPlayer();
    first->tick();
    // A plan listed twice sounds twice: they are two plans.
    EXPECT_THAT(first->queue.names(), ElementsAre("bell", "bell", "break"));

    clock.advanceSeconds(30);
    auto second = startPlayer();
    second->tick();
    EXPECT_THAT(second->queue.names(), IsEmpty());

    // The next minute is new: the one-time plan sounds, and after a restart in that minute
    // it does not sound again.
    clock.set(at(2024, 3, 4, 8, 1, 0, 20));
    second->tick();
    EXPECT_THAT(second->queue.names(), ElementsAre("once"));
    auto third = startPlayer();
    test::fill(third->plans, std::vector<OncePlan> {test::oncePlan("once", at(2024, 3, 4, 8, 1))});
    third->tick();
    EXPECT_THAT(third->queue.names(), IsEmpty());
}

TEST_F(FiredOccurrencesTest, AListReadAgainSoundsOnlyWhatIsNew)
{
    saveSchedule();
    auto player = startPlayer();
    player->tick();
    ASSERT_EQ(player->queue.requests.size(), 3u);

    // Another program adds a plan for this minute; the list is read again from the files.
    clock.advanceSeconds(20);
    PlanStore editor(home.root() / "plans", clock);
    editor.load(PlanKind::everyday);
    editor.append(test::dailyPlan("added", 8, 0));
    ASSERT_TRUE(editor.save(PlanKind::everyday).ok);
    player->plans.erase(PlanKind::everyday, 0, player->plans.size(PlanKind::everyday));
    player->plans.load(PlanKind::everyday);
    player->fired.forgetAnswers(PlanKind::everyday);
    player->tick();
    EXPECT_THAT(player->queue.names(), ElementsAre("bell", "bell", "break", "added"));
}

TEST_F(FiredOccurrencesTest, TheStateFileKeepsTheMinuteAndTheLastSignOfLife)
{
    saveSchedule();
    auto player = startPlayer();
    player->tick();
    const std::optional<PlayerState> state = readPlayerState(playerStatePath(home.root()));
    ASSERT_TRUE(state);
    EXPECT_EQ(compareTimes(state->firedMinute, at(2024, 3, 4, 8, 0)), 0);
    EXPECT_EQ(compareTimes(state->lastAlive, at(2024, 3, 4, 8, 0, 0)), 0);
    EXPECT_EQ(state->fired.size(), 3u);
    EXPECT_EQ(state->fired[0], state->fired[1]);

    clock.set(at(2024, 3, 4, 9, 30, 5));
    player->fired.markAlive();
    player->fired.flush();
    EXPECT_EQ(compareTimes(readPlayerState(playerStatePath(home.root()))->lastAlive, at(2024, 3, 4, 9, 30, 5)), 0);
    // Only a temporary was ever written beside it, and none is left.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.root()))
        ++files;
    EXPECT_EQ(files, 4); // plans, runtime, home and the state file
}

TEST_F(FiredOccurrencesTest, ADamagedOrForeignStateFileSoundsEverything)
{
    const std::filesystem::path file = playerStatePath(home.root());
    for (const std::string& bytes : {std::string("garbage\n\0\xff", 11), std::string("minute 2024-03-04 08:00\nfired x\n"),
                                     std::string("minute 2024-13-04 08:00:00\nfired 1:abc\n")}) {
        test::writeFile(file, bytes);
        saveSchedule();
        auto player = startPlayer();
        player->tick();
        EXPECT_EQ(player->queue.requests.size(), 3u) << bytes;
        std::filesystem::remove(file);
    }
}

TEST_F(FiredOccurrencesTest, AFailedWriteIsToldAndTriedAgain)
{
    const std::filesystem::path file = playerStatePath(home.root());
    std::filesystem::create_directories(file / "in the way");
    FiredOccurrences fired(file, clock);
    fired.markAlive();
    fired.flush();
    EXPECT_NE(fired.lastWriteError(), 0);
    std::filesystem::remove_all(file);
    fired.flush();
    EXPECT_EQ(fired.lastWriteError(), 0);
    EXPECT_TRUE(readPlayerState(file));
}

TEST_F(FiredOccurrencesTest, AWriteGoesNeverThroughALinkAtTheTemporaryName)
{
    const std::filesystem::path file = playerStatePath(home.root());
    const std::filesystem::path victim = home.root() / "victim";
    test::writeFile(victim, "keep");
    PlayerState state;
    state.lastAlive = at(2024, 3, 4, 8, 0, 1);
    // The temporary has a random name; a link at the fixed name must survive as a link.
    std::filesystem::create_symlink(victim, file.string() + ".tmp");
    ASSERT_EQ(writePlayerState(file, state), 0);
    EXPECT_EQ(test::readFile(victim), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(file.string() + ".tmp"));
    // A link in the file's own place is replaced by the file, not written through.
    std::filesystem::remove(file);
    std::filesystem::create_symlink(victim, file);
    ASSERT_EQ(writePlayerState(file, state), 0);
    EXPECT_EQ(test::readFile(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_TRUE(readPlayerState(file));
}

} // namespace
} // namespace sonavell
