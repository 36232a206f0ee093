/*
 * Checks that occurrencesBetween lists the firings the scheduler would queue, in the same order.
 * The first test fills a PlanStore with hand-picked plans and compares the listed text for several
 * stretches of time. The second generates plans in bulk, takes the projection, then walks a fake
 * clock through the same days with a real Scheduler and compares its log. Both turn an occurrence
 * into its minute and plan name, so the order among plans due together is compared too.
 */
#include "schedule/Occurrences.h"

#include "calendar/Calendar.h"
#include "schedule/Scheduler.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string nameOf(const PlanStore& plans, const Occurrence& occurrence)
{
    // The index counts within the list of one kind, so the same number can mean different plans;
    // the kind has to pick the list first.
    return plans.visit(occurrence.kind, [&](const auto& list) { return toUtf8(list.at(occurrence.index).name.view()); });
}

std::vector<std::string> described(const PlanStore& plans, const std::vector<Occurrence>& occurrences)
{
    std::vector<std::string> lines;
    for (const Occurrence& o : occurrences)
        lines.push_back(toUtf8(formatDateTime(o.at)) + " " + nameOf(plans, o));
    return lines;
}

struct OccurrencesTest : ::testing::Test {
    // Members are built in this order, and plans is built from home and clock, so both must stay
    // above it.
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 7, 0)};
    PlanStore plans {home.root() / "plans", clock};
};

TEST_F(OccurrencesTest, InTheOrderTheSchedulerQueuesThem)
{
    // 2024-03-04 is a Monday; the 5th is a holiday.
    test::fill(plans, std::vector {test::oncePlan("once 8", at(2024, 3, 4, 8, 0)),
                                   test::oncePlan("off", at(2024, 3, 4, 8, 0), true),
                                   test::oncePlan("with seconds", at(2024, 3, 4, 9, 0, 30)),
                                   test::oncePlan("once 7", at(2024, 3, 4, 7, 0))});
    test::fill(plans, std::vector {test::dailyPlan("daily 8", 8, 0),
                                   test::limitedTo(test::dailyPlan("ranged", 9, 0), at(2024, 3, 6), at(2024, 3, 6)),
                                   test::disabled(test::dailyPlan("disabled", 8, 0))});
    test::fill(plans, std::vector {test::weeklyPlan("monday 8", {1}, 8, 0)});
    test::fill(plans, std::vector {test::monthlyPlan("the 4th", 4, 8, 0), test::monthlyPlan("the 31st", 31, 0, 0)});
    test::fill(plans, std::vector {test::holiday("holiday", at(2024, 3, 5), at(2024, 3, 5))});
    EverydayPlan fired = test::dailyPlan("fired at 7", 7, 0);
    fired.lastFiredAt = at(2024, 3, 4, 7, 0);
    plans.append(fired);

    // Time decides first, then kind: once, daily, weekly, monthly, as the four entries at 08:00
    // show. "fired at 7" starts on the 6th, since its firing on the 4th is already recorded and
    // the 5th is a holiday.
    EXPECT_THAT(described(plans, occurrencesBetween(plans, at(2024, 3, 4, 7, 0), at(2024, 3, 7, 0, 0))),
                ElementsAre("2024-03-04 07:00 once 7", "2024-03-04 08:00 once 8", "2024-03-04 08:00 daily 8",
                            "2024-03-04 08:00 monday 8", "2024-03-04 08:00 the 4th",
                            "2024-03-06 07:00 fired at 7", "2024-03-06 08:00 daily 8", "2024-03-06 09:00 ranged"));
    // The end is not included, the start is; seconds are dropped.
    EXPECT_THAT(described(plans, occurrencesBetween(plans, at(2024, 3, 4, 7, 0, 59), at(2024, 3, 4, 8, 0))),
                ElementsAre("2024-03-04 07:00 once 7"));
    // Four plans are due at 08:00, yet a stretch that ends where it starts holds none.
    EXPECT_TRUE(occurrencesBetween(plans, at(2024, 3, 4, 8, 0), at(2024, 3, 4, 8, 0)).empty());
    EXPECT_THAT(described(plans, occurrencesBetween(plans, at(2024, 3, 30, 0, 0), at(2024, 4, 1, 0, 0))),
                ElementsAre("2024-03-30 07:00 fired at 7", "2024-03-30 08:00 daily 8", "2024-03-31 00:00 the 31st",
                            "2024-03-31 07:00 fired at 7", "2024-03-31 08:00 daily 8"));
}

// What the projection says a stretch of minutes will queue is what the scheduler queues.
TEST_F(OccurrencesTest, AgreeWithTheScheduler)
{
    for (int i = 0; i < 30; ++i) {
        const int hour = 7 + i % 3;
        // As 7 and 60 share no factor, the thirty plans of a kind get thirty different minutes.
        // Ties arise only between kinds: i = 10 puts d10, w10, m10 and o10 at 08:10.
        const int minute = (i * 7) % 60;
        plans.append(test::dailyPlan("d" + std::to_string(i), hour, minute));
        plans.append(test::weeklyPlan("w" + std::to_string(i), {i % 7, (i * 3) % 7}, hour, minute));
        plans.append(test::monthlyPlan("m" + std::to_string(i), 1 + i % 31, hour, minute));
        plans.append(test::oncePlan("o" + std::to_string(i), at(2024, 3, 1 + i % 10, hour, minute)));
    }
    plans.append(test::holiday("h", at(2024, 3, 6), at(2024, 3, 7)));
    const SystemTime from = at(2024, 3, 1, 0, 0);
    const SystemTime to = at(2024, 3, 12, 0, 0);
    std::vector<std::string> projected;
    // Taken before the first tick, because the scheduler records firings in these same plans and a
    // recorded firing changes the projection.
    for (const Occurrence& o : occurrencesBetween(plans, from, to))
        projected.push_back(toUtf8(formatDateTime(o.at)) + " " + nameOf(plans, o));

    clock.set(from);
    test::RecordingQueue queue(&clock);
    Scheduler scheduler(plans, queue, clock);
    while (compareTimes(clock.localTime(), to) < 0) {
        scheduler.tick();
        clock.advanceSeconds(60);
    }
    // Keeps two nearly empty lists from passing as equal.
    EXPECT_GT(projected.size(), 300u);
    EXPECT_THAT(queue.log, ElementsAreArray(projected));
}

} // namespace
} // namespace sonavell
