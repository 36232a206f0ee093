#include "schedule/TickDriver.h"

#include "FakeClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonavell {
namespace {

using test::at;
using ::testing::ElementsAre;

// An offset wide enough to tell early, on-time and late timers apart in milliseconds.
constexpr int kOffsetMs = 20;

struct TickDriverTest : ::testing::Test {
    test::FakeClock clock {at(2024, 3, 4, 7, 59, 58, 500)};
    std::vector<std::string> calls;
    TickDriver driver {clock, [this] { calls.push_back("scheduler"); }, [this] { calls.push_back("playback"); },
                       kOffsetMs};

    // Waits as a timer armed now would, `lateMs` late (negative: early), and fires.
    bool fire(int lateMs = 0)
    {
        const int wait = driver.msUntilNextTick() + lateMs;
        clock.advanceMs(std::uint32_t(wait < 0 ? 0 : wait));
        return driver.runTick();
    }

    int msIntoSecond() const { return clock.localTime().wMilliseconds; }
};

TEST_F(TickDriverTest, TicksOnceEverySecondJustAfterItStarts)
{
    // The first second ticks at once; the scheduler runs before playback.
    EXPECT_EQ(driver.msUntilNextTick(), 0);
    EXPECT_TRUE(driver.runTick());
    EXPECT_THAT(calls, ElementsAre("scheduler", "playback"));
    EXPECT_EQ(driver.msUntilNextTick(), 520);

    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().wSecond, 59);
    EXPECT_EQ(msIntoSecond(), kOffsetMs);
    EXPECT_EQ(driver.msUntilNextTick(), 1000);
    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().wMinute, 0); // 08:00:00.020: a plan of 08:00 is queued and started now
    EXPECT_EQ(calls.size(), 6u);
}

TEST_F(TickDriverTest, EarlyAndLateTimersNeitherRepeatNorSkipASecond)
{
    ASSERT_TRUE(fire());
    ASSERT_TRUE(fire()); // 07:59:59.020

    // 30 ms early lands in the second that has had its tick: nothing runs, and the next
    // arming aims at the offset of the new second.
    EXPECT_FALSE(fire(-30));
    EXPECT_EQ(msIntoSecond(), 990);
    EXPECT_EQ(driver.msUntilNextTick(), 30);
    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().wSecond, 0);

    // 15 ms early is already in the new second: it ticks there.
    EXPECT_TRUE(fire(-15));
    EXPECT_EQ(clock.localTime().wSecond, 1);
    EXPECT_EQ(msIntoSecond(), 5);
    EXPECT_FALSE(driver.runTick()) << "never twice in one second";

    // 900 ms late still ticks that second, and the next arming catches up with the offset.
    EXPECT_TRUE(fire(900));
    EXPECT_EQ(clock.localTime().wSecond, 2);
    EXPECT_EQ(driver.msUntilNextTick(), 1000 - 920 + 20);
    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().wSecond, 3);
    EXPECT_EQ(msIntoSecond(), 20);
}

TEST_F(TickDriverTest, StaysOnTheWallClockAcrossClockChangesAndSuspend)
{
    ASSERT_TRUE(fire());
    const int before = int(calls.size());

    // Set forward two hours and a bit: the new second ticks at once.
    clock.advanceSeconds(7200);
    clock.advanceMs(333);
    EXPECT_EQ(driver.msUntilNextTick(), 0);
    EXPECT_TRUE(driver.runTick());
    EXPECT_EQ(driver.msUntilNextTick(), 1000 - msIntoSecond() + 20);

    // Set back thirty minutes: those seconds come again and tick again.
    clock.rewindSeconds(1800);
    EXPECT_EQ(driver.msUntilNextTick(), 0);
    EXPECT_TRUE(driver.runTick());

    // Set back by a few milliseconds, inside the second that has just ticked: no repeat.
    ASSERT_TRUE(fire()); // 09:29:59.020
    ASSERT_TRUE(fire()); // 09:30:00.020
    clock.set(at(2024, 3, 4, 9, 30, 0, 5));
    EXPECT_FALSE(driver.runTick());

    // A suspend of an hour: the late timer ticks once on waking, then aligns again.
    const int wait = driver.msUntilNextTick();
    clock.advanceSeconds(3600);
    clock.advanceMs(std::uint32_t(wait + 470));
    EXPECT_TRUE(driver.runTick());
    EXPECT_EQ(driver.msUntilNextTick(), 1000 - 490 + 20);
    EXPECT_EQ(int(calls.size()), before + 2 * 5);
}

TEST(TickDriver, ByDefaultTicksInTheSecondsFirstMilliseconds)
{
    test::FakeClock clock(at(2024, 3, 4, 7, 59, 59, 400));
    int ticks = 0;
    TickDriver driver(clock, nullptr, [&] { ++ticks; });
    ASSERT_TRUE(driver.runTick());
    clock.advanceMs(std::uint32_t(driver.msUntilNextTick()));
    ASSERT_TRUE(driver.runTick());
    EXPECT_EQ(clock.localTime().wMinute, 0);
    EXPECT_LE(clock.localTime().wMilliseconds, 2);
    // Fired a millisecond early: nothing runs, and the next tick is a moment later.
    clock.advanceMs(std::uint32_t(driver.msUntilNextTick() - 2));
    EXPECT_FALSE(driver.runTick());
    EXPECT_LE(driver.msUntilNextTick(), 3);
}

TEST(TickDriver, OffsetAtTheStartOfASecond)
{
    test::FakeClock clock(at(2024, 3, 4, 8, 0, 0, 5));
    TickDriver driver(clock, nullptr, nullptr, 50);
    EXPECT_EQ(driver.msUntilNextTick(), 45);
    clock.advanceMs(45);
    EXPECT_TRUE(driver.runTick());
    EXPECT_EQ(driver.msUntilNextTick(), 1000);
}

} // namespace
} // namespace sonavell
