// How requests that sound at the same time meet: the plans' overlap policies and classes, and
// the emergency broadcast over everything else.
#include "playback/PlayQueue.h"

#include "playback/EmergencyBroadcast.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include "FakeAudioGraph.h"
#include "FakeClock.h"
#include "FixedRandom.h"
#include "RecordingViews.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::at;
using ::testing::ElementsAre;
using Overlap = PlanSound::Overlap;
using PlayClass = PlanSound::PlayClass;

// Runs a PlayQueue on fake graphs, a fake clock and fixed random numbers. A test enqueues
// requests, moves time on with tick(), then looks at the live graphs and at the messages in the
// log pane.
class BellOverlapTest : public ::testing::Test {
protected:
    BellOverlapTest()
    {
        log.setView(&logPane);
        // The volume is asked for through a callback, so a test can change `volume` after the
        // queue exists, as the emergency test does to mute it.
        queue = std::make_unique<PlayQueue>(graphs, log, clock, random, [this] { return volume; });
        fs::create_directories(music);
    }

    // Creates the file as well as naming it, since the queue refuses an emergency broadcast whose
    // file is not there.
    std::string song(const std::string& name)
    {
        test::writeFile(music / name, "");
        return toUtf8(fromPath(music / name));
    }

    // A request of the plan `name`, playing `name`.mp3 for `seconds`, with its sound.
    void enqueue(const std::string& name, PlanSound sound = {}, int seconds = 100)
    {
        // Reads the whole map, changes one entry and sets it again, so the sounds of plans
        // enqueued earlier stay in force.
        PlanSounds sounds = queue->planSounds();
        sounds[name] = sound;
        queue->setPlanSounds(sounds);
        PlayRequest request;
        request.planName = fromUtf8(name);
        request.contentPath = fromUtf8(song(name + ".mp3"));
        request.limitValue = seconds;
        // The key under which the plan's sound was stored above; it ties the request to its policy
        // and class.
        request.planKey = name;
        queue->enqueue(std::move(request));
    }

    // One second of playing. The clock moves before the queue looks at it, and the reports of
    // builds come last, so a request that need not wait is already running when the tick that
    // starts it returns.
    void tick()
    {
        clock.advanceSeconds(1);
        queue->tick();
        graphs.deliverReports();
    }

    // Null both for a request that has not started and for one that has ended; the tests rely on
    // both.
    test::FakeAudioGraph* graphOf(const std::string& name) { return graphs.liveGraph(name + ".mp3"); }

    std::vector<std::string> logMessages() const
    {
        std::vector<std::string> messages;
        for (const test::LogRow& row : logPane.rows)
            messages.push_back(toUtf8(row.message));
        return messages;
    }

    // What `value` means depends on the policy: for duck it is decibels, for wait the longest wait
    // in seconds.
    static PlanSound soundOf(Overlap overlap, int value, PlayClass playClass = PlayClass::bell)
    {
        PlanSound sound;
        sound.overlap = overlap;
        sound.overlapValue = value;
        sound.playClass = playClass;
        return sound;
    }

    test::TempHome home;
    fs::path music = home.root() / "music";
    test::FakeClock clock {at(2024, 3, 4, 8, 0, 0)};
    test::FakeAudioGraphFactory graphs {&clock};
    test::RecordingLogView logPane;
    PlayLog log {home.configHome() / "Sonavell" / "playLog.txt", clock};
    test::FixedRandom random;
    int volume = -500;
    // Declared last and so destroyed first, while the graphs, the log and the clock it refers to
    // still exist.
    std::unique_ptr<PlayQueue> queue;
};

// Plays one request, lets a second arrive, and checks what becomes of each.
TEST_F(BellOverlapTest, ANewRequestActsOnThoseOfItsClassAndBelowByItsPolicy)
{
    struct Case {
        const char* what;
        PlayClass playing;
        PlanSound arriving;
        // In hundredths of a decibel, so a policy of 12 dB appears as -1200.
        int duck;          // of the one playing, once the new one plays
        bool playingEnds;  // pre-empted
        bool arrivingWaits;
    };
    // From low to high the classes here are background, bell, announcement and emergency. Duck and
    // pre-empt reach down, to requests of the arriving one's class or below. Wait looks the other
    // way: a bell waits for a bell or an announcement but not for background music.
    const Case cases[] = {
        {"mix: side by side", PlayClass::bell, {}, 0, false, false},
        {"duck a bell", PlayClass::bell, soundOf(Overlap::duck, 12), -1200, false, false},
        {"duck background music", PlayClass::background, soundOf(Overlap::duck, 20), -2000, false, false},
        {"no duck of a higher class", PlayClass::announcement, soundOf(Overlap::duck, 12), 0, false, false},
        {"pre-empt a bell", PlayClass::bell, soundOf(Overlap::preempt, 0), 0, true, false},
        {"pre-empt from above", PlayClass::bell, soundOf(Overlap::preempt, 0, PlayClass::emergency), 0, true, false},
        {"no pre-empting a higher class", PlayClass::announcement, soundOf(Overlap::preempt, 0), 0, false, false},
        {"wait for a bell", PlayClass::bell, soundOf(Overlap::wait, 30), 0, false, true},
        {"wait for an announcement", PlayClass::announcement, soundOf(Overlap::wait, 30), 0, false, true},
        {"no waiting for background music", PlayClass::background, soundOf(Overlap::wait, 30), 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new queue for each case, so no request of the case before takes part.
        queue = std::make_unique<PlayQueue>(graphs, log, clock, random, [this] { return volume; });
        logPane.rows.clear();
        enqueue("first", soundOf(Overlap::mix, 0, c.playing));
        tick();
        ASSERT_TRUE(graphOf("first") && graphOf("first")->running());
        enqueue("second", c.arriving);
        tick();
        test::FakeAudioGraph* second = graphOf("second");
        EXPECT_EQ(second != nullptr && second->running(), !c.arrivingWaits);
        test::FakeAudioGraph* first = graphOf("first");
        EXPECT_EQ(first == nullptr, c.playingEnds);
        if (first) {
            EXPECT_EQ(first->duck(), c.duck);
            if (c.duck != 0)
                EXPECT_EQ(first->duckRampMs(), PlayQueue::kDuckRampMs) << "smoothly, not in a step";
        }
        // Only pre-emption ends a request early here, and its message names the plan that took
        // over.
        if (c.playingEnds)
            EXPECT_THAT(logMessages(), ElementsAre("名称：first ◆ 被优先播放终止 ◆ " + song("first.mp3") + " ◆ second"));
        else
            EXPECT_THAT(logMessages(), ElementsAre());
        // Mix is the first case, so the recorded calls do not yet hold a setDuck from another one.
        if (c.arriving.overlap == Overlap::mix)
            EXPECT_TRUE(std::none_of(graphs.calls().begin(), graphs.calls().end(),
                                     [](const test::FakeGraphCall& call) { return call.op == "setDuck"; }))
                << "a school that sets nothing plays as it always did";
    }
}

// Three requests overlap: music without a limit that matters here, a bell of 2 seconds that ducks
// by 6 dB, and an announcement of 5 seconds that ducks by 18 dB.
TEST_F(BellOverlapTest, ADuckLiftsWhenItsRequestEndsAndTheDeeperOfTwoHolds)
{
    enqueue("music", soundOf(Overlap::mix, 0, PlayClass::background));
    tick();
    enqueue("bell", soundOf(Overlap::duck, 6), 2);
    tick();
    enqueue("speech", soundOf(Overlap::duck, 18, PlayClass::announcement), 5);
    tick();
    // Both later requests duck the music. The deeper value holds, -1800 rather than the sum of
    // -2400.
    EXPECT_EQ(graphOf("music")->duck(), -1800);
    EXPECT_EQ(graphOf("bell")->duck(), -1800) << "the announcement ducks the bell too";
    EXPECT_EQ(graphOf("speech")->duck(), 0);
    tick();
    tick(); // the bell's 2 seconds are over
    ASSERT_EQ(graphOf("bell"), nullptr);
    // The end of the shallower duck changes nothing while the deeper one lasts.
    EXPECT_EQ(graphOf("music")->duck(), -1800);
    for (int i = 0; i < 4; ++i)
        tick();
    ASSERT_EQ(graphOf("speech"), nullptr);
    // With the last ducking request gone the music returns to full level, over the same ramp it
    // went down by.
    EXPECT_EQ(graphOf("music")->duck(), 0);
    EXPECT_EQ(graphOf("music")->duckRampMs(), PlayQueue::kDuckRampMs);
}

TEST_F(BellOverlapTest, AWaitingRequestStartsWhenTheOthersEndOrIsMissedWhenTooLate)
{
    enqueue("long", {}, 100);
    tick();
    // May wait 3 seconds at most; the 5 is how long it plays once started.
    enqueue("patient", soundOf(Overlap::wait, 3), 5);
    enqueue("behind", {}, 100);
    tick();
    EXPECT_EQ(graphOf("patient"), nullptr);
    EXPECT_TRUE(graphOf("behind") && graphOf("behind")->running()) << "waiting takes no turn from the others";
    // The higher index goes first. Removing "long" at 0 first would move "behind" from 2 to 1.
    queue->stopAt(2); // "behind"
    queue->stopAt(0); // "long"
    tick();
    EXPECT_TRUE(graphOf("patient") && graphOf("patient")->running());

    // Second half, on a new queue: "long" is left playing, so five ticks take "patient" past its 3
    // seconds.
    queue = std::make_unique<PlayQueue>(graphs, log, clock, random, [this] { return volume; });
    logPane.rows.clear();
    enqueue("long", {}, 100);
    tick();
    enqueue("patient", soundOf(Overlap::wait, 3), 5);
    for (int i = 0; i < 5; ++i)
        tick();
    // The size counts waiting requests too, so 1 means that "patient" was dropped and only "long"
    // is left.
    EXPECT_EQ(queue->size(), 1);
    EXPECT_THAT(logMessages(), ElementsAre("名称：patient ◆ 错过播放 ◆ " + song("patient.mp3") + " ◆ 等待其他播放超过 3 秒"));
}

// Follows one broadcast from start to end over three playing requests, with one more arriving in
// the middle.
TEST_F(BellOverlapTest, AnEmergencySilencesEveryOtherRequestHoldsNewOnesAndRepeatsUntilEnded)
{
    enqueue("a");
    tick();
    // Holds "a" at -600, the level it must return to after the broadcast.
    enqueue("b", soundOf(Overlap::duck, 6));
    tick();
    // Its limit of 3 seconds runs out during the four ticks of the broadcast below.
    enqueue("c", soundOf(Overlap::mix, 0, PlayClass::announcement), 3);
    tick();
    volume = kSilentVolume; // muted: the broadcast is heard all the same
    const std::string alarm = song("alarm.mp3");
    EXPECT_EQ(queue->startEmergency(fromUtf8(alarm), u"窗口"), u"");
    EXPECT_TRUE(queue->emergencyOn());
    // The others are silenced through their duck and not stopped, so they can come back
    // afterwards. Even the announcement is silenced, over the ramp kept for emergencies.
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(graphOf(name)->duck(), kSilentVolume) << name;
        EXPECT_EQ(graphOf(name)->duckRampMs(), PlayQueue::kEmergencyRampMs) << name;
    }
    graphs.deliverReports(); // the broadcast's build: it runs at once, not at the next tick
    test::FakeAudioGraph* broadcast = graphs.liveGraph("alarm.mp3");
    ASSERT_TRUE(broadcast && broadcast->running());
    EXPECT_EQ(broadcast->volume(), kFullVolume);
    EXPECT_EQ(broadcast->duck(), 0);
    EXPECT_NE(queue->startEmergency(fromUtf8(alarm), u"窗口"), u"") << "one at a time";

    enqueue("scheduled");
    // Ends one pass of the alarm. The ticks that follow give the queue time to start it again,
    // hence alarm.mp3 twice among the runs.
    broadcast->finish();
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_EQ(graphs.filesOf("run"), (std::vector<std::string> {"a.mp3", "b.mp3", "c.mp3", "alarm.mp3", "alarm.mp3"}))
        << "the broadcast repeats; the scheduled bell never starts";

    ASSERT_TRUE(queue->endEmergency(u"总线"));
    // With no broadcast on, ending one reports false.
    EXPECT_FALSE(queue->endEmergency(u"总线"));
    EXPECT_EQ(graphOf("a")->duck(), -600) << "back to what the ducking bell holds it at";
    // "c" only mixed, so nothing had ducked "b" before the broadcast.
    EXPECT_EQ(graphOf("b")->duck(), 0);
    const std::string a = song("a.mp3");
    // "scheduled" is logged as missed when it arrives, before "c" reaches its limit, and the end
    // of the broadcast comes last.
    EXPECT_THAT(logMessages(), ElementsAre("名称：紧急广播 ◆ 紧急广播开始 ◆ " + alarm + " ◆ 窗口",
                                           "名称：scheduled ◆ 错过播放 ◆ " + song("scheduled.mp3") + " ◆ 紧急广播进行中",
                                           "名称：c ◆ 被优先播放终止 ◆ " + song("c.mp3") + " ◆ 紧急广播",
                                           "名称：紧急广播 ◆ 紧急广播结束 ◆ " + alarm + " ◆ 总线"))
        << "a bell that ran out in the silence was not heard to its end";
    EXPECT_EQ(logPane.rows[0].category, u"紧急广播开始");
}

// The missing file is noticed before anything is touched: "a" keeps its level and nothing is
// logged.
TEST_F(BellOverlapTest, AnEmergencyWithNothingToPlayIsRefusedAndChangesNothing)
{
    enqueue("a");
    tick();
    EXPECT_EQ(queue->startEmergency(fromPath(music / "none.mp3"), u"窗口"), u"找不到播放内容：" + fromPath(music / "none.mp3"));
    EXPECT_FALSE(queue->emergencyOn());
    EXPECT_EQ(graphOf("a")->duck(), 0);
    EXPECT_TRUE(logPane.rows.empty());
}

// A text is spoken into a clip first, in the voice its script asks for, and the clip is what
// the broadcast repeats; the same text is spoken once.
TEST_F(BellOverlapTest, AnEmergencyTextIsSpokenIntoAClipThatThenPlays)
{
    // Takes the place of the speech program. It notes the voice of each call, so the length of
    // `voices` is also the number of times a text was spoken, and the text "fail" makes it refuse.
    struct CountingRenderer final : SpeechRenderer {
        SpeechRender render(const std::u16string& text, const std::string& voice, const fs::path& wavFile) override
        {
            voices.push_back(voice);
            if (text == u"fail")
                return {false, u"no voice"};
            // Leaves a file at the path it was given, so that there is a clip for the broadcast to
            // play.
            test::writeFile(wavFile, "RIFF");
            return {true, {}};
        }
        std::vector<std::string> voices;
    } renderer;
    const EmergencySpeech speech {&renderer, music / "clips"};

    EXPECT_EQ(startEmergencyBroadcast(*queue, u"请立即疏散", u"总线", speech), u"");
    ASSERT_TRUE(queue->emergencyOn());
    // The voice follows from the text: Chinese characters ask for this one, while the Latin "fail"
    // further down gets en-us.
    ASSERT_THAT(renderer.voices, ElementsAre("cmn-latn-pinyin"));
    // The name is made from the words and the voice, which is how a repeated text finds its
    // earlier clip.
    const fs::path clip = music / "clips" / speechClipName(u"请立即疏散", "cmn-latn-pinyin");
    EXPECT_TRUE(fs::is_regular_file(clip));
    // No partly written clip may stay beside the finished one.
    EXPECT_FALSE(fs::exists(fs::path(clip).concat(".part")));
    EXPECT_TRUE(queue->endEmergency(u"总线"));

    EXPECT_EQ(startEmergencyBroadcast(*queue, u"请立即疏散", u"总线", speech), u"");
    EXPECT_EQ(renderer.voices.size(), 1u) << "the clip of the same words is played again, not spoken again";
    EXPECT_TRUE(queue->endEmergency(u"总线"));

    // The renderer's own reason is appended to the message, and the broadcast stays off.
    EXPECT_EQ(startEmergencyBroadcast(*queue, u"fail", u"总线", speech), u"紧急广播的文字没有朗读出来：no voice");
    EXPECT_EQ(renderer.voices.back(), "en-us");
    EXPECT_FALSE(queue->emergencyOn());
    EXPECT_EQ(startEmergencyBroadcast(*queue, u"fail", u"总线"), kTextNotSpoken) << "without a renderer";
}

} // namespace
} // namespace sonavell
