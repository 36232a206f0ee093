#include "schedule/TickDriver.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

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

    int msIntoSecond() const { return clock.localTime().milliseconds; }
};

TEST_F(TickDriverTest, TicksOnceEverySecondJustAfterItStarts)
{
    // The first second ticks at once; the scheduler runs before playback.
    EXPECT_EQ(driver.msUntilNextTick(), 0);
    EXPECT_TRUE(driver.runTick());
    EXPECT_THAT(calls, ElementsAre("scheduler", "playback"));
    EXPECT_EQ(driver.msUntilNextTick(), 520);

    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().second, 59);
    EXPECT_EQ(msIntoSecond(), kOffsetMs);
    EXPECT_EQ(driver.msUntilNextTick(), 1000);
    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().minute, 0); // 08:00:00.020: a plan of 08:00 is queued and started now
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
    EXPECT_EQ(clock.localTime().second, 0);

    // 15 ms early is already in the new second: it ticks there.
    EXPECT_TRUE(fire(-15));
    EXPECT_EQ(clock.localTime().second, 1);
    EXPECT_EQ(msIntoSecond(), 5);
    EXPECT_FALSE(driver.runTick()) << "never twice in one second";

    // 900 ms late still ticks that second, and the next arming catches up with the offset.
    EXPECT_TRUE(fire(900));
    EXPECT_EQ(clock.localTime().second, 2);
    EXPECT_EQ(driver.msUntilNextTick(), 1000 - 920 + 20);
    EXPECT_TRUE(fire());
    EXPECT_EQ(clock.localTime().second, 3);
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
    EXPECT_EQ(clock.localTime().minute, 0);
    EXPECT_LE(clock.localTime().milliseconds, 2);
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

// While nothing plays, the ticks pass over the seconds that no part of the player needs.
TEST(TickDriver, SleepsThroughTheSecondsThatNothingNeeds)
{
    const TickNeeds idle = TickNeeds::minuteStart() | TickNeeds::seconds(57, 59);
    struct Case {
        const char* what;
        SystemTime now;
        bool tickedThisSecond;
        TickNeeds needs;
        int expectedMs;
    };
    const Case cases[] = {
        {"after the minute's tick, to the lead", at(2024, 3, 4, 8, 0, 0, 0), true, idle, 57'000},
        {"from inside a second", at(2024, 3, 4, 8, 0, 12, 345), true, idle, 44'655},
        {"within the lead, one second on", at(2024, 3, 4, 8, 0, 57, 1), true, idle, 999},
        {"the lead's last, to the minute", at(2024, 3, 4, 8, 0, 59, 0), true, idle, 1000},
        {"the last minute of the day", at(2024, 3, 4, 23, 59, 59, 600), true, idle, 400},
        {"a second nobody needs has no tick of its own", at(2024, 3, 4, 8, 0, 30, 400), false, idle, 26'600},
        {"a needed second without its tick ticks now", at(2024, 3, 4, 8, 0, 58, 400), false, idle, 0},
        {"something under way: every second", at(2024, 3, 4, 8, 0, 12, 345), true, TickNeeds::eachSecond(), 655},
        {"nothing needed: a minute on", at(2024, 3, 4, 8, 0, 12, 345), true, TickNeeds {}, 59'655},
    };
    for (const Case& c : cases) {
        test::FakeClock clock(c.now);
        TickDriver driver(clock, nullptr, nullptr);
        if (c.tickedThisSecond) {
            ASSERT_TRUE(driver.runTick());
        }
        EXPECT_EQ(driver.msUntilNeededTick(c.needs), c.expectedMs) << c.what;
    }

    // The offset holds for the seconds after a rest too.
    test::FakeClock clock(at(2024, 3, 4, 8, 0, 0, 30));
    TickDriver driver(clock, nullptr, nullptr, kOffsetMs);
    ASSERT_TRUE(driver.runTick());
    EXPECT_EQ(driver.msUntilNeededTick(idle), 57'000 - 30 + kOffsetMs);
}

// A resting player across clock changes: woken at once by a set clock, it ticks in the new
// second and then rests on the new clock's seconds; a second it ticked already stays quiet.
TEST_F(TickDriverTest, RestsOnTheWallClocksSecondsAcrossClockChanges)
{
    const TickNeeds idle = TickNeeds::minuteStart() | TickNeeds::seconds(57, 59);
    std::vector<std::string> ticked;
    auto rest = [&] {
        clock.advanceMs(std::uint32_t(driver.msUntilNeededTick(idle)));
        if (driver.runTick())
            ticked.push_back(toUtf8(formatTimestamp(clock.localTime())) + " +" + std::to_string(msIntoSecond()) + " ms");
    };
    rest(); // 07:59:58.500: the first tick comes at once
    rest();
    rest();
    rest();
    EXPECT_THAT(ticked, ElementsAre("2024-03-04 07:59:58 +500 ms", "2024-03-04 07:59:59 +20 ms",
                                    "2024-03-04 08:00:00 +20 ms", "2024-03-04 08:00:57 +20 ms"));

    // Set forward into the middle of a second, while resting: the wake-up ticks there.
    clock.advanceMs(10'250); // 08:01:07.270
    EXPECT_EQ(driver.msUntilNextTick(), 0);
    ASSERT_TRUE(driver.runTick());
    EXPECT_EQ(driver.msUntilNeededTick(idle), 50'000 - 270 + kOffsetMs);

    // Set back into the lead of the minute before: its seconds tick again.
    clock.set(at(2024, 3, 4, 8, 0, 58, 900));
    EXPECT_EQ(driver.msUntilNeededTick(idle), 0);
    ASSERT_TRUE(driver.runTick());
    EXPECT_EQ(driver.msUntilNeededTick(idle), 120);
}

} // namespace
} // namespace sonavell
