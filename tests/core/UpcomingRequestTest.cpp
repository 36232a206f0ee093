// What the scheduler will queue first at a coming minute, asked a few seconds ahead, is what
// it then queues first: minute by minute over days of one-time, periodic and holiday plans.

#include "schedule/UpcomingRequest.h"

#include "calendar/Calendar.h"
#include "schedule/Scheduler.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;

std::string describe(const std::optional<PlayRequest>& request)
{
    if (!request)
        return "none";
    return toUtf8(request->planName) + " " + toUtf8(request->contentPath) + " " + std::to_string(request->limitValue);
}

TEST(UpcomingRequest, IsWhatTheSchedulerQueuesFirstAtThatMinute)
{
    test::TempHome home;
    test::FakeClock clock(at(2024, 2, 26, 7, 0, 0)); // a Monday
    PlanStore plans(home.root() / "plans", clock);
    test::fill(plans, std::vector<OncePlan> {
        test::oncePlan("O-0800", at(2024, 2, 27, 8, 0)), // ahead of the daily plan of 08:00
        test::oncePlan("O-disabled", at(2024, 2, 26, 9, 0), true),
        test::oncePlan("O-holiday", at(2024, 3, 2, 10, 0)), // holidays do not stop it
    });
    test::fill(plans, std::vector<EverydayPlan> {
        test::dailyPlan("D-0800", 8, 0),
        test::disabled(test::dailyPlan("D-disabled", 9, 0)),
        test::limitedTo(test::dailyPlan("D-ranged", 12, 0), at(2024, 2, 27), at(2024, 2, 28)),
    });
    test::fill(plans, std::vector<EveryweekPlan> {test::weeklyPlan("W-Fri-1000", {5}, 10, 0), test::weeklyPlan("W-Mon-0800", {1}, 8, 0)});
    test::fill(plans, std::vector<EverymonthPlan> {test::monthlyPlan("M-29-1000", 29, 10, 0)});
    test::fill(plans, std::vector<HolidayRange> {test::holiday("H-weekend", at(2024, 3, 2), at(2024, 3, 3))});
    test::modify<EverymonthPlan>(plans, 0, [](EverymonthPlan& plan) { plan.content.limitValue = 7; });

    test::RecordingQueue queue;
    Scheduler scheduler(plans, queue, clock);
    int minutesWithBells = 0;
    for (SystemTime minute = at(2024, 2, 26, 7, 1); compareTimes(minute, at(2024, 3, 4, 0, 0)) < 0;
         minute = addSeconds(minute, 60)) {
        // Three seconds before, after that second's scheduler tick, as the play queue asks.
        clock.set(subtractSeconds(minute, 3));
        scheduler.tick();
        const std::size_t before = queue.requests.size();
        const std::optional<PlayRequest> upcoming = firstRequestDueAt(plans, minute);
        clock.set(minute);
        scheduler.tick();
        std::optional<PlayRequest> first;
        if (queue.requests.size() > before) {
            first = std::move(queue.requests[before]);
            ++minutesWithBells;
        }
        ASSERT_EQ(describe(upcoming), describe(first)) << toUtf8(formatDateTime(minute));
    }
    // 08:00 on the five weekdays (the one-time plan first on Tuesday), 12:00 on two days,
    // 10:00 on Thursday the 29th and on Friday; at the weekend only the one-time plan.
    EXPECT_EQ(minutesWithBells, 5 + 2 + 2 + 1);
}

// The answer is kept for its minute, and every change of the lists in the lead seconds is
// seen at the next question.
TEST(UpcomingRequest, TheKeptAnswerFollowsEveryChangeOfTheLists)
{
    test::TempHome home;
    test::FakeClock clock(at(2024, 2, 26, 7, 59, 57)); // a Monday
    PlanStore plans(home.root() / "plans", clock);
    test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("D-0800", 8, 0), test::dailyPlan("D-0800-b", 8, 0)});
    UpcomingRequests upcoming(plans);
    const SystemTime minute = at(2024, 2, 26, 8, 0);

    EXPECT_EQ(describe(upcoming.firstDueAt(minute)), describe(firstRequestDueAt(plans, minute)));
    EXPECT_EQ(toUtf8(upcoming.firstDueAt(minute)->planName), "D-0800");
    plans.setDisabled(PlanKind::everyday, 0, true);
    EXPECT_EQ(toUtf8(upcoming.firstDueAt(minute)->planName), "D-0800-b");
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("O-0800", minute)});
    EXPECT_EQ(toUtf8(upcoming.firstDueAt(minute)->planName), "O-0800");
    EXPECT_FALSE(upcoming.firstDueAt(at(2024, 2, 26, 8, 1)));
    test::fill(plans, std::vector<HolidayRange> {test::holiday("H", at(2024, 2, 26), at(2024, 2, 26))});
    plans.erase(PlanKind::once, 0);
    EXPECT_FALSE(upcoming.firstDueAt(minute));
}

} // namespace
} // namespace sonavell
