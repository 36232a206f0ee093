// Overlapping bells as the sound server hears them: the real queue and graphs on a real
// server whose null sink is recorded, a tone of its own pitch for every request.

#include "FixedRandom.h"
#include "QueuedEventPoster.h"
#include "RecordingViews.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "calendar/Clock.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace sonavell {
namespace {

using namespace std::chrono_literals;
using Overlap = PlanSound::Overlap;
using PlayClass = PlanSound::PlayClass;

constexpr double kToneLevel = 0.5; // the test files' amplitude
// In seconds, both the width of a measuring window and the step from one to the next, so a time
// found by firstWindow is exact to no better than 20 ms.
constexpr double kWindow = 0.02;

// Runs a real queue against a recorded sound server. A test enqueues tones, turns the loop with
// runUntil or runFor, then calls heard once, since that ends the recording, and measures each
// pitch in it separately.
class BellOverlapHeardTest : public ::testing::Test {
protected:
    BellOverlapHeardTest()
    {
        // A sink set in the environment would send the sound elsewhere than to the recorded
        // server.
        unsetenv("SONAVELL_AUDIO_SINK");
        log.setView(&logPane);
    }

    // The server starts here and not in the constructor because the ASSERT macros return from the
    // function; a failure here also keeps the test body from running.
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
        ASSERT_TRUE(server.startRecording(recording, why)) << why;
    }

    // A tone file of `seconds` at `frequency`.
    std::filesystem::path tone(int frequency, double seconds)
    {
        // The name holds the frequency alone, so a second tone of the same pitch in one test would
        // overwrite the first.
        const std::filesystem::path file = home.root() / ("tone" + std::to_string(frequency) + ".mp3");
        EXPECT_TRUE(test::writeToneMp3(file, {frequency, seconds, 44100, 2, test::Mp3Encoder::lame, true, false}));
        return file;
    }

    // A request of the plan `name` for one play of the file, with its policy and class.
    void enqueue(const std::string& name, const std::filesystem::path& file, Overlap overlap = Overlap::mix,
                 int value = 0, PlayClass playClass = PlayClass::bell)
    {
        // The whole table is read, changed in one entry and set again, so plans enqueued earlier
        // keep their own policies.
        PlanSounds sounds = queue.planSounds();
        PlanSound& sound = sounds[name];
        sound.overlap = overlap;
        sound.overlapValue = value;
        sound.playClass = playClass;
        queue.setPlanSounds(sounds);
        PlayRequest request;
        request.planName = fromUtf8(name);
        request.contentPath = fromPath(file);
        request.limitByCount = true;
        request.limitValue = 1;
        // The same string as the key in the sounds table; it ties the request to the policy set
        // above.
        request.planKey = name;
        queue.enqueue(std::move(request));
    }

    // The loop: posted tasks as they come, the tick every 100 ms, until `done` or the bound.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        auto nextTick = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Waits at most 10 ms, so a quiet spell holds up neither the tick nor the check of the
            // deadline.
            poster.waitForTask(10ms);
            poster.drain();
            if (std::chrono::steady_clock::now() >= nextTick) {
                queue.tick();
                // Counted from now, not from the missed time, so a slow pass is not followed by a
                // burst of ticks.
                nextTick = std::chrono::steady_clock::now() + 100ms;
            }
        }
        return true;
    }

    // The condition never holds, so the false that comes back only means the span is over. Unlike
    // a sleep, this keeps the queue ticking.
    void runFor(std::chrono::seconds span) { runUntil([] { return false; }, span); }

    // A position above 0 shows that the graph has really advanced, not just been started. A
    // request that has left the queue counts as not playing.
    bool playing(const std::string& name) const
    {
        for (int i = 0; i < queue.size(); ++i)
            if (queue.at(i).planName == fromUtf8(name))
                return queue.at(i).playing && queue.at(i).graph && queue.at(i).graph->positionMs() > 0;
        return false;
    }

    bool logged(const std::string& name) const
    {
        // The match is anchored at the start and includes the space after the name, so "bell"
        // would not match a plan called "bell2".
        for (const test::LogRow& row : logPane.appended)
            if (row.message.find(u"名称：" + fromUtf8(name) + u" ") == 0)
                return true;
        return false;
    }

    std::vector<std::string> categories() const
    {
        std::vector<std::string> all;
        for (const test::LogRow& row : logPane.appended)
            all.push_back(toUtf8(row.category));
        return all;
    }

    // Runs on a second, then stops the recording and reads it.
    std::optional<test::PcmAudio> heard()
    {
        // This second gives the tests sound after the last event to measure, as far as 1.0 s past
        // the end of a bell.
        runFor(1s);
        // Has to come before the stop, or the tail of what was played could be missing from the
        // file.
        EXPECT_TRUE(server.waitForRecordingToCatchUp(5s));
        server.stopRecording();
        return test::readWav16(recording);
    }

    // The first window from `from` on in which the tone stands above (or, with `below`,
    // under) `level`; -1 when there is none.
    static double firstWindow(const test::PcmAudio& audio, int frequency, double level, double from, bool below = false)
    {
        for (double at = from; at + kWindow <= audio.seconds(); at += kWindow) {
            const double amplitude = audio.toneAmplitude(frequency, at, at + kWindow);
            if (below ? amplitude < level : amplitude > level)
                return at;
        }
        return -1;
    }

    // The order matters: the server's folder lies under home, and the queue comes last so that it
    // is destroyed before the factory, log, clock and random source it was given.
    test::TempHome home;
    test::TestSoundServer server {home.root() / "server"};
    std::filesystem::path recording = home.root() / "heard.wav";
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory {poster};
    SystemClock clock;
    test::RecordingLogView logPane;
    PlayLog log {home.configHome() / "Sonavell" / "playLog.txt", clock};
    test::FixedRandom random;
    // The queue reads this through its callback, so a test changes the volume by plain assignment.
    int volume = kFullVolume;
    PlayQueue queue {factory, log, clock, random, [this] { return volume; }};
};

TEST_F(BellOverlapHeardTest, ABellDucksTheMusicBy12DecibelsSmoothlyAndTheMusicComesBackAfter)
{
    enqueue("music", tone(440, 6.0), Overlap::mix, 0, PlayClass::background);
    ASSERT_TRUE(runUntil([&] { return playing("music"); }, 10s));
    runFor(1s);
    enqueue("bell", tone(880, 1.5), Overlap::duck, 12);
    // The bell's log line marks its end; the six-second music is then still playing and can be
    // heard to recover.
    ASSERT_TRUE(runUntil([&] { return logged("bell"); }, 10s));
    const auto audio = heard();
    ASSERT_TRUE(audio);

    const double bellFrom = firstWindow(*audio, 880, 0.25, 0);
    const double bellTo = firstWindow(*audio, 880, 0.05, bellFrom, true);
    ASSERT_GT(bellFrom, 0);
    ASSERT_GT(bellTo, bellFrom);
    // The spans keep clear of the ramps: the first ends 0.1 s before the bell, the second starts
    // 0.6 s into it and stops 0.2 s before its end.
    const double full = audio->toneAmplitude(440, bellFrom - 0.5, bellFrom - 0.1);
    const double ducked = audio->toneAmplitude(440, bellFrom + 0.6, bellTo - 0.2);
    const double after = audio->toneAmplitude(440, bellTo + 0.6, bellTo + 1.0);
    // The fall from 90 % to 40 % of the level: a ramp, not a step.
    const double fallFrom = firstWindow(*audio, 440, 0.9 * full, bellFrom - 0.3, true);
    const double fallTo = firstWindow(*audio, 440, 0.4 * full, fallFrom, true);
    std::printf("music %.3f, under the bell %.3f (%.1f dB), after %.3f; fall %.0f ms, bell heard %.3f s .. %.3f s\n",
                full, ducked, 20 * std::log10(ducked / full), after, 1000 * (fallTo - fallFrom), bellFrom, bellTo);
    EXPECT_NEAR(full, kToneLevel, 0.05);
    // 12 dB down is 10^(-12/20) = 0.2512, so a tone at 0.5 falls to about 0.126.
    EXPECT_NEAR(ducked, full * 0.2512, 0.02) << "12 dB down while the bell plays";
    EXPECT_NEAR(after, full, 0.05) << "back after it";
    // A step would pass both marks within a window or two, 20 to 40 ms; 0.1 s is five windows.
    EXPECT_GE(fallTo - fallFrom, 0.1) << "smoothly";
    EXPECT_LE(fallTo - fallFrom, 0.5);
    EXPECT_LE(std::abs(fallFrom - bellFrom), 0.3) << "as the bell begins";
}

TEST_F(BellOverlapHeardTest, APreemptingBellEndsTheOtherAndAWaitingOneFollowsIt)
{
    enqueue("long", tone(440, 10.0));
    ASSERT_TRUE(runUntil([&] { return playing("long"); }, 10s));
    runFor(1s);
    enqueue("urgent", tone(660, 1.0), Overlap::preempt);
    // The urgent bell must be sounding before the next request comes, or that one would have
    // nothing to wait for.
    ASSERT_TRUE(runUntil([&] { return playing("urgent"); }, 10s));
    enqueue("patient", tone(880, 1.0), Overlap::wait, 20);
    ASSERT_TRUE(runUntil([&] { return logged("patient"); }, 20s));
    const auto audio = heard();
    ASSERT_TRUE(audio);

    const double urgentFrom = firstWindow(*audio, 660, 0.25, 0);
    const double urgentTo = firstWindow(*audio, 660, 0.05, urgentFrom, true);
    // Starts at 0.5 s to skip the silence before the long tone, which is under the level too.
    const double longGone = firstWindow(*audio, 440, 0.05, 0.5, true);
    const double patientFrom = firstWindow(*audio, 880, 0.25, 0);
    std::printf("pre-empting bell %.3f .. %.3f s, the other gone at %.3f s, the waiting one from %.3f s\n", urgentFrom,
                urgentTo, longGone, patientFrom);
    ASSERT_GT(urgentFrom, 0);
    EXPECT_LE(std::abs(longGone - urgentFrom), 0.2);
    // A negative result means no window was found.
    EXPECT_LT(firstWindow(*audio, 440, 0.05, urgentFrom + 0.2), 0) << "the pre-empted one never comes back";
    EXPECT_GE(patientFrom, urgentTo - 0.05) << "the waiting bell starts only once the other has ended";
    EXPECT_LE(patientFrom, urgentTo + 1.5);
    // Rows stand in the order the plays ended: the long one pre-empted, then the urgent and the
    // patient one completed.
    EXPECT_EQ(categories(), (std::vector<std::string> {"被优先播放终止", "成功完成", "成功完成"}));
}

TEST_F(BellOverlapHeardTest, AnEmergencyOverThreePlayingRequestsIsAllThatIsHeardAndRepeatsUntilEnded)
{
    const std::vector<int> others = {440, 554, 660};
    // -10 dB is a factor of 0.3162, so the three tones add up to at most 3 * 0.5 * 0.3162 = 0.47;
    // at full volume they could reach 1.5.
    volume = -1000; // the three together stay clear of clipping
    for (int frequency : others)
        enqueue("tone" + std::to_string(frequency), tone(frequency, 12.0));
    ASSERT_TRUE(runUntil([&] { return playing("tone440") && playing("tone554") && playing("tone660"); }, 10s));
    runFor(1s);
    volume = kSilentVolume; // muted from here: the broadcast is heard all the same
    ASSERT_EQ(queue.startEmergency(fromPath(tone(1000, 1.0)), u"测试"), u"");
    runFor(3s);
    ASSERT_TRUE(queue.endEmergency(u"测试"));
    const auto audio = heard();
    ASSERT_TRUE(audio);

    const double alarmFrom = firstWindow(*audio, 1000, 0.25, 0);
    double alarmTo = alarmFrom;
    // Keeps the last loud window instead of stopping at the first quiet one, since a short gap
    // between repeats would otherwise pass for the end.
    for (double at = alarmFrom; at + kWindow <= audio->seconds(); at += kWindow)
        if (audio->toneAmplitude(1000, at, at + kWindow) > 0.25)
            alarmTo = at + kWindow;
    ASSERT_GT(alarmFrom, 0);
    std::printf("emergency heard %.3f .. %.3f s of %.3f s recorded\n", alarmFrom, alarmTo, audio->seconds());
    // The broadcast runs for about 3 s, while a single play of the file would give 1 s.
    EXPECT_GE(alarmTo - alarmFrom, 2.5) << "a one-second file repeats until ended";
    EXPECT_NEAR(audio->toneAmplitude(1000, alarmFrom + 0.2, alarmFrom + 0.8), kToneLevel, 0.05) << "at full volume";
    const double level = kToneLevel * 0.3162;
    for (int frequency : others) {
        const double before = audio->toneAmplitude(frequency, alarmFrom - 0.6, alarmFrom - 0.1);
        // Within the first play, away from the edges of its repeats.
        const double during = audio->toneAmplitude(frequency, alarmFrom + 0.1, alarmFrom + 0.8);
        const double after = audio->toneAmplitude(frequency, alarmTo + 0.5, alarmTo + 0.9);
        std::printf("%d Hz: %.3f before, %.4f during, %.3f after\n", frequency, before, during, after);
        EXPECT_NEAR(before, level, 0.02) << frequency;
        // 0.002 is about 38 dB under the 0.158 each tone had before.
        EXPECT_LT(during, 0.002) << frequency << " Hz silent under the broadcast";
        EXPECT_NEAR(after, level, 0.02) << frequency << " Hz back after it";
    }
    // No row for the three tones: the broadcast interrupted them without ending them.
    EXPECT_EQ(categories(), (std::vector<std::string> {"紧急广播开始", "紧急广播结束"}));
    // Comes after the check of the log, because stopped plays write rows of their own.
    queue.stopAllPlaying(PlayOutcome::userStopped);
}

} // namespace
} // namespace sonavell
