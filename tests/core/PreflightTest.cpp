/*
 * Drives PreflightMonitor through simulated minutes and checks which warnings and recoveries it
 * puts in the notice log. Each test fills the plan store, moves a fake clock and ticks the
 * monitor, which hands its check to a runner and asks a fake probe about files and the audio
 * output. The notices come back through a listener as lines of text, while the probe's records
 * show how much work was done. Since the runner normally finishes before tick returns, a test can
 * look at the results right after a tick.
 */
#include "schedule/Preflight.h"

#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace sonavell {
namespace {

using test::at;
using ::testing::ElementsAre;

// Stands in for real audio. Answers depend on the fields a test sets, so the files on disk need no
// playable content.
class FakeProbe final : public PlaybackProbe {
public:
    AudioResult decodeSilently(const std::u16string& file) override
    {
        // Recorded before the outcome is chosen, so failed attempts count as well. Paths are
        // compared as UTF-8 text, so an entry in undecodable must be spelled exactly like the path
        // the monitor passes.
        decoded.push_back(toUtf8(file));
        if (undecodable.count(toUtf8(file)))
            return audioFailure(AudioError::notDecodable);
        return AudioResult::success();
    }
    OutputCheck checkOutput(const std::u16string&) override
    {
        // The count lets tests tell a tick that checked from one that did nothing, even when
        // neither produced a notice.
        ++outputChecks;
        return {output, outputDevice, {}};
    }

    std::vector<std::string> decoded;
    std::set<std::string> undecodable;
    bool output = true;
    std::u16string outputDevice; // empty: the default device
    int outputChecks = 0;
};

// Runs the work at once, or keeps it until the test lets it go.
class StepRunner final : public BackgroundRunner {
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        if (hold) {
            // Both functions are copied, because held is called after run has returned and, in one
            // test, after the monitor is gone. There is a single slot: a second held run would
            // replace the first.
            held = [work, done] { work(); done(); };
            return;
        }
        work();
        done();
    }
    bool hold = false;
    std::function<void()> held;
};

// Members are built in declaration order: home comes first because the others take paths from it,
// and the monitor follows everything it is given by reference.
struct PreflightTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2024, 3, 4, 7, 55, 0, 20)};
    PlanStore plans {home.root() / "plans", clock};
    Options options {home.root() / "settings"};
    NoticeLog notices {home.root() / "settings" / "noticeLog.txt", clock};
    FakeProbe probe;
    StepRunner runner;
    PreflightMonitor monitor {plans, options, notices, probe, runner};
    std::vector<std::string> heard;
    std::filesystem::path music = home.root() / "music";

    PreflightTest()
    {
        // An audible level to start from, so that no volume notice mixes into tests about other
        // problems.
        options.volume = -500;
        std::filesystem::create_directories(music);
        // Each line is the category, a space and the message, so one string comparison tells a
        // warning from a recovery as well as checking its text.
        notices.addListener([this](const Notice& n) {
            heard.push_back(toUtf8(std::u16string(noticeCategoryText(n.category)) + u" " + NoticeLog::messageText(n)));
        });
    }

    // Creates the file as a side effect and returns its path, so calling it in the middle of a
    // test is how a file comes back.
    std::string file(const std::string& name)
    {
        test::writeFile(music / name, "mp3");
        return (music / name).string();
    }

    EverydayPlan daily(const std::string& name, int hour, int minute, const std::string& path, bool folder = false,
                       bool random = false)
    {
        EverydayPlan plan = test::dailyPlan(name, hour, minute);
        setText(plan.content.contentPath, fromUtf8(path));
        plan.content.isFolder = folder ? 1 : 0;
        plan.content.randomOrder = random ? 1 : 0;
        return plan;
    }

    // Sets the clock before ticking, so the time passed in agrees with what the stores read from
    // the same clock. The day is fixed; a test that needs another day sets the clock itself.
    void tickAt(int hour, int minute, int second = 0)
    {
        clock.set(at(2024, 3, 4, hour, minute, second));
        monitor.tick(clock.localTime());
    }
};

// The bell at 8:00 lies within the default lead at 7:55, while the one at 8:30 does not, so
// far.mp3 is never decoded here.
TEST_F(PreflightTest, AMissingFileWarnsAheadAndItsReturnClearsTheWarning)
{
    const std::string bell = (music / "bell.mp3").string();
    test::fill(plans, std::vector<EverydayPlan> {daily("bell", 8, 0, bell), daily("far", 8, 30, file("far.mp3"))});

    tickAt(7, 55);
    EXPECT_THAT(heard, ElementsAre("预检警告 名称：bell ◆ 2024-03-04 08:00 ◆ " + bell + " ◆ 找不到播放内容"));
    tickAt(7, 55, 30); // once per minute
    EXPECT_EQ(heard.size(), 1u);
    tickAt(7, 56); // still missing: checked again, but said once
    EXPECT_EQ(heard.size(), 1u);

    file("bell.mp3");
    tickAt(7, 57);
    EXPECT_THAT(heard, ElementsAre(::testing::_, "预检恢复 名称：bell ◆ 2024-03-04 08:00 ◆ " + bell));
    // The ticks at 7:55 and 7:56 found no file to decode, so the single entry comes from 7:57. The
    // output was checked in each of those three minutes, but not again at 7:55:30.
    EXPECT_THAT(probe.decoded, ElementsAre(bell));
    EXPECT_EQ(probe.outputChecks, 3);
    // Healthy now: nothing until one minute before, then once more.
    tickAt(7, 58);
    EXPECT_EQ(probe.outputChecks, 3);
    tickAt(7, 59);
    EXPECT_EQ(probe.outputChecks, 4);
    EXPECT_EQ(heard.size(), 2u);
}

// Both plans draw from the same folder, yet each file is decoded once. The tick at 7:59 is the
// recheck one minute before 8:00, and it decodes b.mp3 again but not the unchanged a.mp3.
TEST_F(PreflightTest, AFileIsDecodedAgainOnlyWhenItHasChanged)
{
    const std::string folder = (music / "songs").string();
    test::writeFile(music / "songs" / "a.mp3", "a");
    test::writeFile(music / "songs" / "b.mp3", "b");
    test::fill(plans, std::vector<EverydayPlan> {daily("first", 8, 0, folder, true, true), daily("second", 8, 5, folder, true, true)});

    tickAt(7, 55);
    EXPECT_THAT(probe.decoded, ElementsAre(folder + "/a.mp3", folder + "/b.mp3"));
    // The new text also has another length, so the change does not rest on the file's time stamp
    // alone.
    test::writeFile(music / "songs" / "b.mp3", "b, longer now");
    tickAt(7, 59);
    EXPECT_THAT(probe.decoded, ElementsAre(folder + "/a.mp3", folder + "/b.mp3", folder + "/b.mp3"));
    EXPECT_TRUE(heard.empty());
}

// One occurrence can hold several problems, reported in a fixed order: file, output, then sound
// level.
TEST_F(PreflightTest, EveryProblemOfAnOccurrenceIsANoticeOfItsOwn)
{
    const std::string broken = file("broken.mp3");
    probe.undecodable.insert(broken);
    probe.output = false;
    options.mute = 1;
    test::fill(plans, std::vector<EverydayPlan> {daily("bell", 8, 0, broken)});

    tickAt(7, 55);
    const std::string head = "预检警告 名称：bell ◆ 2024-03-04 08:00 ◆ " + broken + " ◆ ";
    EXPECT_THAT(heard, ElementsAre(head + "文件无法解码", head + "没有可用的音频输出设备", head + "已静音"));

    // Swaps one problem for another on an occurrence already warned about. The new one still gets
    // its notice, so repeats are held back per problem and not per occurrence.
    options.mute = 0;
    options.volume = kSilentVolume;
    tickAt(7, 56);
    EXPECT_EQ(heard.back(), head + "音量为零");
}

TEST_F(PreflightTest, AConfiguredOutputThatIsGoneIsNamedOnceForAllItsOccurrences)
{
    probe.output = false;
    probe.outputDevice = u"nosuchsink";
    const std::string bell = file("bell.mp3");
    test::fill(plans, std::vector<EverydayPlan> {daily("bell", 8, 0, bell), daily("break", 8, 2, bell)});

    tickAt(7, 55);
    EXPECT_THAT(heard, ElementsAre("预检警告 名称：bell ◆ 2024-03-04 08:00 ◆ " + bell + " ◆ 找不到音频输出设备：nosuchsink",
                                   "预检警告 名称：break ◆ 2024-03-04 08:02 ◆ " + bell + " ◆ 找不到音频输出设备：nosuchsink"));
    // Two occurrences share one answer about the output, though each gets its own warning and,
    // later, its own recovery.
    EXPECT_EQ(probe.outputChecks, 1);

    probe.output = true;
    tickAt(7, 56);
    EXPECT_THAT(heard, ElementsAre(::testing::_, ::testing::_, "预检恢复 名称：bell ◆ 2024-03-04 08:00 ◆ " + bell,
                                   "预检恢复 名称：break ◆ 2024-03-04 08:02 ◆ " + bell));
}

// An ordered folder needs its first file, so A.mp3 alone is decoded; a shuffled one may play
// either, so both are. The names are written with b.mp3 first to show that creation order does not
// matter, and c.txt is passed over. An empty folder and a plain file marked as a folder both count
// as content not found.
TEST_F(PreflightTest, FoldersAreCheckedForTheFileThatWouldPlay)
{
    const std::string ordered = (music / "ordered").string();
    const std::string shuffled = (music / "shuffled").string();
    const std::string empty = (music / "empty").string();
    std::filesystem::create_directories(empty);
    for (const char* name : {"b.mp3", "A.mp3", "c.txt"}) {
        test::writeFile(music / "ordered" / name, "x");
        test::writeFile(music / "shuffled" / name, "x");
    }
    test::fill(plans, std::vector<EverydayPlan> {
        daily("ordered", 8, 0, ordered, true),
        daily("shuffled", 8, 0, shuffled, true, true),
        daily("empty", 8, 0, empty, true),
        daily("not a folder", 8, 0, file("x.mp3"), true),
    });

    tickAt(7, 55);
    EXPECT_THAT(probe.decoded, ElementsAre(ordered + "/A.mp3", shuffled + "/A.mp3", shuffled + "/b.mp3"));
    EXPECT_THAT(heard, ElementsAre("预检警告 名称：empty ◆ 2024-03-04 08:00 ◆ " + empty + " ◆ 找不到播放内容",
                                   "预检警告 名称：not a folder ◆ 2024-03-04 08:00 ◆ " + (music / "x.mp3").string()
                                       + " ◆ 找不到播放内容"));
}

TEST_F(PreflightTest, HolidaysTheCurrentMinuteAndALeadOfZeroCheckNothing)
{
    test::fill(plans, std::vector<EverydayPlan> {daily("bell", 7, 55, "/nowhere/bell.mp3"), daily("later", 7, 58, "/nowhere/later.mp3")});
    test::fill(plans, std::vector<HolidayRange> {test::holiday("break", at(2024, 3, 5), at(2024, 3, 5))});
    monitor.setLeadMinutes(0);
    tickAt(7, 55);
    EXPECT_TRUE(heard.empty());

    // At 7:50 on the holiday a lead of 10 minutes reaches both plans, at 7:55 and 7:58, so the
    // holiday alone explains the silence.
    monitor.setLeadMinutes(10);
    clock.set(at(2024, 3, 5, 7, 50));
    monitor.tick(clock.localTime());
    EXPECT_TRUE(heard.empty());

    // Back on the ordinary day, the 7:55 bell belongs to the minute already running and is left
    // out, while 7:58 is still ahead and gets its warning.
    tickAt(7, 55, 10);
    EXPECT_THAT(heard, ElementsAre(::testing::HasSubstr("later")));
}

TEST_F(PreflightTest, APlanThatItsDayTypeLeavesSilentIsNotChecked)
{
    // Monday 2024-03-04 is an exam day: the normal day's bell does not ring, so its missing
    // file is nobody's concern today; the exam bell's is.
    const EverydayPlan normal = daily("normal", 8, 0, "/nowhere/normal.mp3");
    const EverydayPlan exam = daily("exam", 8, 0, "/nowhere/exam.mp3");
    test::fill(plans, std::vector<EverydayPlan> {normal, exam});
    SchoolCalendar calendar;
    calendar.dayTypes = {u"正常日", u"考试日"};
    calendar.weekdayTypes[1] = u"正常日";
    // The override for this date wins over the Monday entry above; without it the normal bell
    // would be the one checked.
    calendar.overrides[std::chrono::sys_days(std::chrono::year(2024) / 3 / 4)] = u"考试日";
    calendar.planDayTypes[planKey(PlanKind::everyday, normal)] = {u"正常日"};
    calendar.planDayTypes[planKey(PlanKind::everyday, exam)] = {u"考试日"};
    SchoolDays days;
    days.replace(calendar);
    // The monitor is given a pointer to a local object, so days has to live until the last tick of
    // the test.
    monitor.setSchoolDays(&days);
    tickAt(7, 55);
    EXPECT_THAT(heard, ElementsAre(::testing::HasSubstr("exam")));
}

// tickNeeds tells the caller how often to tick: each second while a minute's work is still to do,
// otherwise at the next minute's start.
TEST_F(PreflightTest, NeedsTheMinutesFirstSecondAndTheNextOneWhenAMinutesWorkWaits)
{
    test::fill(plans, std::vector<EverydayPlan> {daily("bell", 8, 0, "/nowhere/bell.mp3")});
    EXPECT_EQ(monitor.tickNeeds(clock.localTime()), TickNeeds::eachSecond()) << "its first minute is still to do";
    runner.hold = true;
    tickAt(7, 55);
    EXPECT_EQ(monitor.tickNeeds(clock.localTime()), TickNeeds::minuteStart());
    // The check runs into the next minute: that minute's work waits for its answer, then
    // comes in the next second.
    clock.set(at(2024, 3, 4, 7, 56, 0));
    monitor.tick(clock.localTime());
    EXPECT_EQ(monitor.tickNeeds(clock.localTime()), TickNeeds::minuteStart());
    // Finishing the 7:55 check does not start the 7:56 work by itself. It makes tickNeeds ask for
    // the next second, and the tick at 7:56:01 then does that work.
    runner.held();
    EXPECT_EQ(monitor.tickNeeds(clock.localTime()), TickNeeds::eachSecond());
    runner.hold = false;
    tickAt(7, 56, 1);
    EXPECT_EQ(monitor.tickNeeds(clock.localTime()), TickNeeds::minuteStart());

    monitor.setLeadMinutes(0);
    EXPECT_EQ(monitor.tickNeeds(at(2024, 3, 4, 7, 57)), TickNeeds {}) << "off";
}

TEST_F(PreflightTest, ACheckStillRunningHoldsTheNextOneAndAGoneMonitorIgnoresItsAnswer)
{
    test::fill(plans, std::vector<EverydayPlan> {daily("bell", 8, 0, "/nowhere/bell.mp3")});
    runner.hold = true;
    tickAt(7, 55);
    EXPECT_TRUE(monitor.isChecking());
    // Starts no second check while the first is unanswered, so held still carries the 7:55 work
    // and yields one warning.
    tickAt(7, 56);
    runner.held();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(monitor.isChecking());

    auto other = std::make_unique<PreflightMonitor>(plans, options, notices, probe, runner);
    other->tick(at(2024, 3, 4, 7, 57));
    // A copy of the pending work and its answer, called after the monitor that asked has been
    // destroyed. It must neither touch that monitor nor add a notice, so the count stays at one.
    std::function<void()> late = runner.held;
    other.reset();
    late();
    EXPECT_EQ(heard.size(), 1u);
}

} // namespace
} // namespace sonavell
