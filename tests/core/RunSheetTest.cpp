#include "schedule/RunSheet.h"

#include "calendar/Calendar.h"
#include "playback/NoticeLog.h"
#include "schedule/FiredOccurrences.h"
#include "schedule/PlayerState.h"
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

struct RunSheetTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0, 20)}; // a Monday
    PlanStore plans {home.root() / "plans", clock};
};

TEST_F(RunSheetTest, ListsTheDaysInQueueOrderWithKindsAndHolidays)
{
    // 2024-03-04 is a Monday; the sheet runs from 08:00 to the end of Wednesday 03-06.
    EverydayPlan firedNow = test::dailyPlan("fired now", 8, 0);
    // Marks Monday's 08:00 as already played: the plan is missing from the sheet on the 4th and
    // back on the 5th and 6th.
    firedNow.lastFiredAt = at(2024, 3, 4, 8, 0);
    // The sheet starts at a whole minute and its end is exclusive: "once now" at 08:00:00 is
    // listed from 08:00:40, while "once beyond" at midnight of the 7th is not. A one-time plan
    // with odd seconds, here 09:00:30, is left out.
    test::fill(plans, std::vector<OncePlan> {
        test::oncePlan("once later", at(2024, 3, 5, 8, 0)),
        test::oncePlan("once now", at(2024, 3, 4, 8, 0)),
        test::oncePlan("once odd second", at(2024, 3, 4, 9, 0, 30)),
        test::oncePlan("once disabled", at(2024, 3, 4, 10, 0), true),
        test::oncePlan("once beyond", at(2024, 3, 7, 0, 0)),
    });
    test::fill(plans, std::vector<EverydayPlan> {
        test::dailyPlan("daily", 8, 0),
        firedNow,
        test::limitedTo(test::dailyPlan("daily limited", 7, 0), at(2024, 3, 5), at(2024, 3, 5)),
        test::disabled(test::dailyPlan("daily off", 8, 0)),
    });
    test::fill(plans, std::vector<EveryweekPlan> {test::weeklyPlan("weekly", {1, 3}, 8, 0), test::weeklyPlan("no day", {}, 8, 0)});
    test::fill(plans, std::vector<EverymonthPlan> {test::monthlyPlan("monthly", 5, 8, 0)});
    // The disabled range is passed over and the first enabled match in list order gives the name,
    // so the 5th reads sports day although the third range covers it too. One-time plans play
    // through holidays.
    test::fill(plans, std::vector<HolidayRange> {
        test::holiday("off", at(2024, 3, 5), at(2024, 3, 5), true),
        test::holiday("sports day", at(2024, 3, 5), at(2024, 3, 6)),
        test::holiday("second", at(2024, 3, 5), at(2024, 3, 5)),
    });

    EXPECT_EQ(runSheetText(plans, at(2024, 3, 4, 8, 0, 40), 3),
              "2024-03-04 08:00\t一次\tonce now\t将播放\n"
              "2024-03-04 08:00\t每天\tdaily\t将播放\n"
              "2024-03-04 08:00\t每周\tweekly\t将播放\n"
              "2024-03-05 07:00\t每天\tdaily limited\t节假日：sports day\n"
              "2024-03-05 08:00\t一次\tonce later\t将播放\n"
              "2024-03-05 08:00\t每天\tdaily\t节假日：sports day\n"
              "2024-03-05 08:00\t每天\tfired now\t节假日：sports day\n"
              "2024-03-05 08:00\t每月\tmonthly\t节假日：sports day\n"
              "2024-03-06 08:00\t每天\tdaily\t节假日：sports day\n"
              "2024-03-06 08:00\t每天\tfired now\t节假日：sports day\n"
              "2024-03-06 08:00\t每周\tweekly\t节假日：sports day\n");
    EXPECT_EQ(runSheetText(plans, at(2024, 3, 4, 8, 1), 1), "");
}

TEST_F(RunSheetTest, OccurrencesARunningPlayerSoundedThisMinuteAreLeftOut)
{
    // The scheduler's lastFiredAt stays in memory; the state file tells what has sounded.
    const EverydayPlan bell = test::dailyPlan("bell", 8, 0);
    test::fill(plans, std::vector<EverydayPlan> {bell, bell, test::dailyPlan("other", 8, 0)});
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("once", at(2024, 3, 4, 8, 0))});
    const std::string soundedBell = occurrenceKey(PlanKind::everyday, makePlayRequest(bell.name, bell.content));
    const std::string onceKey = occurrenceKey(PlanKind::once, makePlayRequest(u"once", bell.content));

    // A key takes off one daily occurrence, not all that match it: of two equal bells one stays.
    // The one-time plan stays even with onceKey passed; such a plan leaves the list when it fires,
    // so being listed already means it is still to come.
    EXPECT_EQ(runSheetText(plans, at(2024, 3, 4, 8, 0, 40), 1, {soundedBell, onceKey}),
              "2024-03-04 08:00\t一次\tonce\t将播放\n"
              "2024-03-04 08:00\t每天\tbell\t将播放\n" // listed twice, sounded once
              "2024-03-04 08:00\t每天\tother\t将播放\n");
    // Another minute's keys say nothing about tomorrow's bells.
    EXPECT_EQ(runSheetText(plans, at(2024, 3, 4, 8, 1), 2, {soundedBell}),
              "2024-03-05 08:00\t每天\tbell\t将播放\n"
              "2024-03-05 08:00\t每天\tbell\t将播放\n"
              "2024-03-05 08:00\t每天\tother\t将播放\n");
}

TEST_F(RunSheetTest, AWarnedBellShowsItsWarningAsTheStateFileKeepsIt)
{
    test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("bell\tone", 8, 5), test::dailyPlan("other", 8, 5)});
    test::fill(plans, std::vector<HolidayRange> {test::holiday("sports day", at(2024, 3, 5), at(2024, 3, 5))});
    // What a player writes and the other programs read: names with tabs, line breaks and spaces
    // come back whole.
    PlayerState state;
    state.lastAlive = at(2024, 3, 4, 8, 0, 10);
    state.warnings = {
        {at(2024, 3, 4, 8, 5), u"bell\tone", {std::u16string(noticeReason::contentMissing), std::u16string(noticeReason::muted)}},
        {at(2024, 3, 5, 8, 5), u"bell\tone", {std::u16string(noticeReason::muted)}}, // a holiday: it plays nothing anyway
        {at(2024, 3, 4, 9, 0), u"odd name\r\n ◆ x", {u"r"}},
    };
    const std::filesystem::path file = playerStatePath(home.root());
    ASSERT_EQ(writePlayerState(file, state), 0);
    const std::optional<PlayerState> read = readPlayerState(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->warnings, state.warnings);

    EXPECT_EQ(runSheetText(plans, at(2024, 3, 4, 8, 1), 2, {}, standingWarningsOf(*read, at(2024, 3, 4, 8, 1))),
              "2024-03-04 08:05\t每天\tbell one\t预检警告：找不到播放内容、已静音\n"
              "2024-03-04 08:05\t每天\tother\t将播放\n"
              "2024-03-05 08:05\t每天\tbell one\t节假日：sports day\n"
              "2024-03-05 08:05\t每天\tother\t节假日：sports day\n");
    // A state file no player has marked for minutes tells nothing that stands now.
    EXPECT_TRUE(standingWarningsOf(*read, at(2024, 3, 4, 8, 2, 11)).empty());
    EXPECT_EQ(standingWarningsOf(*read, at(2024, 3, 4, 8, 2, 10)).size(), 3u);
}

TEST_F(RunSheetTest, MissedPlaysLeaveOutHolidaysAndGoBackAWeekAtMost)
{
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("once", at(2024, 3, 4, 7, 55))});
    test::fill(plans, std::vector<EverydayPlan> {test::dailyPlan("bell", 8, 0)});
    test::fill(plans, std::vector<HolidayRange> {test::holiday("break", at(2024, 2, 1), at(2024, 2, 20))});
    auto minutes = [&](const SystemTime& lastAlive, const SystemTime& now) {
        std::vector<std::string> out;
        for (const Occurrence& o : missedBetween(plans, lastAlive, now))
            out.push_back(toUtf8(formatDateTime(o.at)));
        return out;
    };
    EXPECT_THAT(minutes(at(2024, 3, 4, 7, 50, 12), at(2024, 3, 4, 9, 0, 5)),
                ::testing::ElementsAre("2024-03-04 07:55", "2024-03-04 08:00"));
    // Alive in the bell's own minute: it was played or is being played.
    EXPECT_TRUE(minutes(at(2024, 3, 4, 8, 0, 1), at(2024, 3, 4, 9, 0)).empty());
    // The minutes of both times are left out: the 08:00 bell can still be played in the minute of
    // `now`.
    EXPECT_THAT(minutes(at(2024, 3, 4, 7, 0), at(2024, 3, 4, 8, 0, 30)), ::testing::ElementsAre("2024-03-04 07:55"));
    // The span is cut to seven days, back to 02-26 09:00: seven bells from 02-27 to 03-04 and the
    // one-time plan make 8.
    EXPECT_EQ(minutes(at(2024, 1, 1), at(2024, 3, 4, 9, 0)).size(), 8u);
    // The holiday runs through the 20th, so the bells of the 21st, 22nd and 23rd remain.
    EXPECT_EQ(minutes(at(2024, 2, 18), at(2024, 2, 23, 9, 0)).size(), 3u);
}

// A quarter's schedule: holidays, date ranges, months of 29 to 31 days, the leap day, a
// plan fired in the first minute and one-time plans.
void fillQuarter(PlanStore& plans)
{
    EverydayPlan firedAtStart = test::dailyPlan("d-fired", 0, 0);
    firedAtStart.lastFiredAt = at(2024, 1, 1, 0, 0);
    // Two one-time plans share 12:30 on the leap day with d-february, which tests the order within
    // a minute. o-holiday falls inside the spring festival and still plays; o-last sits in the
    // last minute before April.
    test::fill(plans, std::vector<OncePlan> {
        test::oncePlan("o-newyear", at(2024, 1, 1, 0, 0)),
        test::oncePlan("o-leap", at(2024, 2, 29, 12, 30)),
        test::oncePlan("o-holiday", at(2024, 2, 13, 8, 0)),
        test::oncePlan("o-seconds", at(2024, 1, 5, 8, 0, 15)),
        test::oncePlan("o-disabled", at(2024, 1, 6, 8, 0), true),
        test::oncePlan("o-same-minute", at(2024, 2, 29, 12, 30)),
        test::oncePlan("o-last", at(2024, 3, 31, 23, 59)),
    });
    test::fill(plans, std::vector<EverydayPlan> {
        test::dailyPlan("d-morning", 8, 0),
        test::dailyPlan("d-midnight", 0, 0),
        test::dailyPlan("d-late", 23, 59),
        firedAtStart,
        test::limitedTo(test::dailyPlan("d-february", 12, 30), at(2024, 2, 10), at(2024, 3, 2)),
        test::disabled(test::dailyPlan("d-off", 9, 0)),
    });
    test::fill(plans, std::vector<EveryweekPlan> {
        test::weeklyPlan("w-mon-fri", {1, 5}, 8, 0),
        test::weeklyPlan("w-weekend", {0, 6}, 10, 15),
        test::weeklyPlan("w-none", {}, 8, 0),
        test::limitedTo(test::weeklyPlan("w-thursday", {4}, 14, 0), at(2024, 1, 15), at(2024, 3, 15)),
    });
    // A day that the month lacks falls on its last day: in February 2024 m-31, m-30 and m-29 all
    // come on the 29th.
    test::fill(plans, std::vector<EverymonthPlan> {
        test::monthlyPlan("m-31", 31, 9, 0),
        test::monthlyPlan("m-29", 29, 8, 0),
        test::monthlyPlan("m-30", 30, 23, 59),
        test::monthlyPlan("m-first", 1, 0, 0),
    });
    // The disabled range covers all of March and stands before the one-day range, so a lookup that
    // stopped at it would miss the holiday on the 29th.
    test::fill(plans, std::vector<HolidayRange> {
        test::holiday("spring festival", at(2024, 2, 9), at(2024, 2, 17)),
        test::holiday("disabled", at(2024, 3, 1), at(2024, 3, 31), true),
        test::holiday("one day", at(2024, 3, 29), at(2024, 3, 29)),
    });
}

// The first occurrences of a span, worked out lazily, are the head of all of them: the same
// plans in the same order with the same holidays, whatever the limit.
TEST(RunSheetLazy, TheFirstOccurrencesAreTheHeadOfTheWholeSpan)
{
    test::TempHome home;
    test::FakeClock clock {at(2024, 1, 1)};
    PlanStore plans {home.root() / "plans", clock};
    fillQuarter(plans);
    auto describe = [&](const std::vector<Occurrence>& list) {
        std::vector<std::string> out;
        for (const Occurrence& o : list)
            out.push_back(toUtf8(formatDateTime(o.at)) + " " + std::to_string(int(o.kind)) + " " + std::to_string(o.index)
                          + " " + std::to_string(o.holidayIndex));
        return out;
    };
    const struct {
        SystemTime from, until;
    } spans[] = {
        {at(2024, 2, 1, 8, 0, 30), at(2024, 3, 2)},  // a month from inside a crowded minute
        {at(2024, 1, 1, 0, 0, 20), at(2024, 1, 31)}, // the fired plan's own minute
        {at(2024, 2, 28, 23, 58), at(2024, 2, 29, 0, 3)}, // minutes across a midnight
        {at(2024, 3, 2), at(2024, 3, 1)},                 // no span at all
    };
    for (const auto& span : spans) {
        const std::vector<std::string> all = describe(occurrencesBetween(plans, span.from, span.until));
        // For the span across midnight the full list has three entries: d-late at 23:59, then
        // d-midnight and d-fired at 00:00. So limit 2 cuts inside a minute, and 5 and 40 ask for
        // more than there is.
        for (const std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(40),
                                        all.size(), all.size() + 10}) {
            // Without the clamp, a limit above the size would move the iterator past the end of
            // `all`.
            const std::vector<std::string> head(all.begin(), all.begin() + std::ptrdiff_t(std::min(limit, all.size())));
            EXPECT_EQ(describe(occurrencesFrom(plans, span.from, span.until, limit)), head)
                << toUtf8(formatDateTime(span.from)) << " limit " << limit;
        }
    }
}

// The scheduler replayed minute by minute over a quarter queues exactly what the run sheet
// of the same schedule says will play: holidays, date ranges, months of 29 to 31 days, the
// leap day and one-time plans included.
TEST(RunSheetReplay, TheSchedulerQueuesExactlyTheRunSheetOverAQuarter)
{
    test::TempHome home;
    const SystemTime start = at(2024, 1, 1, 0, 0, 0, 20);
    const SystemTime end = at(2024, 4, 1, 0, 0);
    test::FakeClock clock {start};
    PlanStore plans {home.root() / "plans", clock};
    fillQuarter(plans);

    auto describe = [&](const Occurrence& o) {
        return toUtf8(formatDateTime(o.at)) + " " + toUtf8(occurrenceName(plans, o)) + " " + std::to_string(o.holidayIndex);
    };
    // Worked out before the scheduler runs: its ticks erase one-time plans and move lastFiredAt,
    // after which neither the occurrences nor the indexes in them would fit the lists.
    const std::vector<Occurrence> quarter = occurrencesBetween(plans, start, end);
    std::vector<std::string> projected;
    for (const Occurrence& o : quarter) {
        // Occurrences stopped by a holiday stay in `quarter` for the window comparison but are not
        // expected in the queue.
        if (o.plays())
            projected.push_back(toUtf8(formatDateTime(o.at)) + " " + toUtf8(occurrenceName(plans, o)));
    }

    // The pre-flight check's few minutes, across midnights, month ends and holidays, hold
    // exactly what the quarter's sheet holds in them.
    for (SystemTime from = at(2024, 1, 1, 0, 0); compareTimes(from, at(2024, 3, 31, 23, 0)) < 0; from = addSeconds(from, 17 * 60)) {
        // Windows of 4 minutes start 17 minutes apart. 17 has no factor in common with the 1440
        // minutes of a day, so 1440 steps, or 17 days, make each minute of the day a start once.
        const SystemTime until = addSeconds(from, 4 * 60);
        std::vector<std::string> window, expected;
        for (const Occurrence& o : occurrencesBetween(plans, from, until))
            window.push_back(describe(o));
        for (const Occurrence& o : quarter) {
            if (compareTimes(o.at, from) >= 0 && compareTimes(o.at, until) < 0)
                expected.push_back(describe(o));
        }
        ASSERT_EQ(window, expected) << "from " << toUtf8(formatDateTime(from));
    }

    test::RecordingQueue queue(&clock);
    Scheduler scheduler(plans, queue, clock);
    // Ticks early and late in every minute, as the once-a-second timer would.
    while (compareTimes(clock.localTime(), end) < 0) {
        // Two ticks a minute, at second 0 and second 31, as 31 + 29 = 60. The later one must not
        // queue an occurrence again, or the log would have an extra entry.
        scheduler.tick();
        clock.advanceSeconds(31);
        scheduler.tick();
        clock.advanceSeconds(29);
    }

    // Keeps the comparison below from passing on two empty or nearly empty lists.
    EXPECT_GT(projected.size(), 300u);
    EXPECT_EQ(queue.log, projected);
}

} // namespace
} // namespace sonavell
