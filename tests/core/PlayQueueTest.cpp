/*
 * Runs the play queue on fake audio graphs that record each build, run, stop and teardown, with a
 * hand-moved clock and scripted random numbers. An enqueued request waits until a tick begins its
 * build. The graph's report then makes it run, and later ticks notice that a file has finished or
 * a limit has passed, and either build the next file or log the outcome and drop the row. Reports
 * arrive only when a test delivers them, so the state between build and start can be examined.
 * Later tests cover graphs prepared ahead of the minute, and plan sounds with chimes, spoken clips
 * and matched gain.
 */
#include "playback/PlayQueue.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "FixedRandom.h"
#include "RecordingViews.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <optional>
#include <set>

#include <sys/stat.h>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::at;
using ::testing::ElementsAre;

std::string utf8(const std::u16string& s) { return toUtf8(s); }

enum class Limit { Seconds, Plays };

// planKey is left unset; tests that want a plan sound fill it in before they enqueue.
PlayRequest makeRequest(const std::u16string& name, const fs::path& path, bool isFolder, Limit limit, int value,
                        bool randomOrder = false)
{
    PlayRequest r;
    r.planName = name;
    r.isFolder = isFolder;
    r.contentPath = fromPath(path);
    r.limitByCount = limit == Limit::Plays;
    r.limitValue = value;
    r.randomOrder = randomOrder;
    return r;
}

class PlayQueueTest : public ::testing::Test {
protected:
    PlayQueueTest()
    {
        log.setView(&logPane);
        // The volume is passed as a function and not as a number, so a test can change the member
        // and graphs created later take the new value.
        queue = std::make_unique<PlayQueue>(graphs, log, clock, random, [this] { return volume; });
        queue->setView(&pane);
        fs::create_directories(music);
    }

    // The files are empty because the fakes never decode them. Only the name, the folder and the
    // kind of file matter, and a script registered under the name decides how the graph behaves.
    fs::path song(const std::string& name, const fs::path& folder = {})
    {
        const fs::path path = (folder.empty() ? music : folder) / name;
        test::writeFile(path, "");
        return path;
    }

    // One second passes, then the playback tick; the builds it began report before the next.
    void tick()
    {
        // The order is part of what is tested: time moves, the queue ticks, then reports come in.
        // A build that answers at once therefore starts its request within the same second as the
        // tick that began it.
        clock.advanceSeconds(1);
        queue->tick();
        graphs.deliverReports();
    }

    // Ticks until the queue is empty, each file finishing right after it starts.
    void playToEnd(int maxTicks = 100)
    {
        // A finished graph is dealt with by the following tick, so a request of n files needs
        // about n + 1 rounds. The bound keeps a queue that never empties from hanging the run.
        for (int i = 0; i < maxTicks && queue->size() > 0; ++i) {
            tick();
            for (test::FakeAudioGraph* graph : graphs.liveGraphs())
                graph->finish();
        }
        // A fatal assertion inside a helper leaves only the helper; the calling test goes on with
        // its own checks.
        ASSERT_EQ(queue->size(), 0) << "the queue did not empty within " << maxTicks << " ticks";
    }

    std::vector<std::string> logMessages() const
    {
        std::vector<std::string> messages;
        for (const test::LogRow& row : logPane.rows)
            messages.push_back(utf8(row.message));
        return messages;
    }

    std::vector<std::string> progressTexts() const
    {
        std::vector<std::string> texts;
        for (const std::u16string& text : pane.progressLog)
            texts.push_back(utf8(text));
        return texts;
    }

    // Every graph was stopped when it ran, and torn down, before it was freed.
    void expectGraphsReleasedCleanly()
    {
        EXPECT_EQ(graphs.freedBuilt(), 0);
        EXPECT_EQ(graphs.freedRunning(), 0);
    }

    test::TempHome home;
    fs::path music = home.root() / "music";
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0)};
    // The factory shares the clock, so a scripted length such as 1500 ms runs out as the test
    // moves time.
    test::FakeAudioGraphFactory graphs {&clock};
    test::RecordingLogView logPane;
    PlayLog log {home.configHome() / "Sonavell" / "playLog.txt", clock};
    // The queue works on this very object: a test may assign a new script after the queue was
    // built and read the number of calls afterwards.
    test::FixedRandom random;
    int volume = -500;
    test::RecordingNowPlayingView pane;
    // Declared last so that it is destroyed first, while the graphs, log, clock and views it uses
    // are still there.
    std::unique_ptr<PlayQueue> queue;
};

TEST_F(PlayQueueTest, SequentialFolderPlaysInNameOrderAndWraps)
{
    song("b.mp3");
    song("A.mp3");
    song("C.MP3"); // case is ignored in the order: A, b, C
    song("notes.txt");
    song("d.mp3.bak");
    fs::create_directories(music / "x.mp3"); // a folder is never chosen
    song("\xff\xfe.mp3");                     // nor a name that is not UTF-8: it cannot be named again
    // Of the seven names only three qualify, so five plays wrap around once: A, b, C, A, b.
    queue->enqueue(makeRequest(u"早操", music, true, Limit::Plays, 5));
    ASSERT_EQ(pane.rows.size(), 1u);
    // The row appears on enqueue, before a tick has touched the request, with the initialising
    // text as its progress.
    EXPECT_EQ(utf8(pane.rows[0].progress), "正在初始化…");

    playToEnd();

    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("A.mp3", "b.mp3", "C.MP3", "A.mp3", "b.mp3"));
    // The alternate chain is a fallback; builds that succeed must not touch it.
    EXPECT_THAT(graphs.filesOf("buildAlternate"), ElementsAre());
    EXPECT_THAT(logMessages(), ElementsAre("名称：早操 ◆ 成功完成 ◆ " + music.string() + " ◆ 5 次"));
    EXPECT_EQ(utf8(logPane.rows[0].category), "成功完成");
    EXPECT_TRUE(pane.rows.empty());
    const std::vector<std::string> progress = progressTexts();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "正在播放第 1/5 次");
    EXPECT_EQ(progress.back(), "正在播放第 5/5 次");
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, RandomFolderRepeatsNothingWithinACycle)
{
    song("a.mp3");
    song("b.mp3");
    song("c.mp3");
    // Listing a, b, c: 2 % 3 takes c; of a, b: 2 % 2 takes a; of b: b; then a new cycle
    // in which 1 % 3 takes b again.
    random = test::FixedRandom({2, 2, 0, 1});
    queue->enqueue(makeRequest(u"课间", music, true, Limit::Plays, 4, true));
    playToEnd();

    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("c.mp3", "a.mp3", "b.mp3", "b.mp3"));
    // One number is drawn for each pick, even for the third, when a single file is left to choose
    // from.
    EXPECT_EQ(random.calls, 4);
    EXPECT_THAT(logMessages(), ElementsAre("名称：课间 ◆ 成功完成 ◆ " + music.string() + " ◆ 4 次"));
}

TEST_F(PlayQueueTest, RandomFolderFirstCycleIsAPermutationForAnySeed)
{
    song("a.mp3");
    song("b.mp3");
    song("c.mp3");
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SeededRandom seeded(seed);
        PlayQueue local(graphs, log, clock, seeded, [] { return 0; });
        PlayRequest request = makeRequest(u"r", music, true, Limit::Plays, 4, true);
        std::set<std::u16string> firstThree;
        // Picks are made directly, without playing. The request itself remembers what the cycle
        // has used: after three picks all names are taken, so the fourth empties the record and
        // starts it again with one entry.
        for (int i = 0; i < 3; ++i)
            firstThree.insert(local.pickFolderFile(request));
        EXPECT_EQ(firstThree.size(), 3u) << "seed " << seed;
        EXPECT_EQ(firstThree.count(local.pickFolderFile(request)), 1u);
        EXPECT_EQ(request.playedFiles.size(), 1u) << "a new cycle has begun";
    }
}

TEST_F(PlayQueueTest, SecondsLimitCutsAtFirstTickPastIt)
{
    const fs::path file = song("bell.mp3");
    queue->enqueue(makeRequest(u"铃声", file, false, Limit::Seconds, 3));
    tick(); // starts at 08:00:01
    for (int i = 0; i < 4; ++i)
        tick();

    // The ticks fall on 08:00:02 to 08:00:05, with 1, 2, 3 and 4 seconds elapsed. Three is not yet
    // past the limit, so the request ends only at four, and the shown figure is held at 3.
    EXPECT_THAT(progressTexts(), ElementsAre("已播放 1/3 秒", "已播放 2/3 秒", "已播放 3/3 秒", "已播放 3/3 秒"));
    EXPECT_EQ(queue->size(), 0);
    ASSERT_EQ(logPane.rows.size(), 1u);
    EXPECT_EQ(utf8(logPane.rows[0].time), "2024-03-04 08:00:05");
    EXPECT_EQ(utf8(logPane.rows[0].message), "名称：铃声 ◆ 成功完成 ◆ " + file.string() + " ◆ 3 秒");
    EXPECT_THAT(graphs.filesOf("stop"), ElementsAre("bell.mp3"));
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, SecondsLimitRunsAcrossRepeatsOfTheFile)
{
    const fs::path file = song("short.mp3");
    test::FakeGraphScript shortFile;
    shortFile.lengthMs = 1500;
    graphs.script("short.mp3", shortFile);
    queue->enqueue(makeRequest(u"n", file, false, Limit::Seconds, 5));
    // The ticks run from 08:00:01 to 08:00:07. The first play ends at 2.5 s and is noticed at 3,
    // the second ends at 4.5 and is noticed at 5. Elapsed time runs on from the first start, so
    // 08:00:06 is exactly 5 seconds and the third play is cut at 08:00:07.
    for (int i = 0; i < 7; ++i)
        tick();

    // Starts at 1 s; each play lasts 1.5 s, noticed on the next whole tick; cut after 6 s.
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("short.mp3", "short.mp3", "short.mp3"));
    EXPECT_EQ(queue->size(), 0);
    EXPECT_EQ(utf8(logPane.rows.at(0).time), "2024-03-04 08:00:07");
    EXPECT_EQ(progressTexts().back(), "已播放 5/5 秒");
}

TEST_F(PlayQueueTest, CountLimitsOfZeroAndOnePlayOnce)
{
    const fs::path file = song("one.mp3");
    // A limit of zero still plays the file once. The log keeps the configured number, so the line
    // then says 0 次.
    for (int limit : {0, 1}) {
        queue->enqueue(makeRequest(u"n", file, false, Limit::Plays, limit));
        playToEnd();
        EXPECT_EQ(utf8(logPane.rows.back().message),
                  "名称：n ◆ 成功完成 ◆ " + file.string() + " ◆ " + std::to_string(limit) + " 次");
    }
    EXPECT_EQ(graphs.createdCount(), 2);
    EXPECT_EQ(graphs.filesOf("run").size(), 2u);
}

TEST_F(PlayQueueTest, StreamErrorEndsACountedRequestWithoutCountingIt)
{
    const fs::path file = song("bad.mp3");
    queue->enqueue(makeRequest(u"n", file, false, Limit::Plays, 3));
    tick();
    graphs.liveGraph("bad.mp3")->finish();
    tick(); // second play begins
    test::FakeAudioGraph* graph = graphs.liveGraph("bad.mp3");
    ASSERT_NE(graph, nullptr);

    // An error while sounding ends the request as soon as the report is delivered, without waiting
    // for a tick. It is logged as a playback error, not as a failure to start, with the graph's
    // detail in brackets after the standard text.
    graph->reportError(audioFailure(AudioError::streamError, u"坏数据"));
    graphs.deliverReports();

    EXPECT_EQ(queue->size(), 0);
    EXPECT_THAT(logMessages(), ElementsAre("名称：n ◆ 播放异常 ◆ " + file.string() + " ◆ 播放过程中发生错误。 (坏数据)"));
    EXPECT_EQ(utf8(logPane.rows[0].category), "播放异常");
    EXPECT_EQ(graphs.createdCount(), 2);
    tick();
    EXPECT_EQ(graphs.createdCount(), 2) << "no further file is tried";
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, StopShowsTheSoundingFileOrTheConfiguredPath)
{
    song("a.mp3");
    song("b.mp3");
    const fs::path waitingFile = music / "later.mp3";
    queue->enqueue(makeRequest(u"playing", music, true, Limit::Plays, 9));
    tick();
    queue->enqueue(makeRequest(u"waiting", waitingFile, false, Limit::Plays, 1));

    // An index past the end, as from a row that has gone meanwhile, changes nothing and logs
    // nothing.
    queue->stopAt(5); // no such row
    // The waiting row goes first so that the playing one keeps index 0. Having no file yet, it is
    // logged with its configured path.
    queue->stopAt(1);
    EXPECT_THAT(logMessages(), ElementsAre("名称：waiting ◆ 用户终止播放 ◆ " + waitingFile.string()));
    EXPECT_EQ(graphs.createdCount(), 1) << "the waiting request never sounded";

    queue->stopAt(0);
    // A playing folder request names the file that was sounding, a.mp3, where a completed one
    // names the folder.
    EXPECT_EQ(logMessages().at(1), "名称：playing ◆ 用户终止播放 ◆ " + (music / "a.mp3").string());
    EXPECT_THAT(graphs.filesOf("stop"), ElementsAre("a.mp3"));
    EXPECT_EQ(queue->size(), 0);
    EXPECT_TRUE(pane.rows.empty());
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, StopAllEndsPlayingRequestsAndKeepsWaitingOnes)
{
    struct Case { PlayOutcome outcome; const char* category; };
    for (const Case c : {Case {PlayOutcome::userStopped, "用户终止播放"}, Case {PlayOutcome::shutdownStopped, "关机终止播放"}}) {
        logPane.rows.clear();
        const fs::path file = song("a.mp3");
        queue->enqueue(makeRequest(u"first", file, false, Limit::Seconds, 60));
        // Only the first request is started; the second is queued after the tick, so it is still
        // waiting when the stop comes.
        tick();
        queue->enqueue(makeRequest(u"second", music / "b.mp3", false, Limit::Seconds, 60));

        queue->stopAllPlaying(c.outcome);

        EXPECT_THAT(logMessages(), ElementsAre("名称：first ◆ " + std::string(c.category) + " ◆ " + file.string()));
        ASSERT_EQ(queue->size(), 1);
        EXPECT_EQ(utf8(queue->at(0).planName), "second");
        ASSERT_EQ(pane.rows.size(), 1u);
        EXPECT_EQ(utf8(pane.rows[0].planName), "second");
        // Empties the queue for the next case. The line this logs is cleared at the top of the
        // loop.
        queue->stopAt(0);
    }
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, RequestsFiredTogetherStartOneTickApartAndPlaySideBySide)
{
    const fs::path a = song("a.mp3");
    const fs::path b = song("b.mp3");
    queue->enqueue(makeRequest(u"A", a, false, Limit::Plays, 1));
    queue->enqueue(makeRequest(u"B", b, false, Limit::Plays, 1, true));
    ASSERT_EQ(pane.rows.size(), 2u);
    EXPECT_EQ(utf8(pane.rows[1].contentPath), b.string());
    EXPECT_TRUE(pane.rows[1].randomOrder);

    // One waiting request is started per tick, in queue order. Both play at once from the second
    // tick on, each with a graph and id of its own.
    tick();
    EXPECT_TRUE(queue->at(0).playing);
    EXPECT_FALSE(queue->at(1).playing);
    EXPECT_EQ(utf8(pane.rows[1].progress), "正在初始化…");
    tick();
    EXPECT_TRUE(queue->at(1).playing);
    EXPECT_EQ(secondsBetween(queue->at(1).startTime, queue->at(0).startTime), 1);
    EXPECT_EQ(graphs.liveGraphs().size(), 2u);
    EXPECT_TRUE(graphs.liveGraph("a.mp3")->running());
    EXPECT_TRUE(graphs.liveGraph("b.mp3")->running());
    EXPECT_NE(graphs.liveGraph("a.mp3")->id(), graphs.liveGraph("b.mp3")->id());
}

TEST_F(PlayQueueTest, MissingContentEndsWithTheConfiguredPath)
{
    const fs::path noMp3 = music / "empty";
    test::writeFile(noMp3 / "readme.txt", "x");
    // A directory whose name ends in .mp3 does not count as content, so this folder holds nothing
    // to play.
    fs::create_directories(noMp3 / "folder.mp3");
    struct Case { fs::path path; bool isFolder; };
    const fs::path fifo = music / "fifo.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {noMp3, true},
        {music / "missing", true},
        {music / "missing.mp3", false},
        {fifo, false}, // not a file: opening it would block
    };
    for (const Case& c : cases) {
        logPane.rows.clear();
        queue->enqueue(makeRequest(u"n", c.path, c.isFolder, Limit::Seconds, 10));
        // The content is checked before a graph is made, so one tick both starts and ends the
        // request and the created count stays at zero.
        tick();
        EXPECT_EQ(queue->size(), 0);
        EXPECT_TRUE(pane.rows.empty());
        EXPECT_THAT(logMessages(), ElementsAre("名称：n ◆ 找不到播放内容：" + c.path.string()));
    }
    EXPECT_EQ(graphs.createdCount(), 0);
}

TEST_F(PlayQueueTest, ContentGoneBeforeTheNextFile)
{
    const fs::path folder = music / "one";
    const fs::path file = song("only.mp3", folder);
    queue->enqueue(makeRequest(u"n", folder, true, Limit::Plays, 3));
    tick();
    // The file goes while it is sounding. The queue looks into the folder again for the second
    // play, finds nothing, and logs the folder, not the file it had played.
    fs::remove(file);
    graphs.liveGraph("only.mp3")->finish();
    tick();
    EXPECT_THAT(logMessages(), ElementsAre("名称：n ◆ 找不到播放内容：" + folder.string()));
    EXPECT_THAT(graphs.filesOf("stop"), ElementsAre("only.mp3"));
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, BuildOrRunFailureEndsWithTheErrorText)
{
    graphs.failBuild("build.mp3", AudioError::notDecodable);
    test::FakeGraphScript refusesToRun;
    // The run error carries 400 letters of its own text; the logged line has the first 255 of
    // them.
    refusesToRun.runResult = {AudioError::stateChange, std::u16string(400, u'x')};
    graphs.script("run.mp3", refusesToRun);
    struct Case { std::string file; std::u16string detail; };
    const Case cases[] = {
        {"build.mp3", audioErrorText(AudioError::notDecodable)},
        {"run.mp3", std::u16string(255, u'x')}, // error texts are cut to 255
    };
    for (const Case& c : cases) {
        logPane.rows.clear();
        const fs::path file = song(c.file);
        queue->enqueue(makeRequest(u"n", file, false, Limit::Plays, 1));
        tick();

        EXPECT_EQ(queue->size(), 0);
        ASSERT_EQ(logPane.rows.size(), 1u);
        EXPECT_EQ(utf8(logPane.rows[0].category), "播放失败");
        EXPECT_EQ(logPane.rows[0].message, u"名称：n ◆ 播放失败 ◆ " + fromPath(file) + u" ◆ " + c.detail);
    }
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("build.mp3", "run.mp3"));
    // Only a failed build brings in the alternate chain. When the graph was built and then refused
    // to run, the request fails straight away.
    EXPECT_THAT(graphs.filesOf("buildAlternate"), ElementsAre("build.mp3"));
    EXPECT_THAT(graphs.filesOf("run"), ElementsAre("run.mp3"));
    EXPECT_THAT(graphs.filesOf("stop"), ElementsAre()) << "a graph that never ran is not stopped";
    // Teardown is owed by a graph once it was built or tried, while a stop is owed only after it
    // ran.
    EXPECT_THAT(graphs.filesOf("teardown"), ElementsAre("build.mp3", "run.mp3"));
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, ClockSetBackMakesTheRequestPlayLonger)
{
    queue->enqueue(makeRequest(u"n", song("a.mp3"), false, Limit::Seconds, 10));
    tick(); // starts at 08:00:01
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(progressTexts().back(), "已播放 5/10 秒");

    clock.rewindSeconds(20); // 07:59:46
    tick();
    // Elapsed time is plain clock time since the start: 07:59:47 less 08:00:01 is -14. It is shown
    // as it is and not raised to zero.
    EXPECT_EQ(progressTexts().back(), "已播放 -14/10 秒");
    // Counts the tick above, at 07:59:47. The limit of 10 is first passed at 11 seconds, 08:00:12,
    // which is 25 ticks later, hence 26.
    int ticks = 1;
    while (queue->size() > 0 && ticks < 100) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 26) << "ends when 08:00:12 is reached";
    EXPECT_EQ(utf8(logPane.rows.at(0).time), "2024-03-04 08:00:12");
}

TEST_F(PlayQueueTest, ReportsOfReleasedGraphsAreDropped)
{
    const fs::path file = song("a.mp3");
    test::FakeGraphScript held;
    held.holdReport = true;
    graphs.script("held.mp3", held);
    queue->enqueue(makeRequest(u"old", file, false, Limit::Plays, 1));
    tick();
    const GraphId oldId = graphs.liveGraph("a.mp3")->id();
    queue->stopAt(0);
    queue->enqueue(makeRequest(u"new", file, false, Limit::Plays, 1));
    queue->enqueue(makeRequest(u"building", song("held.mp3"), false, Limit::Plays, 1));
    // Two ticks because one request starts per tick: first the new one, then the held build.
    tick();
    tick();
    test::FakeAudioGraph* building = graphs.liveGraph("held.mp3");
    ASSERT_NE(building, nullptr);
    const GraphId buildingId = building->id();
    queue->stopAt(1); // stopped while its build is under way
    ASSERT_EQ(logPane.rows.size(), 2u);

    // The ids stand for reports that were under way when their graphs were released. No request
    // owns them now, so an error must not end the playing request and a success must not start the
    // stopped one. An id of 0 matches none either.
    queue->onGraphReport(oldId, audioFailure(AudioError::streamError));
    queue->onGraphReport(buildingId, AudioResult::success());
    queue->onGraphReport(0, audioFailure(AudioError::streamError));

    EXPECT_EQ(queue->size(), 1);
    EXPECT_TRUE(queue->at(0).playing);
    EXPECT_EQ(logPane.rows.size(), 2u);
    EXPECT_THAT(graphs.filesOf("run"), ElementsAre("a.mp3", "a.mp3")) << "the stopped build never runs";
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, BuildsNeverHoldUpTheQueue)
{
    test::FakeGraphScript slow;
    slow.holdReport = true;
    graphs.script("slow.mp3", slow);
    const fs::path slowFile = song("slow.mp3");
    queue->enqueue(makeRequest(u"slow", slowFile, false, Limit::Seconds, 10));
    queue->enqueue(makeRequest(u"next", song("next.mp3"), false, Limit::Seconds, 10));
    tick(); // 08:00:01: the slow build begins and does not answer
    EXPECT_FALSE(queue->at(0).playing);
    EXPECT_EQ(utf8(pane.rows[0].progress), "正在初始化…");
    tick(); // the next request starts meanwhile
    EXPECT_TRUE(queue->at(1).playing);
    EXPECT_FALSE(queue->at(0).playing);
    // The second tick passes over the first request, whose build is unanswered, and starts the one
    // behind it.
    EXPECT_EQ(graphs.createdCount(), 2) << "a build under way is not begun again";

    clock.advanceSeconds(1); // 08:00:03
    graphs.liveGraph("slow.mp3")->releaseReport();
    graphs.deliverReports();
    ASSERT_TRUE(queue->at(0).playing);
    // The start time is taken when the graph runs and not when its build began at 08:00:01, so
    // slow loading costs none of the ten seconds.
    EXPECT_EQ(secondsBetween(queue->at(0).startTime, at(2024, 3, 4, 8, 0, 3)), 0) << "it starts when it has prerolled";
    EXPECT_TRUE(graphs.liveGraph("slow.mp3")->running());
    EXPECT_EQ(graphs.liveGraph("slow.mp3")->volume(), -500);
}

TEST_F(PlayQueueTest, AFirstChainThatTimesOutGivesWayToTheSecondThenFails)
{
    test::FakeGraphScript stalled;
    stalled.buildResult = audioFailure(AudioError::timeout);
    // Both chains time out, but only the second gives the detail "5 s"; finding it in the log
    // shows that the last chain's error is the one reported.
    stalled.alternateResult = audioFailure(AudioError::timeout, u"5 s");
    graphs.script("stalled.mp3", stalled);
    test::FakeGraphScript tolerant;
    tolerant.buildResult = audioFailure(AudioError::notDecodable);
    graphs.script("tolerant.mp3", tolerant);
    const fs::path stalledFile = song("stalled.mp3");
    queue->enqueue(makeRequest(u"n", stalledFile, false, Limit::Plays, 1));
    queue->enqueue(makeRequest(u"t", song("tolerant.mp3"), false, Limit::Plays, 1));
    tick();
    tick();

    EXPECT_THAT(logMessages(), ElementsAre("名称：n ◆ 播放失败 ◆ " + stalledFile.string() + " ◆ " + utf8(audioErrorText(AudioError::timeout)) + " (5 s)"));
    // The first request has failed and left, so the second has moved up to index 0.
    ASSERT_EQ(queue->size(), 1);
    EXPECT_TRUE(queue->at(0).playing) << "the alternate chain took the file";
    EXPECT_THAT(graphs.filesOf("buildAlternate"), ElementsAre("stalled.mp3", "tolerant.mp3"));
}

// A short file looping at the head of the queue advances every tick; the bell behind it
// still starts at the next tick, and a request behind both still ends at its limit.
TEST_F(PlayQueueTest, ALoopingShortFileHoldsUpNoOtherRequest)
{
    test::FakeGraphScript tenthOfASecond;
    tenthOfASecond.lengthMs = 100;
    graphs.script("blip.mp3", tenthOfASecond);
    queue->enqueue(makeRequest(u"loop", song("blip.mp3"), false, Limit::Seconds, 60));
    tick();
    queue->enqueue(makeRequest(u"short", song("short.mp3"), false, Limit::Seconds, 2));
    tick();
    ASSERT_EQ(queue->size(), 2);
    EXPECT_TRUE(queue->at(1).playing) << "started in the tick in which the loop advanced";
    // The bell starts at 08:00:03. The short request started at 08:00:02 with a limit of 2, so it
    // is at the limit at 08:00:04 and past it at 08:00:05, the last of these ticks.
    queue->enqueue(makeRequest(u"bell", song("bell.mp3"), false, Limit::Seconds, 60));
    for (int i = 0; i < 3; ++i)
        tick();

    ASSERT_EQ(queue->size(), 2);
    EXPECT_EQ(utf8(queue->at(1).planName), "bell");
    EXPECT_TRUE(queue->at(1).playing);
    EXPECT_EQ(secondsBetween(queue->at(1).startTime, at(2024, 3, 4, 8, 0, 3)), 0);
    EXPECT_THAT(logMessages(), ElementsAre("名称：short ◆ 成功完成 ◆ " + (music / "short.mp3").string() + " ◆ 2 秒"));
    EXPECT_EQ(utf8(logPane.rows[0].time), "2024-03-04 08:00:05") << "ended at the first tick past its limit";
    const std::vector<std::string> builds = graphs.filesOf("build");
    // One build for each of the five ticks from 08:00:01 to 08:00:05: 100 ms have run out by the
    // next tick each time.
    EXPECT_EQ(std::count(builds.begin(), builds.end(), "blip.mp3"), 5) << "the loop moved on in every tick";
}

// The next minute's first request is prepared three seconds ahead: its file chosen and its
// graph prerolled, so that at the minute's first tick it only has to run.
class PreparedBellTest : public PlayQueueTest {
protected:
    PreparedBellTest()
    {
        // Five seconds before the minute: the first tick lands on 07:59:56, just ahead of the
        // lead, and the second on 07:59:57.
        clock.set(at(2024, 3, 4, 7, 59, 55));
        queue->setUpcoming([this](const SystemTime& minute) -> std::optional<PlayRequest> {
            // The minutes asked for are recorded, so a test can tell both how often and for which
            // minute the queue asked.
            askedFor.push_back(toUtf8(formatDateTime(minute)));
            if (!upcoming)
                return std::nullopt;
            // A fresh request is made on each call, so the queue can tell an unchanged plan only
            // by comparing contents.
            return makeRequest(upcoming->planName, toPath(upcoming->contentPath), upcoming->isFolder, Limit::Plays, 2);
        });
    }

    void setUpcoming(const std::u16string& name, const fs::path& path, bool isFolder = false)
    {
        upcoming = makeRequest(name, path, isFolder, Limit::Plays, 2);
    }

    std::optional<PlayRequest> upcoming;
    std::vector<std::string> askedFor;
};

TEST_F(PreparedBellTest, RunsAtItsMinutesFirstTickWithTheFileChosenAhead)
{
    song("a.mp3");
    song("b.mp3");
    setUpcoming(u"bell", music, true);
    tick(); // 07:59:56: not yet
    EXPECT_EQ(graphs.createdCount(), 0);
    tick(); // 07:59:57: three seconds ahead
    ASSERT_NE(queue->preparedRequest(), nullptr);
    EXPECT_TRUE(queue->preparedIsReady());
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("a.mp3"));
    EXPECT_EQ(graphs.liveGraph("a.mp3")->volume(), -500);
    EXPECT_FALSE(graphs.liveGraph("a.mp3")->running()) << "prerolled, waiting";
    EXPECT_TRUE(graphs.liveGraph("a.mp3")->opensDeviceAtRun());
    tick();
    tick(); // 07:59:59
    EXPECT_EQ(graphs.createdCount(), 1) << "prepared once";
    // Asked at 57, 58 and 59 seconds, but not at 56. The repeats are how an edit within the lead
    // is noticed; with the same answer the graph is kept.
    EXPECT_THAT(askedFor, ElementsAre("2024-03-04 08:00", "2024-03-04 08:00", "2024-03-04 08:00"));

    clock.advanceSeconds(1); // 08:00:00: the scheduler queues it, and the playback tick follows
    queue->enqueue(makeRequest(u"bell", music, true, Limit::Plays, 2));
    // Calls the queue directly rather than through the helper, so that no reports are delivered: a
    // request that needed one would not be playing on the next line.
    queue->tick();
    ASSERT_TRUE(queue->at(0).playing) << "ran at once, without waiting for a report";
    EXPECT_EQ(graphs.pendingReports(), 0);
    EXPECT_EQ(utf8(formatTimestamp(queue->at(0).startTime)), "2024-03-04 08:00:00");
    EXPECT_TRUE(graphs.liveGraph("a.mp3")->running());
    EXPECT_EQ(queue->preparedRequest(), nullptr);

    graphs.liveGraph("a.mp3")->finish();
    tick();
    // The file chosen ahead counts as the first play, so the folder goes on with b.mp3 and the
    // limit of two is reached after it.
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("a.mp3", "b.mp3")) << "it goes on from the file chosen ahead";
    graphs.liveGraph("b.mp3")->finish();
    tick();
    EXPECT_THAT(logMessages(), ElementsAre("名称：bell ◆ 成功完成 ◆ " + music.string() + " ◆ 2 次"));
    expectGraphsReleasedCleanly();
}

TEST_F(PreparedBellTest, AChangedOrVanishedPlanNeverUsesThePreparedGraph)
{
    const fs::path a = song("a.mp3");
    const fs::path b = song("b.mp3");
    setUpcoming(u"bell", a);
    tick();
    tick(); // 07:59:57: a prepared
    setUpcoming(u"bell", b); // the plan was edited
    tick();
    // The tick at 07:59:58 asks again, gets another path, releases the graph for a.mp3 and
    // prepares b.mp3 in its place.
    EXPECT_EQ(graphs.liveGraph("a.mp3"), nullptr) << "dropped";
    ASSERT_NE(graphs.liveGraph("b.mp3"), nullptr);
    queue->applyVolume(-3000);
    EXPECT_EQ(graphs.liveGraph("b.mp3")->volume(), -3000) << "prerolls again at the new volume";
    // From here the callback answers with nothing, and the next tick has to release what was
    // prepared.
    upcoming.reset(); // disabled, deleted, or a holiday
    tick(); // 07:59:59
    EXPECT_TRUE(graphs.liveGraphs().empty());
    EXPECT_EQ(queue->preparedRequest(), nullptr);

    // Prepared, but what the scheduler queues at the minute is another request: that one
    // builds the usual way, and the prepared graph goes.
    setUpcoming(u"bell", a);
    // Moves on to the next minute's lead, where a.mp3 is prepared afresh.
    clock.set(at(2024, 3, 4, 8, 0, 56));
    tick(); // 08:00:57
    ASSERT_NE(queue->preparedRequest(), nullptr);
    clock.advanceSeconds(3);
    queue->enqueue(makeRequest(u"other", b, false, Limit::Plays, 1));
    tick(); // 08:01:00
    EXPECT_EQ(queue->preparedRequest(), nullptr);
    EXPECT_EQ(graphs.liveGraph("a.mp3"), nullptr);
    EXPECT_TRUE(graphs.liveGraph("b.mp3")->running());
    EXPECT_TRUE(logPane.rows.empty()) << "nothing prepared is ever logged";
    expectGraphsReleasedCleanly();
}

TEST_F(PreparedBellTest, AFileNoChainTakesIsTriedOnceAheadAndFailsOnlyWhenItsRequestStarts)
{
    graphs.failBuild("bad.mp3", AudioError::notDecodable);
    const fs::path bad = song("bad.mp3");
    setUpcoming(u"bell", bad);
    for (int i = 0; i < 4; ++i)
        tick(); // 07:59:56 .. 07:59:59
    // The failed attempt is remembered for the rest of the lead. It is not logged, because no
    // request has been queued yet that could fail.
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("bad.mp3")) << "not again in every tick of the lead";
    EXPECT_TRUE(logPane.rows.empty());
    clock.advanceSeconds(1);
    queue->enqueue(makeRequest(u"bell", bad, false, Limit::Plays, 2));
    queue->tick();
    graphs.deliverReports();
    EXPECT_THAT(logMessages(), ElementsAre("名称：bell ◆ 播放失败 ◆ " + bad.string() + " ◆ "
                                           + utf8(audioErrorText(AudioError::notDecodable))));
    // The request builds the file again when it starts, and this second failure is the one that is
    // logged.
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("bad.mp3", "bad.mp3"));
    expectGraphsReleasedCleanly();
}

TEST_F(PreparedBellTest, ARequestWaitingBehindOthersStillTakesItsPreparedGraph)
{
    test::FakeGraphScript slow;
    slow.holdReport = true;
    graphs.script("bell.mp3", slow);
    const fs::path bell = song("bell.mp3");
    setUpcoming(u"bell", bell);
    // The tick that follows lands on 07:59:58, already within the lead, so the preparation begins
    // there. Its report is held back by the script.
    clock.set(at(2024, 3, 4, 7, 59, 57));
    tick(); // 07:59:58: prepared; its preroll has not reported yet
    ASSERT_NE(queue->preparedRequest(), nullptr);
    EXPECT_FALSE(queue->preparedIsReady());
    clock.set(at(2024, 3, 4, 7, 59, 59, 500));
    queue->enqueue(makeRequest(u"first", song("first.mp3"), false, Limit::Plays, 1));
    queue->enqueue(makeRequest(u"bell", bell, false, Limit::Plays, 2));
    tick(); // 08:00:00: the first one starts
    // The matching request is in the queue but second in line. The prepared graph must not be
    // dropped merely because the minute has begun without it.
    EXPECT_NE(queue->preparedRequest(), nullptr) << "its request waits for its turn";
    tick(); // 08:00:01: the bell takes the graph still prerolling, and runs on its report
    EXPECT_EQ(queue->preparedRequest(), nullptr);
    // Taking the graph over does not start it; the request runs once the held report comes.
    EXPECT_FALSE(queue->at(1).playing);
    graphs.liveGraph("bell.mp3")->releaseReport();
    graphs.deliverReports();
    EXPECT_TRUE(queue->at(1).playing);
    // One build for each request: the bell used the graph begun earlier and did not build a
    // second.
    EXPECT_EQ(graphs.filesOf("build").size(), 2u);
}

TEST_F(PreparedBellTest, NeedsTheLeadSecondsWhileIdleAndEverySecondWhileAnythingIsUnderWay)
{
    // Ticks are asked for in seconds 57 to 59 even though no plan is set yet, since only asking in
    // that lead can reveal one.
    EXPECT_EQ(queue->tickNeeds(), TickNeeds::seconds(57, 59));
    setUpcoming(u"bell", song("a.mp3"));
    tick();
    tick(); // 07:59:57: prepared; its minute's tick must come
    ASSERT_NE(queue->preparedRequest(), nullptr);
    EXPECT_EQ(queue->tickNeeds(), TickNeeds::eachSecond());
    clock.advanceSeconds(2);
    queue->enqueue(makeRequest(u"bell", song("a.mp3"), false, Limit::Plays, 1));
    tick(); // 08:00:00: it plays
    EXPECT_EQ(queue->tickNeeds(), TickNeeds::eachSecond());
    graphs.liveGraph("a.mp3")->finish();
    // The queued request has a limit of one play, so a single finish empties the queue and the
    // idle answer comes back.
    tick();
    ASSERT_EQ(queue->size(), 0);
    EXPECT_EQ(queue->tickNeeds(), TickNeeds::seconds(57, 59));
}

TEST_F(PlayQueueTest, WithoutUpcomingBellsNeedsTicksOnlyForItsRequests)
{
    // Without a callback for upcoming requests there is nothing to look ahead for, and an idle
    // queue asks for no ticks. One waiting request is enough to change that.
    EXPECT_EQ(queue->tickNeeds(), TickNeeds {});
    queue->enqueue(makeRequest(u"waiting", song("a.mp3"), false, Limit::Plays, 1));
    EXPECT_EQ(queue->tickNeeds(), TickNeeds::eachSecond());
}

TEST_F(PlayQueueTest, VolumeReachesPlayingGraphsOnlyAndNewGraphsTakeTheCurrentOne)
{
    queue->enqueue(makeRequest(u"A", song("a.mp3"), false, Limit::Seconds, 60));
    tick();
    queue->enqueue(makeRequest(u"B", song("b.mp3"), false, Limit::Seconds, 60));
    EXPECT_EQ(graphs.liveGraph("a.mp3")->volume(), -500);

    // b is still waiting and has no graph, so the new volume reaches a alone.
    queue->applyVolume(-2000);
    EXPECT_EQ(graphs.liveGraph("a.mp3")->volume(), -2000);
    EXPECT_EQ(graphs.liveGraph("b.mp3"), nullptr);

    // Only the value behind the function changes, without applyVolume: the graph built next starts
    // silent, while the one already playing stays at -2000.
    volume = kSilentVolume; // muted meanwhile
    tick();
    EXPECT_EQ(graphs.liveGraph("b.mp3")->volume(), kSilentVolume);
    EXPECT_EQ(graphs.liveGraph("a.mp3")->volume(), -2000);
}

TEST_F(PlayQueueTest, DestructionReleasesLiveGraphsWithoutLogging)
{
    queue->enqueue(makeRequest(u"A", song("a.mp3"), false, Limit::Seconds, 60));
    queue->enqueue(makeRequest(u"B", song("b.mp3"), false, Limit::Seconds, 60));
    queue->enqueue(makeRequest(u"C", song("c.mp3"), false, Limit::Seconds, 60));
    tick();
    tick();
    ASSERT_EQ(graphs.liveGraphs().size(), 2u);
    // The third request never had a graph, so two stops are expected, in queue order. Destruction
    // is not an outcome; a shutdown is logged only through stopAllPlaying.
    queue.reset();
    EXPECT_TRUE(graphs.liveGraphs().empty());
    EXPECT_THAT(graphs.filesOf("stop"), ElementsAre("a.mp3", "b.mp3"));
    EXPECT_TRUE(logPane.rows.empty());
    expectGraphsReleasedCleanly();
}

TEST_F(PlayQueueTest, WorksWithoutANowPlayingPane)
{
    // The view is taken away before anything is queued, so the pane must stay empty through start,
    // missing content and stop alike. The log still gets its two lines.
    queue->setView(nullptr);
    queue->enqueue(makeRequest(u"A", song("a.mp3"), false, Limit::Plays, 1));
    queue->enqueue(makeRequest(u"B", music / "none", true, Limit::Plays, 1));
    tick();
    tick();
    queue->stopAt(0);
    EXPECT_EQ(queue->size(), 0);
    EXPECT_EQ(logPane.rows.size(), 2u);
    EXPECT_TRUE(pane.rows.empty());
}

// A plan's own sound reaches its graphs; a plan without one builds them exactly as before.
TEST_F(PlayQueueTest, APlanSoundReachesItsGraphsAndAPlanWithoutOneIsBuiltAsBefore)
{
    const fs::path bell = song("bell.mp3");
    const fs::path other = song("other.mp3");
    // Sounds are looked up by the request's planKey. The first number is the gain in tenths of a
    // decibel, so -120 is 12 dB down.
    queue->setPlanSounds({{"k-bell", PlanSound {-120, 1000, 2000, PlanSound::Chime::none, {}}}});
    PlayRequest shaped = makeRequest(u"shaped", bell, false, Limit::Plays, 1);
    shaped.planKey = "k-bell";
    PlayRequest plain = makeRequest(u"plain", other, false, Limit::Plays, 1);
    plain.planKey = "k-other";
    queue->enqueue(std::move(shaped));
    queue->enqueue(std::move(plain));
    queue->setPlanSounds({}); // a request keeps the sound it was queued with
    tick();
    tick();
    ASSERT_NE(graphs.liveGraph("bell.mp3"), nullptr);
    ASSERT_NE(graphs.liveGraph("other.mp3"), nullptr);
    EXPECT_EQ(graphs.liveGraph("bell.mp3")->sound(), (GraphSound {-120, 1000, 2000}));
    // A plan without an entry hands over no sound at all, which is not the same as one with zero
    // gain and fades.
    EXPECT_FALSE(graphs.liveGraph("other.mp3")->sound().has_value());
    EXPECT_EQ(graphs.liveGraph("bell.mp3")->volume(), volume) << "the gain is the graph's, on top of the volume";
    playToEnd();
    expectGraphsReleasedCleanly();
}

// The chime rings first, the content after it: one request, one log line naming the content,
// and the seconds limit counted from the content's start.
TEST_F(PlayQueueTest, AChimeRingsBeforeTheContentAndTheLimitCountsFromTheContent)
{
    const fs::path bell = song("bell.mp3");
    const fs::path chord = song("chord.wav");
    queue->setBuiltInChime(fromPath(chord));
    queue->setPlanSounds({{"k", PlanSound {-60, 500, 800, PlanSound::Chime::builtIn, {}}}});
    PlayRequest request = makeRequest(u"上课", bell, false, Limit::Seconds, 3);
    request.planKey = "k";
    // The sound is found by key on enqueue, so setPlanSounds and setBuiltInChime have to come
    // first.
    queue->enqueue(std::move(request));

    tick();
    // A chime goes through a build call of its own, and the content is not built until the chime
    // has finished.
    EXPECT_THAT(graphs.filesOf("buildChime"), ElementsAre("chord.wav"));
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre());
    ASSERT_NE(graphs.liveGraph("chord.wav"), nullptr);
    EXPECT_EQ(graphs.liveGraph("chord.wav")->sound(), (GraphSound {-60, 0, 800})) << "no fade-in dulls the chime";
    tick();
    tick(); // the chime rings longer than the limit: the limit has not begun
    ASSERT_EQ(queue->size(), 1);
    graphs.liveGraph("chord.wav")->finish();
    tick();
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("bell.mp3"));
    EXPECT_EQ(graphs.liveGraph("bell.mp3")->sound(), (GraphSound {-60, 500, 800}));
    // The content starts at 08:00:04, so these ticks see 1, 2 and 3 seconds and the one after the
    // loop sees 4 and ends it. Counted from the chime's start at 08:00:01, the request would have
    // gone at 08:00:05, inside this loop.
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_EQ(queue->size(), 1) << "tick " << i;
    }
    tick();
    EXPECT_EQ(queue->size(), 0);
    EXPECT_THAT(logMessages(), ElementsAre("名称：上课 ◆ 成功完成 ◆ " + bell.string() + " ◆ 3 秒"));
    expectGraphsReleasedCleanly();
}

// A missing or broken chime never silences the bell; a stop while the chime rings names the content.
TEST_F(PlayQueueTest, AChimeThatCannotPlayGivesWayToTheContent)
{
    const fs::path bell = song("bell.mp3");
    const fs::path broken = song("broken.wav");
    graphs.failBuild("broken.wav", AudioError::notDecodable);
    const std::pair<PlanSound, const char*> cases[] = {
        {PlanSound {0, 0, 0, PlanSound::Chime::file, fromPath(home.root() / "gone.wav")}, "missing"},
        {PlanSound {0, 0, 0, PlanSound::Chime::file, fromPath(broken)}, "broken"},
        {PlanSound {0, 0, 0, PlanSound::Chime::builtIn, {}}, "built-in chime not installed"},
    };
    for (const auto& [sound, what] : cases) {
        queue->setPlanSounds({{"k", sound}});
        PlayRequest request = makeRequest(u"bell", bell, false, Limit::Plays, 1);
        request.planKey = "k";
        queue->enqueue(std::move(request));
        tick();
        // A second tick is allowed for, as the first may be spent on the chime that fails. By then
        // the content has to be running.
        tick();
        ASSERT_NE(graphs.liveGraph("bell.mp3"), nullptr) << what;
        EXPECT_TRUE(graphs.liveGraph("bell.mp3")->running()) << what;
        // Ends the case with exactly one line. Three lines after three cases show that a failed
        // chime leaves no entry of its own in the log.
        queue->stopAt(0);
    }
    EXPECT_THAT(logMessages(), ElementsAre("名称：bell ◆ 用户终止播放 ◆ " + bell.string(),
                                           "名称：bell ◆ 用户终止播放 ◆ " + bell.string(),
                                           "名称：bell ◆ 用户终止播放 ◆ " + bell.string()));

    const fs::path chord = song("chord.wav");
    // The sound set by the last case, a built-in chime under "k", is still in force. It rings now
    // only because there is a file for it.
    queue->setBuiltInChime(fromPath(chord));
    PlayRequest chimed = makeRequest(u"bell", bell, false, Limit::Plays, 1);
    chimed.planKey = "k";
    queue->enqueue(std::move(chimed));
    tick();
    ASSERT_TRUE(graphs.liveGraph("chord.wav") && graphs.liveGraph("chord.wav")->running());
    queue->stopAt(0);
    EXPECT_EQ(logMessages().back(), "名称：bell ◆ 用户终止播放 ◆ " + bell.string()) << "the content's path, not the chime's";
    expectGraphsReleasedCleanly();
}

// A bell with a chime is prepared by its chime, which is what must sound on the minute; a
// changed plan sound is a changed request, whose prepared graph is never used.
TEST_F(PreparedBellTest, TheChimeIsWhatIsPreparedAndAChangedSoundDropsIt)
{
    const fs::path bell = song("bell.mp3");
    const fs::path chord = song("chord.wav");
    queue->setBuiltInChime(fromPath(chord));
    queue->setPlanSounds({{"k", PlanSound {0, 0, 500, PlanSound::Chime::builtIn, {}}}});
    // Replaces the fixture's callback, because the request needs a planKey. The request it returns
    // stays the same throughout; only the sound behind the key changes.
    queue->setUpcoming([&](const SystemTime&) -> std::optional<PlayRequest> {
        PlayRequest request = makeRequest(u"bell", bell, false, Limit::Plays, 1);
        request.planKey = "k";
        return request;
    });
    tick();
    tick(); // 07:59:57
    EXPECT_THAT(graphs.filesOf("buildChime"), ElementsAre("chord.wav"));
    ASSERT_TRUE(queue->preparedIsReady());
    queue->setPlanSounds({{"k", PlanSound {-60, 0, 500, PlanSound::Chime::builtIn, {}}}});
    tick(); // 07:59:58: asked again, now with another sound
    EXPECT_THAT(graphs.filesOf("buildChime"), ElementsAre("chord.wav", "chord.wav"));
    // The first chime graph was released and a second built with the new gain. The count is
    // checked again after the minute, to show that firing the bell creates no third one for the
    // chime.
    EXPECT_EQ(graphs.createdCount(), 2);
    EXPECT_EQ(graphs.liveGraph("chord.wav")->sound(), (GraphSound {-60, 0, 500}));
    tick();

    clock.advanceSeconds(1); // 08:00:00
    PlayRequest fired = makeRequest(u"bell", bell, false, Limit::Plays, 1);
    fired.planKey = "k";
    queue->enqueue(std::move(fired));
    queue->tick();
    ASSERT_TRUE(queue->at(0).playing) << "the prepared chime ran at once";
    EXPECT_TRUE(graphs.liveGraph("chord.wav")->running());
    EXPECT_EQ(graphs.createdCount(), 2);
    graphs.liveGraph("chord.wav")->finish();
    tick();
    // Only the chime was prepared. The content is built when the chime has finished, just as for a
    // request that was not prepared.
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("bell.mp3"));
    graphs.liveGraph("bell.mp3")->finish();
    tick();
    EXPECT_THAT(logMessages(), ElementsAre("名称：bell ◆ 成功完成 ◆ " + bell.string() + " ◆ 1 次"));
    expectGraphsReleasedCleanly();
}

// What a sound preparer would have ready: a clip for a plan's name at one minute, and a
// matched gain 5 dB below the plan's own.
class StubPreparedSounds final : public PreparedSounds {
public:
    std::u16string clipFor(const PlanSound& sound, std::u16string_view planName, const SystemTime& minute) const override
    {
        // Keys read "name date hour:minute", as in "bell 2024-03-04 08:00". A clip is returned
        // only for that exact name and minute, and only if the sound has speech.
        const auto it = clips.find(toUtf8(planName) + " " + toUtf8(formatDateTime(minute)));
        return sound.hasSpeech() && it != clips.end() ? it->second : std::u16string();
    }
    int gainTenthsFor(const PlanSound& sound, const std::u16string&) const override
    {
        // A gain of -20 tenths becomes -70 for a matched plan; without matching the plan's own
        // gain is returned.
        return sound.loudnessMatched ? sound.gainTenthsDb - 50 : sound.gainTenthsDb;
    }
    std::map<std::string, std::u16string> clips;
};

// The rendered clip of a plan's speech is what is prepared and plays on the minute, through
// the chain that takes WAV; without a clip for that minute the plan's file plays as before.
TEST_F(PreparedBellTest, ASpokenClipPlaysInsteadOfTheFileAndItsAbsencePlaysTheFile)
{
    const fs::path bell = song("bell.mp3");
    const fs::path clip = song("clip.wav");
    StubPreparedSounds prepared;
    prepared.clips["bell 2024-03-04 08:00"] = fromPath(clip);
    queue->setPreparedSounds(&prepared);
    PlanSound spoken;
    spoken.speechLanguage = "zh";
    spoken.speechText = u"上课";
    queue->setPlanSounds({{"k", spoken}});
    // The upcoming callback and both enqueues share this one recipe, so the fired request equals
    // the prepared one and may take its graph.
    const auto request = [&] {
        PlayRequest r = makeRequest(u"bell", bell, false, Limit::Plays, 1);
        r.planKey = "k";
        return r;
    };
    queue->setUpcoming([&](const SystemTime&) -> std::optional<PlayRequest> { return request(); });
    tick();
    tick(); // 07:59:57
    // The clip is built by the call that also serves chimes, although this plan has no chime; the
    // plan's MP3 is not touched.
    EXPECT_THAT(graphs.filesOf("buildChime"), ElementsAre("clip.wav"));
    ASSERT_TRUE(queue->preparedIsReady());
    tick();
    tick();
    clock.advanceSeconds(1); // 08:00:00
    queue->enqueue(request());
    queue->tick();
    ASSERT_TRUE(queue->at(0).playing) << "the prepared clip ran at once";
    EXPECT_EQ(graphs.createdCount(), 1);
    graphs.liveGraph("clip.wav")->finish();
    tick();
    // The log names the clip that was heard, not the plan's configured file.
    EXPECT_THAT(logMessages(), ElementsAre("名称：bell ◆ 成功完成 ◆ " + clip.string() + " ◆ 1 次"));

    // An empty callback ends the looking ahead, so the next request is built the usual way.
    queue->setUpcoming({});
    clock.set(at(2024, 3, 4, 8, 1, 0)); // no clip for this minute
    queue->enqueue(request());
    tick();
    EXPECT_THAT(graphs.filesOf("build"), ElementsAre("bell.mp3"));
    graphs.liveGraph("bell.mp3")->finish();
    tick();
    EXPECT_EQ(logMessages().back(), "名称：bell ◆ 成功完成 ◆ " + bell.string() + " ◆ 1 次");
    // The stub is a local of this test, while the queue belongs to the fixture and lives longer,
    // so the queue must let go of it here.
    queue->setPreparedSounds(nullptr);
    expectGraphsReleasedCleanly();
}

// A loudness-matched plan's content plays at the gain prepared for its file; its chime keeps
// the plan's own level.
TEST_F(PlayQueueTest, AMatchedPlansContentTakesThePreparedGainAndItsChimeThePlans)
{
    const fs::path bell = song("bell.mp3");
    const fs::path chord = song("chord.wav");
    StubPreparedSounds prepared;
    queue->setPreparedSounds(&prepared);
    queue->setBuiltInChime(fromPath(chord));
    PlanSound matched {-20, 0, 0, PlanSound::Chime::builtIn, {}};
    matched.loudnessMatched = true;
    queue->setPlanSounds({{"k", matched}});
    PlayRequest r = makeRequest(u"bell", bell, false, Limit::Plays, 1);
    r.planKey = "k";
    queue->enqueue(std::move(r));
    tick();
    ASSERT_NE(graphs.liveGraph("chord.wav"), nullptr);
    // The chime keeps -20, the plan's own gain, although the plan is matched; matching is worked
    // out for the content file.
    EXPECT_EQ(graphs.liveGraph("chord.wav")->sound(), (GraphSound {-20, 0, 0}));
    graphs.liveGraph("chord.wav")->finish();
    tick();
    ASSERT_NE(graphs.liveGraph("bell.mp3"), nullptr);
    // -20 less the stub's 50 gives -70, which shows that the gain came from the prepared sounds
    // and not straight from the plan.
    EXPECT_EQ(graphs.liveGraph("bell.mp3")->sound(), (GraphSound {-70, 0, 0}));
    playToEnd();
    // Detached before the local stub is destroyed, since the fixture's queue outlives this
    // function.
    queue->setPreparedSounds(nullptr);
    expectGraphsReleasedCleanly();
}

} // namespace
} // namespace sonavell
