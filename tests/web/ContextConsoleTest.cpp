// The web console's view of the player over the real core objects: the occurrences it lists
// are the scheduler's own, rows are stopped by identity, and plans are rung by key and name.

#include "web/ContextConsole.h"

#include "playback/NoticeLog.h"

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "FixedRandom.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"
#include "TempHome.h"
#include "calendar/Calendar.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <sys/stat.h>

namespace sonavell::test {
namespace {

// Runs the console over a real AppContext whose clock, audio and random source are fakes and whose
// files lie in a temporary home. Tests fill the plan store, take a snapshot and compare its rows
// with the plans, or act through the console and look at the play queue and the logs. Time moves
// only when a test sets the clock, and playback advances only through explicit ticks and delivered
// reports. The members stand in the order of their dependence: each is built from those above it
// and destroyed before them, so they must not be reordered.
struct ConsoleFixture {
    TempHome home;
    FakeClock clock {at(2024, 3, 4, 7, 58, 30)};
    FakeAudioGraphFactory audio {&clock};
    FixedRandom random;
    AppContext context {AppPaths {home.root() / "plans", home.root() / "settings"}, clock, audio, random};
    web::ContextConsole console {context};
};

// Takes any store, so that the console's context and a separate scheduler can be given the same
// plans. It mixes plans that ring with ones that must stay out of the list: two disabled plans and
// a one-time plan at an odd second.
void fillSchedule(PlanStore& plans)
{
    // A one-time plan set to a second past its minute never falls due.
    test::fill(plans, std::vector<OncePlan> {oncePlan("once-0800", at(2024, 3, 5, 8, 0)), oncePlan("once-off", at(2024, 3, 6, 9, 0), true),
                                             oncePlan("once-odd-second", at(2024, 3, 6, 9, 0, 30))});
    EverydayPlan ranged = dailyPlan("ranged", 12, 0);
    ranged.limitDateRange = true;
    ranged.dateRange = {at(2024, 3, 6), at(2024, 3, 7)};
    EverydayPlan disabled = dailyPlan("daily-off", 10, 0);
    disabled.disabled = true;
    test::fill(plans, std::vector<EverydayPlan> {dailyPlan("daily-a", 8, 0), dailyPlan("daily-b", 8, 0), ranged, disabled});
    test::fill(plans, std::vector<EveryweekPlan> {weeklyPlan("mon-wed", {1, 3}, 8, 0)});
    // Seen from 4 March over 31 days, the 31st comes once, on 31 March; the window ends on 3
    // April.
    EverymonthPlan monthEnd;
    periodic(monthEnd, "day-31", 9, 0);
    monthEnd.dayOfMonth = 31;
    test::fill(plans, std::vector<EverymonthPlan> {monthEnd});
    // 8 March 2024 is a Friday outside the range of "ranged", so the holiday touches only daily-a
    // and daily-b.
    HolidayRange sportsDay;
    setText(sportsDay.name, u"运动会");
    sportsDay.dateRange = {at(2024, 3, 8), at(2024, 3, 8)};
    test::fill(plans, std::vector<HolidayRange> {sportsDay});
}

TEST(ContextConsoleTest, listsWhatTheSchedulerQueuesInItsOrderAndMarksHolidays)
{
    ConsoleFixture fixture;
    fillSchedule(fixture.context.plans);
    std::vector<std::string> listed;
    std::vector<std::string> holidays;
    // Today counts as the first of the 31 days, so the sheet runs from 4 March to 3 April. The row
    // limit is far above what these plans yield and cuts nothing off.
    for (const web::Occurrence& o : fixture.console.snapshot()->occurrences(31, 100000)) {
        const std::string line = o.at.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() + " " + o.planName.toStdString();
        if (o.status == QStringLiteral("将播放")) {
            listed.push_back(line);
        } else {
            holidays.push_back(line);
            EXPECT_EQ(o.status, QStringLiteral("节假日：运动会")) << line;
        }
    }

    // The same schedule through the scheduler, minute by minute to the end of the 31st day.
    FakeClock clock(at(2024, 3, 4, 7, 58, 30));
    // A folder of its own keeps this store's files apart from those of the fixture's plans.
    PlanStore store(fixture.home.root() / "other", clock);
    fillSchedule(store);
    RecordingQueue queue(&clock);
    Scheduler scheduler(store, queue, clock);
    // Starting at second 30 and stepping 60 seconds visits each minute exactly once; the last tick
    // falls on 3 April at 23:59:30.
    while (compareTimes(clock.localTime(), at(2024, 4, 3, 23, 59, 59)) <= 0) {
        scheduler.tick();
        clock.advanceSeconds(60);
    }
    // Comparing the whole lists checks the order within a minute too. Holiday rows were kept out
    // of "listed", so this also shows that the scheduler queues nothing for them.
    EXPECT_EQ(listed, queue.log);
    EXPECT_EQ(holidays, (std::vector<std::string> {"2024-03-08 08:00 daily-a", "2024-03-08 08:00 daily-b"}));
    // Guards the iterator arithmetic below, which would run past the end of a shorter list.
    ASSERT_GE(listed.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 4),
              (std::vector<std::string> {"2024-03-04 08:00 daily-a", "2024-03-04 08:00 daily-b",
                                         "2024-03-04 08:00 mon-wed", "2024-03-05 08:00 once-0800"}));
}

TEST(ContextConsoleTest, showsTheSchoolCalendarsDaysInTheSheetAndItsPieces)
{
    ConsoleFixture fixture;
    PlanStore& plans = fixture.context.plans;
    // Both plans ring at 08:00 daily, so only the type of the day decides which of them is listed.
    const EverydayPlan normal = dailyPlan("normal", 8, 0);
    const EverydayPlan exam = dailyPlan("exam", 8, 0);
    test::fill(plans, std::vector<EverydayPlan> {normal, exam});
    // Monday a normal day, Tuesday an exam day by override, Saturday a make-up day as Monday.
    SchoolCalendar calendar;
    // Weekday numbers start at 1 for Monday. Saturday gets no type of its own here, so on 9 March
    // "normal" can ring only through the make-up entry, which points to weekday 1.
    calendar.dayTypes = {u"正常日", u"考试日"};
    for (unsigned d = 1; d <= 5; ++d)
        calendar.weekdayTypes[d] = u"正常日";
    calendar.overrides[std::chrono::sys_days(std::chrono::year(2024) / 3 / 5)] = u"考试日";
    calendar.makeupWorkdays[std::chrono::sys_days(std::chrono::year(2024) / 3 / 9)] = {1, u""};
    // The calendar ties day types to a plan through its planKey, not through its row in the list.
    calendar.planDayTypes[planKey(PlanKind::everyday, normal)] = {u"正常日"};
    calendar.planDayTypes[planKey(PlanKind::everyday, exam)] = {u"考试日"};
    const std::shared_ptr<const web::ConsoleSnapshot> before = fixture.console.snapshot();
    fixture.context.schoolDays.replace(calendar);
    const std::shared_ptr<const web::ConsoleSnapshot> after = fixture.console.snapshot();

    // Puts date, plan and status into one string, so that a single comparison covers which plan
    // rings, when, and the reason shown.
    const auto lines = [](const QList<web::Occurrence>& rows) {
        std::vector<std::string> out;
        for (const web::Occurrence& o : rows)
            out.push_back(o.at.toString(QStringLiteral("MM-dd ")).toStdString() + o.planName.toStdString() + " "
                          + o.status.toStdString());
        return out;
    };
    // On Tuesday 5 March the override replaces the weekday's type, so "exam" takes the place of
    // "normal" for that day alone. The status names the type and, where it does not come from the
    // weekday, what set it.
    const std::vector<std::string> expected {"03-04 normal 将播放；正常日", "03-05 exam 将播放；考试日（覆盖）",
                                             "03-06 normal 将播放；正常日", "03-07 normal 将播放；正常日",
                                             "03-08 normal 将播放；正常日", "03-09 normal 将播放；正常日（调休上班，按周一）"};
    EXPECT_EQ(lines(after->occurrences(6, 100)), expected);
    QList<web::Occurrence> pieced;
    const std::unique_ptr<web::OccurrencePieces> pieces = after->occurrencePieces(6);
    // An empty piece marks the end, so the loop needs no count of rows.
    for (QList<web::Occurrence> piece = pieces->next(1); !piece.isEmpty(); piece = pieces->next(1))
        pieced.append(piece);
    EXPECT_EQ(lines(pieced), expected);
    // A snapshot taken before the calendar came keeps the days as they were then.
    EXPECT_EQ(before->occurrences(1, 100).size(), 2);
}

TEST(ContextConsoleTest, leavesOutAnOccurrenceFiredInThisMinuteAndStopsAtTheLimit)
{
    ConsoleFixture fixture;
    // Five seconds into the minute, plans set to 08:00 are still due until the scheduler has
    // ticked.
    fixture.clock.set(at(2024, 3, 4, 8, 0, 5));
    fillSchedule(fixture.context.plans);
    fixture.context.plans.append(oncePlan("once-now", at(2024, 3, 4, 8, 0)));
    // Due in this minute and not fired yet: it plays in a moment.
    ASSERT_EQ(fixture.console.snapshot()->occurrences(7, 1).value(0).planName, QStringLiteral("once-now"));
    fixture.context.scheduler.tick(); // once-now, daily-a, daily-b and mon-wed fire
    // The fired rows are gone although the clock still shows 08:00. The next rows are those of 5
    // March, where the one-time plan comes before the daily ones; daily-b would be third and falls
    // to the limit of 2.
    const QList<web::Occurrence> next = fixture.console.snapshot()->occurrences(7, 2);
    ASSERT_EQ(next.size(), 2);
    EXPECT_EQ(next[0].planName, QStringLiteral("once-0800"));
    EXPECT_EQ(next[1].planName, QStringLiteral("daily-a"));
    EXPECT_EQ(next[1].at.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2024-03-05 08:00"));
}

TEST(ContextConsoleTest, aSnapshotKeepsWhatItSawWhileTheListsChangeAndItsPiecesAreTheWholeSheet)
{
    ConsoleFixture fixture;
    fillSchedule(fixture.context.plans);
    const std::shared_ptr<const web::ConsoleSnapshot> before = fixture.console.snapshot();
    const QList<web::Occurrence> listed = before->occurrences(31, 100000);

    // Pieces of one row: a minute of three rows comes whole, the others one by one.
    QList<web::Occurrence> pieced;
    const std::unique_ptr<web::OccurrencePieces> pieces = before->occurrencePieces(31);
    for (QList<web::Occurrence> piece = pieces->next(1); !piece.isEmpty(); piece = pieces->next(1))
        pieced += piece;
    ASSERT_EQ(pieced.size(), listed.size());
    // Compares time and name by position, so a row that is repeated, missing or out of order in
    // the pieces shows up.
    for (qsizetype i = 0; i < listed.size(); ++i)
        EXPECT_EQ(std::tie(pieced[i].at, pieced[i].planName), std::tie(listed[i].at, listed[i].planName)) << i;

    // Removes daily-a and adds a plan for 07:59, the very next minute, so that a snapshot reading
    // the live lists would differ at its first row.
    fixture.context.plans.erase(PlanKind::everyday, 0);
    fixture.context.plans.append(dailyPlan("added", 7, 59));
    EXPECT_EQ(before->occurrences(31, 100000).size(), listed.size());
    // The arguments are a first row and a count, over all kinds in one sequence: once plans at
    // rows 0 to 2, daily at 3 to 6, weekly at 7, monthly at 8. Row 3 is therefore daily-a here and
    // daily-b after the removal.
    EXPECT_EQ(before->plans(3, 1).value(0).name, QStringLiteral("daily-a"));
    EXPECT_EQ(before->plans(2, 3).size(), 3);
    EXPECT_EQ(before->plans(8, 5).value(0).name, QStringLiteral("day-31")); // the last
    // Asking for five rows from the last one gives the single row that is left.
    EXPECT_EQ(before->plans(8, 5).size(), 1);
    const std::shared_ptr<const web::ConsoleSnapshot> after = fixture.console.snapshot();
    EXPECT_EQ(after->occurrences(1, 1).value(0).planName, QStringLiteral("added"));
    EXPECT_EQ(after->plans(3, 1).value(0).name, QStringLiteral("daily-b"));
}

TEST(ContextConsoleTest, stopsTheRowItNamesWhereverItMovedAndSaysWhenItIsGone)
{
    ConsoleFixture fixture;
    test::fill(fixture.context.plans, std::vector<EverydayPlan> {dailyPlan("first", 8, 0), dailyPlan("second", 8, 0)});
    ASSERT_TRUE(fixture.console.ringNow(QStringLiteral("d0"), QStringLiteral("first")));
    ASSERT_TRUE(fixture.console.ringNow(QStringLiteral("d1"), QStringLiteral("second")));
    const QList<web::NowPlayingRow> rows = fixture.console.snapshot()->nowPlaying();
    ASSERT_EQ(rows.size(), 2);
    // The queue has not ticked yet, so the second request is still waiting and shows the initial
    // text.
    EXPECT_EQ(rows[1].progress, QStringLiteral("正在初始化…"));

    fixture.context.playQueue.stopAt(0); // "first" ends: "second" moves up to row 0
    // The row number is only where the caller last saw the request. "second" now stands at row 0,
    // yet it is found by its name and path; trusting the number would miss it.
    EXPECT_EQ(fixture.console.stop(1, rows[1].planName, rows[1].contentPath), web::StopAnswer::stopped);
    EXPECT_EQ(fixture.context.playQueue.size(), 0);
    // The same call again finds nothing, and says so instead of stopping some other request.
    EXPECT_EQ(fixture.console.stop(1, rows[1].planName, rows[1].contentPath), web::StopAnswer::gone);
    EXPECT_EQ(fixture.console.stop(0, QStringLiteral("first"), QStringLiteral("/elsewhere.mp3")), web::StopAnswer::gone);
}

TEST(ContextConsoleTest, stopAllEndsWaitingRequestsTooEachLogged)
{
    ConsoleFixture fixture;
    test::fill(fixture.context.plans, std::vector<EverydayPlan> {dailyPlan("first", 8, 0), dailyPlan("second", 8, 0)});
    // Points each plan at a file that exists in the temporary home. The temporary stream closes at
    // the end of its statement, so the file is complete before the path is stored.
    for (std::size_t i = 0; i < fixture.context.plans.everyday().size(); ++i) {
        test::modify<EverydayPlan>(fixture.context.plans, i, [&](EverydayPlan& plan) {
            const std::filesystem::path file = fixture.home.root() / (toUtf8(plan.name.view()) + ".mp3");
            std::ofstream(file) << "x";
            setText(plan.content.contentPath, fromUtf8(file.string()));
        });
    }
    fixture.console.ringNow(QStringLiteral("d0"), QStringLiteral("first"));
    fixture.console.ringNow(QStringLiteral("d1"), QStringLiteral("second"));
    fixture.context.playQueue.tick(); // "first" starts, "second" still waits
    fixture.audio.deliverReports();     // its graph reports back, as on the event loop
    ASSERT_TRUE(fixture.context.playQueue.at(0).playing);
    ASSERT_FALSE(fixture.context.playQueue.at(1).playing);
    // The count includes the waiting request, not just the one that sounds. The queue is checked
    // for emptiness only after one more tick.
    EXPECT_EQ(fixture.console.stopAll(), 2);
    fixture.context.playQueue.tick();
    EXPECT_EQ(fixture.context.playQueue.size(), 0);
    const QList<web::LogLine> logged = fixture.console.snapshot()->latestPlayLog(5);
    ASSERT_EQ(logged.size(), 2);
    // Lines come oldest first: the playing request, then "second", which gets its own line
    // although it never started.
    EXPECT_EQ(logged[0].category, QStringLiteral("用户终止播放"));
    EXPECT_TRUE(logged[1].message.startsWith(QStringLiteral("名称：second ◆ 用户终止播放")));
}

TEST(ContextConsoleTest, ringsOnlyAPlanThatStillHasItsKeyAndName)
{
    ConsoleFixture fixture;
    test::fill(fixture.context.plans, std::vector<EverydayPlan> {dailyPlan("bell", 8, 0)});
    test::fill(fixture.context.plans, std::vector<OncePlan> {oncePlan("once", at(2030, 1, 1, 8, 0))});
    // A key is a kind's letter followed by a row number. The refused ones cover a wrong name, a
    // row past the end, a kind with no plans, an unknown letter, and numbers that are absent,
    // negative, trailed by a letter or padded: "d00000000" is refused though its digits come to 0.
    const struct {
        const char* key;
        const char* name;
        bool rings;
    } cases[] = {
        {"d0", "bell", true},  {"o0", "once", true},   {"d0", "other", false}, {"d1", "bell", false},
        {"w0", "bell", false}, {"x0", "bell", false},  {"d", "bell", false},   {"d0x", "bell", false},
        {"d-1", "bell", false}, {"d00000000", "bell", false}, {"", "bell", false},
    };
    int queued = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(fixture.console.ringNow(QString::fromLatin1(c.key), QString::fromLatin1(c.name)), c.rings) << c.key;
        queued += c.rings ? 1 : 0;
    }
    // Only the two accepted keys may have queued anything, so a refused call that still added a
    // request is caught here.
    ASSERT_EQ(fixture.context.playQueue.size(), queued);
    // The request a fired plan makes: the plan's name, content and limit.
    const PlayRequest& request = fixture.context.playQueue.at(0);
    EXPECT_EQ(request.planName, u"bell");
    EXPECT_EQ(request.contentPath, u"/music/bell.mp3");
    EXPECT_EQ(request.limitValue, 120);
}

TEST(ContextConsoleTest, startsOnlyTheEmergencyThatTheSettingsNameAndOnlyOne)
{
    ConsoleFixture fixture;
    // Written after the console was built. The answer changes from notSet to failed once the file
    // names a content, so the settings are read when the emergency is started.
    const std::filesystem::path conf = fixture.home.configHome() / "Sonavell" / "sonavell.conf";
    const std::filesystem::path alarm = fixture.home.root() / "alarm.mp3";
    const QString by = QStringLiteral("值班老师@127.0.0.1");
    EXPECT_EQ(fixture.console.startEmergency(by), web::EmergencyAnswer::notSet);
    writeFile(conf, "[emergency]\ncontent = " + alarm.string() + "\n");
    EXPECT_EQ(fixture.console.startEmergency(by), web::EmergencyAnswer::failed) << "the file is not there";
    // A failed start must leave no emergency behind, or the next try would answer alreadyOn.
    EXPECT_FALSE(fixture.context.playQueue.emergencyOn());
    // An empty file is enough here: the start needs the file to be there, and the fake audio
    // decodes nothing.
    writeFile(alarm, "");
    EXPECT_EQ(fixture.console.startEmergency(by), web::EmergencyAnswer::started);
    EXPECT_EQ(fixture.context.playQueue.emergencyContent(), fromPath(alarm));
    EXPECT_EQ(fixture.console.startEmergency(by), web::EmergencyAnswer::alreadyOn);
    EXPECT_TRUE(fixture.console.endEmergency(by));
    // The first call ended the emergency, so the second has nothing to end and reports false.
    EXPECT_FALSE(fixture.console.endEmergency(by));
}

TEST(ContextConsoleTest, readsTheNewestLinesOfALogFromItsTail)
{
    TempHome home;
    const std::filesystem::path file = home.root() / "noticeLog.txt";
    {
        // The inner block closes the stream, so all lines are flushed before the log is read. At
        // over 200 bytes each, the 2000 lines make more than 400,000 bytes.
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 2000; ++i)
            out << "2024-03-04 08:00:00   预检警告        名称：第 " << i << " 个 ◆ " << std::string(200, 'x') << "\r\n";
    }
    // Lines are numbered 0 to 1999, so the newest three are 1997, 1998 and 1999, returned oldest
    // first.
    const QList<web::LogLine> lines = web::readLatestLogLines(file, 3);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].time, QStringLiteral("2024-03-04 08:00:00"));
    EXPECT_EQ(lines[0].category, QStringLiteral("预检警告"));
    EXPECT_TRUE(lines[0].message.startsWith(QStringLiteral("名称：第 1997 个 ◆ x")));
    EXPECT_TRUE(lines[2].message.startsWith(QStringLiteral("名称：第 1999 个")));

    EXPECT_TRUE(web::readLatestLogLines(home.root() / "missing.txt", 3).isEmpty());
    const std::filesystem::path fifo = home.root() / "fifo.txt";
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened
    // this one would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(web::readLatestLogLines(fifo, 3).isEmpty()); // returns at once: never opened
}

TEST(ContextConsoleTest, showsTheNoticesThatWaitForRoomOnTheDisk)
{
    ConsoleFixture fixture;
    // Nothing can be created below /proc, not even by root: every line waits.
    NoticeLog notices("/proc/sonavell-no-such-folder/noticeLog.txt", fixture.clock);
    fixture.console.setNoticeLog(&notices);
    for (int i = 0; i < 3; ++i) {
        Notice notice;
        notice.category = NoticeCategory::recordWriteFailed;
        notice.contentPath = u"/x/playLog.txt";
        // The digit tells the three notices apart: with a limit of 2, those ending in 1 and 2 must
        // remain.
        notice.reason = std::u16string(noticeReason::diskFull) + char16_t(u'0' + i);
        notices.add(notice);
    }
    const QList<web::LogLine> lines = fixture.console.snapshot()->latestNotices(2);
    ASSERT_EQ(lines.size(), 2);
    // The time is the fixture clock's, which the notice log was given, not the moment of the test
    // run.
    EXPECT_EQ(lines[0].time, QStringLiteral("2024-03-04 07:58:30"));
    EXPECT_EQ(lines[0].category, QStringLiteral("日志写入失败"));
    EXPECT_EQ(lines[0].message, QStringLiteral("文件：/x/playLog.txt ◆ 磁盘空间不足1"));
    EXPECT_EQ(lines[1].message, QStringLiteral("文件：/x/playLog.txt ◆ 磁盘空间不足2"));
}

} // namespace
} // namespace sonavell::test
