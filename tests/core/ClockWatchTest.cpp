/*
 * Feeds chosen times to a monitor of clock synchronisation and to a watch for missed bells, then
 * checks the notices they produce. Both write to the fixture's NoticeLog, whose listener turns
 * each notice into one line of text in heard. Times are passed straight to the calls, so the
 * fixture's fake clock never moves.
 */
#include "schedule/ClockWatch.h"

#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;
using ::testing::ElementsAre;

// Returns whatever answer the test has set, with an empty optional standing for unknown, and
// counts the questions so that the hourly limit can be checked.
class ScriptedSync final : public ClockSyncSource {
public:
    std::optional<bool> isSynchronized() override
    {
        ++asked;
        return answer;
    }
    std::optional<bool> answer;
    int asked = 0;
};

// Members are initialised in the order of declaration: home and clock must stay ahead of plans and
// notices, which are built from them.
struct ClockWatchTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 9, 0, 0)};
    PlanStore plans {home.root() / "plans", clock};
    NoticeLog notices {home.root() / "noticeLog.txt", clock};
    std::vector<std::string> heard;

    ClockWatchTest()
    {
        notices.addListener([this](const Notice& n) {
            heard.push_back(toUtf8(std::u16string(noticeCategoryText(n.category)) + u" " + NoticeLog::messageText(n)));
        });
    }
};

TEST_F(ClockWatchTest, TheClockIsToldOnceWhenItFallsOutOfStepAndOnceWhenItIsBack)
{
    ScriptedSync sync;
    ClockSyncMonitor monitor(sync, notices);
    struct Step { std::optional<bool> answer; int minutesLater; std::size_t notices; };
    const Step steps[] = {
        {true, 0, 0},          // in step at start-up: nothing to say
        {false, 30, 0},        // not asked again within the hour
        {false, 30, 1},        // out of step
        {false, 60, 1},        // still: said once
        {std::nullopt, 60, 1}, // unknown changes nothing
        {true, 60, 2},         // back in step
    };
    int minutes = 0;
    for (const Step& step : steps) {
        sync.answer = step.answer;
        // The steps are relative, so the ticks fall at 0, 30, 60, 120, 180 and 240 minutes after
        // 09:00.
        minutes += step.minutesLater;
        monitor.tick(fromTicks(ticksOrZero(at(2024, 3, 4, 9, 0)) + std::uint64_t(minutes) * 60 * kTicksPerSecond));
        EXPECT_EQ(heard.size(), step.notices) << "after " << minutes << " minutes";
    }
    // Six ticks but five questions: the one at 30 minutes came too soon after the first.
    EXPECT_EQ(sync.asked, 5);
    EXPECT_THAT(heard, ElementsAre("时钟未同步 系统时钟未与时间服务器同步", "时钟已同步 系统时钟已与时间服务器同步"));
}

TEST_F(ClockWatchTest, ABellMissedWhileNoPlayerRanOrWhileTheClockJumpedIsNoticed)
{
    test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("morning", 8, 0), test::dailyPlan("noon", 12, 0)});
    MissedPlayWatch watch(plans, notices);
    std::vector<OncePlan> expired = {test::oncePlan("trip", at(2024, 3, 1, 10, 0)),
                                     test::oncePlan("off", at(2024, 3, 1, 11, 0), true)};

    // Last alive at 07:50:10 and started at 09:00, so the 08:00 bell was missed while the noon one
    // is still ahead. Of the expired one-time plans, the one built with the extra true is left
    // out.
    watch.reportStart(at(2024, 3, 4, 7, 50, 10), expired, at(2024, 3, 4, 9, 0, 0));
    EXPECT_THAT(heard, ElementsAre("错过播放 名称：morning ◆ 2024-03-04 08:00 ◆ /music/morning.mp3 ◆ 程序未运行",
                                   "错过播放 名称：trip ◆ 2024-03-01 10:00 ◆ /music/trip.mp3 ◆ 程序未运行"));
    heard.clear();

    test::fill(plans, std::vector<OncePlan> {test::oncePlan("assembly", at(2024, 3, 4, 11, 30))});
    // Gives the watch a time to measure the next ticks from. The later step from 09:01 to 12:05
    // passes both 11:30 and 12:00.
    watch.tick(at(2024, 3, 4, 9, 0, 30));
    watch.tick(at(2024, 3, 4, 9, 1, 0)); // one minute on: nothing skipped
    watch.tick(at(2024, 3, 4, 12, 5, 0));
    EXPECT_THAT(heard, ElementsAre("错过播放 名称：assembly ◆ 2024-03-04 11:30 ◆ /music/assembly.mp3 ◆ 时钟跳过了播放时刻",
                                   "错过播放 名称：noon ◆ 2024-03-04 12:00 ◆ /music/noon.mp3 ◆ 时钟跳过了播放时刻"));
    watch.tick(at(2024, 3, 4, 11, 0, 0)); // set back: nothing was skipped
    // Still the two notices from the forward jump; moving back to 11:00 adds none, although both
    // bells now lie ahead again.
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
} // namespace sonavell
