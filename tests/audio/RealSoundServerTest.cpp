// The default-device path end to end: a real sound server that the test starts itself, the
// graph finding its default sink without any setting, and a recording of what it played.

#include "FixedRandom.h"
#include "GraphReports.h"
#include "QueuedEventPoster.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "RecordingViews.h"

#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "text/Text.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "gstreamer/GstPlaybackProbe.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace sonavell {
namespace {

using namespace std::chrono_literals;

struct Heard {
    int frequencyHz; // 0: silence or something else
    double fromSeconds;
    double toSeconds;
};

// Splits the recording into 20 ms windows, names each by the loudest of the tones, and
// joins equal neighbours into runs; runs shorter than 60 ms are dropped as edges.
std::vector<Heard> tonesHeard(const test::PcmAudio& audio, const std::vector<int>& frequencies)
{
    constexpr double kWindow = 0.02;
    std::vector<Heard> runs;
    for (double at = 0; at + kWindow <= audio.seconds(); at += kWindow) {
        int loudest = 0;
        double best = 0.1; // tones play at 0.5; anything under 0.1 is no tone
        for (int f : frequencies) {
            const double amplitude = audio.toneAmplitude(f, at, at + kWindow);
            if (amplitude > best) {
                best = amplitude;
                loudest = f;
            }
        }
        if (!runs.empty() && runs.back().frequencyHz == loudest)
            runs.back().toSeconds = at + kWindow;
        else
            runs.push_back({loudest, at, at + kWindow});
    }
    std::vector<Heard> tones;
    for (const Heard& run : runs) {
        if (run.frequencyHz != 0 && run.toSeconds - run.fromSeconds >= 0.06) {
            if (!tones.empty() && tones.back().frequencyHz == run.frequencyHz)
                tones.back().toSeconds = run.toSeconds;
            else
                tones.push_back(run);
        }
    }
    return tones;
}

// Polls the condition until it holds, at most `bound`.
bool waitFor(const std::function<bool()>& holds, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(RealSoundServer, TonesPlayOneAfterAnotherOnTheDefaultDevice)
{
    test::TempHome home;
    unsetenv("SONAVELL_AUDIO_SINK");
    const std::vector<int> frequencies = {440, 660, 880};
    std::vector<std::u16string> files;
    for (int f : frequencies) {
        const std::filesystem::path file = home.root() / ("tone" + std::to_string(f) + ".mp3");
        ASSERT_TRUE(test::writeToneMp3(file, {f, 1.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
        files.push_back(fromPath(file));
    }

    test::TestSoundServer server(home.root() / "server");
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    const std::filesystem::path recording = home.root() / "heard.wav";
    ASSERT_TRUE(server.startRecording(recording, why)) << why;

    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);
    test::RecordingSink sink;
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto graph = factory.createGraph();
        const AudioResult built = test::buildAndWait(*graph, poster, sink, files[i], test::BuildWith::eitherChain, i + 1);
        ASSERT_TRUE(built.ok()) << toUtf8(built.text);
        EXPECT_NEAR(graph->lengthMs(), 1000, 60);
        graph->setVolume(kFullVolume);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(graph->run().ok());
        ASSERT_TRUE(waitFor([&] { return graph->isFinished(); }, 5s)) << "tone " << frequencies[i] << " did not finish";
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("tone %d Hz: finished %lld ms after run, position %d of %d ms\n", frequencies[i],
                    static_cast<long long>(took.count()), graph->positionMs(), graph->lengthMs());
        graph->stop();
        graph->teardown();
    }
    // What the server played reaches the recording before it ends.
    ASSERT_TRUE(server.waitForRecordingToCatchUp(5s));
    server.stopRecording();
    server.stop();
    poster.drain();
    EXPECT_TRUE(sink.reports.empty()) << "no streaming error";

    const auto heard = test::readWav16(recording);
    ASSERT_TRUE(heard) << "no recording";
    const std::vector<Heard> tones = tonesHeard(*heard, frequencies);
    for (const Heard& tone : tones)
        std::printf("heard %d Hz from %.3f s to %.3f s\n", tone.frequencyHz, tone.fromSeconds, tone.toSeconds);
    ASSERT_EQ(tones.size(), frequencies.size());
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequencyHz, frequencies[i]);
        EXPECT_NEAR(tones[i].toSeconds - tones[i].fromSeconds, 1.0, 0.1) << "tone " << frequencies[i];
    }
}

// The program drops every plugin it does not use from its registry at start-up; what it
// plays must still play: the fixed chain, the tolerant chain (a file with two ID3v2 tags) and
// the alert sound, on the default device, and the pre-flight check must still open it. In a
// child process, since the registry of this one must stay whole for the other tests.
TEST(RealSoundServer, WithOnlyThePluginsInUseEveryGraphStillPlays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempHome home;
    unsetenv("SONAVELL_AUDIO_SINK");
    const std::filesystem::path plain = home.root() / "plain.mp3";
    const std::filesystem::path stacked = home.root() / "stacked.mp3";
    const std::filesystem::path chord = home.root() / "chord.wav";
    ASSERT_TRUE(test::writeToneMp3(plain, {440, 0.5, 44100, 2, test::Mp3Encoder::lame, true, false}));
    ASSERT_TRUE(test::writeWithRepeatedId3v2Tag(plain, stacked));
    ASSERT_EQ(test::runProgram({"sox", "-n", "-r", "22050", "-c", "1", chord.string(), "synth", "0.3", "sine", "660"}), 0);

    auto playsToTheEnd = [](GstAudioGraphFactory& factory, test::QueuedEventPoster& poster,
                            const std::filesystem::path& file) {
        auto graph = factory.createGraph();
        test::RecordingSink sink;
        const bool finished = test::buildAndWait(*graph, poster, sink, fromPath(file), test::BuildWith::eitherChain).ok()
            && graph->run().ok() && waitFor([&] { return graph->isFinished(); }, 5s);
        graph->stop();
        graph->teardown();
        return finished;
    };
    EXPECT_EXIT(
        {
            test::TestSoundServer server(home.root() / "server");
            std::string why;
            if (!server.start(why)) {
                std::fprintf(stderr, "no sound server: %s\n", why.c_str());
                std::_Exit(2);
            }
            GstAudioGraphFactory::releaseUnusedPlugins();
            GstRegistry* registry = gst_registry_get();
            GstPlugin* dropped = gst_registry_find_plugin(registry, "wavenc");
            GstPlugin* kept = gst_registry_find_plugin(registry, "coreelements");
            const bool pruned = !dropped && kept;
            if (dropped)
                gst_object_unref(dropped);
            if (kept)
                gst_object_unref(kept);
            test::QueuedEventPoster poster;
            GstAudioGraphFactory factory(poster);
            const bool complete = factory.probeFilterClasses() == MediaCheck::complete;
            const bool plainPlays = playsToTheEnd(factory, poster, plain);
            const bool stackedPlays = playsToTheEnd(factory, poster, stacked);
            factory.playAlertSound(chord);
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (factory.alertSound().isPlaying() && std::chrono::steady_clock::now() < deadline)
                poster.drainWithin(20ms);
            const bool alertPlays = factory.alertSound().playedToTheEnd() == 1;
            const bool outputOpens = GstPlaybackProbe().checkOutput({}).opens;
            std::fprintf(stderr, "pruned %d, check %d, plain %d, stacked %d, alert %d, output %d\n", pruned, complete,
                         plainPlays, stackedPlays, alertPlays, outputOpens);
            server.stop();
            std::_Exit(pruned && complete && plainPlays && stackedPlays && alertPlays && outputOpens ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "pruned 1, check 1, plain 1, stacked 1, alert 1, output 1");
}

// The sound server going away under a playing graph is a streaming error, announced with
// the graph's identity, not a file that never ends.
TEST(RealSoundServer, ServerGoingAwayWhilePlayingIsAStreamError)
{
    test::TempHome home;
    unsetenv("SONAVELL_AUDIO_SINK");
    const std::filesystem::path file = home.root() / "tone.mp3";
    ASSERT_TRUE(test::writeToneMp3(file, {440, 5.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    test::TestSoundServer server(home.root() / "server");
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;

    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);
    auto graph = factory.createGraph();
    test::RecordingSink sink;
    ASSERT_TRUE(test::buildAndWait(*graph, poster, sink, fromPath(file), test::BuildWith::eitherChain, 42).ok());
    ASSERT_TRUE(graph->run().ok());
    ASSERT_TRUE(waitFor([&] { return graph->positionMs() >= 300; }, 3s));
    server.stop();

    const auto report = test::waitForReport(poster, sink, 5s);
    ASSERT_TRUE(report) << "no report after the server ended";
    EXPECT_FALSE(test::waitForReport(poster, sink, 300ms)) << "reported once";
    EXPECT_EQ(report->graph, 42u);
    EXPECT_EQ(report->result.error, AudioError::streamError);
    std::printf("%s\n", toUtf8(report->result.text).c_str());
    EXPECT_FALSE(graph->isFinished());
    graph->stop();
    graph->teardown();
}

// A graph prepared ahead waits, as the next minute's bell does; when it runs it must sound at
// once, not as late as it waited (which a stream opened at the build does). It waits while a
// one-second marker plays, and runs when the marker has finished: heard right after it.
TEST(RealSoundServer, AGraphThatWaitedPrerolledSoundsAtOnceWhenRun)
{
    test::TempHome home;
    unsetenv("SONAVELL_AUDIO_SINK");
    const std::filesystem::path marker = home.root() / "marker.mp3";
    const std::filesystem::path bell = home.root() / "bell.mp3";
    ASSERT_TRUE(test::writeToneMp3(marker, {440, 1.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    ASSERT_TRUE(test::writeToneMp3(bell, {880, 0.6, 44100, 2, test::Mp3Encoder::lame, true, false}));
    test::TestSoundServer server(home.root() / "server");
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    const std::filesystem::path recording = home.root() / "heard.wav";
    ASSERT_TRUE(server.startRecording(recording, why)) << why;

    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);
    test::RecordingSink sink;
    auto prepared = factory.createGraph();
    prepared->setOpensDeviceAtRun(true);
    ASSERT_TRUE(test::buildAndWait(*prepared, poster, sink, fromPath(bell), test::BuildWith::fixedChain, 1).ok());
    auto first = factory.createGraph();
    ASSERT_TRUE(test::buildAndWait(*first, poster, sink, fromPath(marker), test::BuildWith::fixedChain, 2).ok());
    ASSERT_TRUE(first->run().ok());
    const auto markerRan = std::chrono::steady_clock::now();
    // The volume changes while the prepared graph waits.
    ASSERT_TRUE(waitFor([&] { return first->positionMs() >= 300; }, 5s));
    prepared->setVolume(-600);
    ASSERT_TRUE(waitFor([&] { return first->isFinished(); }, 5s));
    ASSERT_TRUE(prepared->run().ok());
    const auto bellRan = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return prepared->isFinished(); }, 5s));
    ASSERT_TRUE(server.waitForRecordingToCatchUp(5s));
    server.stopRecording();
    for (auto* graph : {first.get(), prepared.get()}) {
        graph->stop();
        graph->teardown();
    }
    server.stop();

    const auto heard = test::readWav16(recording);
    ASSERT_TRUE(heard) << "no recording";
    const std::vector<Heard> tones = tonesHeard(*heard, {440, 880});
    for (const Heard& tone : tones)
        std::printf("heard %d Hz from %.3f s to %.3f s\n", tone.frequencyHz, tone.fromSeconds, tone.toSeconds);
    ASSERT_EQ(tones.size(), 2u);
    ASSERT_EQ(tones[0].frequencyHz, 440);
    ASSERT_EQ(tones[1].frequencyHz, 880);
    const double ranApart = std::chrono::duration<double>(bellRan - markerRan).count();
    const double heardApart = tones[1].fromSeconds - tones[0].fromSeconds;
    std::printf("run %.3f s apart, heard %.3f s apart\n", ranApart, heardApart);
    EXPECT_GT(ranApart, 0.9) << "the prepared graph waited as long as the marker played";
    EXPECT_NEAR(heardApart, ranApart, 0.06) << "the prepared graph sounded late";
    EXPECT_NEAR(tones[1].toSeconds - tones[1].fromSeconds, 0.6, 0.08) << "and whole";
    const double middle = (tones[1].fromSeconds + tones[1].toSeconds) / 2;
    EXPECT_NEAR(heard->toneAmplitude(880, middle - 0.1, middle + 0.1), 0.5 * 0.501187, 0.03) << "at the new volume";
}

// The play queue on real graphs, driven as the program's event loop drives it, while the
// sound server is stopped, answers again, dies under a playing request and comes back.
class ServerOutageTest : public ::testing::Test {
protected:
    ServerOutageTest()
    {
        unsetenv("SONAVELL_AUDIO_SINK");
        log.setView(&logPane);
        factory.setPrerollBound(1500ms);
    }

    // A request for the file, limited to one play.
    PlayRequest request(const std::u16string& name, const std::filesystem::path& file)
    {
        PlayRequest r;
        r.planName = name;
        r.contentPath = fromPath(file);
        r.limitByCount = true;
        r.limitValue = 1;
        return r;
    }

    // Runs the loop: posted tasks as they come, the tick every 100 ms, until `done` or the
    // bound. Notes the longest single step (a tick or a batch of tasks) and the ticks run.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds bound)
    {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + bound;
        auto nextTick = Clock::now();
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            poster.waitForTask(10ms);
            auto began = Clock::now();
            poster.drain();
            longestStep = std::max(longestStep, Clock::now() - began);
            if (Clock::now() >= nextTick) {
                began = Clock::now();
                queue.tick();
                ++ticks;
                longestStep = std::max(longestStep, Clock::now() - began);
                nextTick = began + 100ms;
            }
        }
        return true;
    }

    // The log rows of the request, as "category: detail".
    std::vector<std::string> outcomesOf(const std::u16string& name) const
    {
        std::vector<std::string> outcomes;
        for (const test::LogRow& row : logPane.appended) {
            if (row.message.find(u"名称：" + name + u" ") == 0)
                outcomes.push_back(toUtf8(row.category) + ": " + toUtf8(row.message));
        }
        return outcomes;
    }

    bool logged(const std::u16string& name) const { return !outcomesOf(name).empty(); }

    test::TempHome home;
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory {poster};
    SystemClock clock;
    test::RecordingLogView logPane;
    PlayLog log {home.configHome() / "Sonavell" / "playLog.txt", clock};
    test::FixedRandom random;
    PlayQueue queue {factory, log, clock, random, [] { return -2000; }};
    std::chrono::steady_clock::duration longestStep {};
    int ticks = 0;
};

TEST_F(ServerOutageTest, NothingWaitsForAStoppedOrDeadServerAndPlaybackComesBackByItself)
{
    const std::filesystem::path bell = home.root() / "bell.mp3";
    const std::filesystem::path longBell = home.root() / "long.mp3";
    ASSERT_TRUE(test::writeToneMp3(bell, {440, 1.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    ASSERT_TRUE(test::writeToneMp3(longBell, {660, 10.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    auto server = std::make_unique<test::TestSoundServer>(home.root() / "server");
    std::string why;
    ASSERT_TRUE(server->start(why)) << why;

    queue.enqueue(request(u"before", bell));
    ASSERT_TRUE(runUntil([&] { return logged(u"before"); }, 20s));
    EXPECT_EQ(outcomesOf(u"before").at(0).rfind("成功完成", 0), 0u) << outcomesOf(u"before").at(0);

    // Stopped: every request due meanwhile ends once, as a timed-out build, and the loop
    // goes on ticking all along.
    server->suspend();
    longestStep = {};
    ticks = 0;
    queue.enqueue(request(u"hung1", bell));
    queue.enqueue(request(u"hung2", bell));
    const auto stoppedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return logged(u"hung1") && logged(u"hung2"); }, 30s));
    const auto stoppedFor = std::chrono::steady_clock::now() - stoppedAt;
    const std::string timeoutText = toUtf8(audioErrorText(AudioError::timeout));
    for (const std::u16string name : {u"hung1", u"hung2"}) {
        const std::vector<std::string> outcomes = outcomesOf(name);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].rfind("播放失败", 0), 0u) << outcomes[0];
        EXPECT_NE(outcomes[0].find(timeoutText), std::string::npos) << outcomes[0];
    }
    const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("server stopped %lld ms: %d ticks, longest step of the loop %lld ms\n",
                static_cast<long long>(ms(stoppedFor)), ticks, static_cast<long long>(ms(longestStep)));
    EXPECT_LT(longestStep, 1s) << "the loop waited for the stopped server";
    EXPECT_GE(ticks, int(ms(stoppedFor) / 100 / 2)) << "the ticks went on";

    // Answering again: the next bell plays, with no restart of anything.
    server->resume();
    queue.enqueue(request(u"resumed", bell));
    ASSERT_TRUE(runUntil([&] { return logged(u"resumed"); }, 20s));
    EXPECT_EQ(outcomesOf(u"resumed").at(0).rfind("成功完成", 0), 0u) << outcomesOf(u"resumed").at(0);

    // Dead while a request plays: it ends once, within seconds.
    queue.enqueue(request(u"killed", longBell));
    ASSERT_TRUE(runUntil([&] { return queue.size() == 1 && queue.at(0).playing && queue.at(0).graph->positionMs() > 300; }, 20s));
    server->kill();
    const auto killedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] { return logged(u"killed"); }, 10s));
    std::printf("a playing request ended %lld ms after the server died\n",
                static_cast<long long>(ms(std::chrono::steady_clock::now() - killedAt)));
    ASSERT_EQ(outcomesOf(u"killed").size(), 1u);
    EXPECT_EQ(outcomesOf(u"killed")[0].rfind("播放异常", 0), 0u) << outcomesOf(u"killed")[0];

    // Back: the next bell plays.
    server = std::make_unique<test::TestSoundServer>(home.root() / "server-again");
    ASSERT_TRUE(server->start(why)) << why;
    queue.enqueue(request(u"back", bell));
    ASSERT_TRUE(runUntil([&] { return logged(u"back"); }, 20s));
    EXPECT_EQ(outcomesOf(u"back").at(0).rfind("成功完成", 0), 0u) << outcomesOf(u"back").at(0);
    EXPECT_EQ(queue.size(), 0);
    server->stop();
}

// A server that stops taking the sound mid-bell cuts the bell short, and when it goes on the
// output skips what it missed and the file "ends" in time: that bell is a playback error,
// found by what the output took against the clock, never a completed one. A hiccup far
// shorter than a second is not.
TEST_F(ServerOutageTest, ABellCutShortByAStoppedServerIsAPlaybackErrorNeverCompleted)
{
    const std::filesystem::path bell = home.root() / "bell.mp3";
    const std::filesystem::path longBell = home.root() / "long.mp3";
    ASSERT_TRUE(test::writeToneMp3(bell, {440, 2.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    ASSERT_TRUE(test::writeToneMp3(longBell, {660, 10.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    test::TestSoundServer server(home.root() / "server");
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    const std::filesystem::path recording = home.root() / "heard.wav";
    ASSERT_TRUE(server.startRecording(recording, why)) << why;
    const auto playingPast = [&](int ms) {
        return [this, ms] { return queue.size() == 1 && queue.at(0).playing && queue.at(0).graph->positionMs() >= ms; };
    };
    const auto now = [] { return std::chrono::steady_clock::now(); };

    queue.enqueue(request(u"hiccup", bell));
    ASSERT_TRUE(runUntil(playingPast(500), 20s));
    server.suspend();
    const auto hiccupEnds = now() + 200ms;
    ASSERT_TRUE(runUntil([&] { return now() >= hiccupEnds; }, 5s));
    server.resume();
    ASSERT_TRUE(runUntil([&] { return logged(u"hiccup"); }, 20s));
    EXPECT_EQ(outcomesOf(u"hiccup").at(0).rfind("成功完成", 0), 0u) << outcomesOf(u"hiccup").at(0);

    queue.enqueue(request(u"cut", longBell));
    ASSERT_TRUE(runUntil(playingPast(1500), 20s));
    server.suspend();
    const auto stoppedAt = now();
    ASSERT_TRUE(runUntil([&] { return logged(u"cut"); }, 10s));
    const auto noticedAfter = now() - stoppedAt;
    server.resume();
    const std::vector<std::string> outcomes = outcomesOf(u"cut");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].rfind("播放异常", 0), 0u) << outcomes[0];
    EXPECT_NE(outcomes[0].find(toUtf8(audioErrorText(AudioError::outputStalled))), std::string::npos) << outcomes[0];
    std::printf("%s\nnoticed %lld ms after the server stopped\n", outcomes[0].c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(noticedAfter).count()));
    EXPECT_LT(noticedAfter, 3s);

    // Going on again, the server plays the next bell whole.
    queue.enqueue(request(u"after", bell));
    ASSERT_TRUE(runUntil([&] { return logged(u"after"); }, 20s));
    EXPECT_EQ(outcomesOf(u"after").at(0).rfind("成功完成", 0), 0u) << outcomesOf(u"after").at(0);
    ASSERT_TRUE(server.waitForRecordingToCatchUp(5s));
    server.stopRecording();
    server.stop();

    const auto heard = test::readWav16(recording);
    ASSERT_TRUE(heard) << "no recording";
    // The queue plays at -20 dB: a tenth of the tone's 0.5.
    double cutHeard = 0;
    for (double at = 0; at + 0.02 <= heard->seconds(); at += 0.02) {
        if (heard->toneAmplitude(660, at, at + 0.02) > 0.025)
            cutHeard += 0.02;
    }
    std::printf("the cut bell sounded %.2f s\n", cutHeard);
    EXPECT_GT(cutHeard, 1.3);
    EXPECT_LT(cutHeard, 3.5) << "the cut bell sounded for far less than its 10 s";
}

// A device the sound server does not have (a misspelt sink, a tunnel unloaded when the far
// server died) takes the server's connection and refuses only the stream: the bell fails for
// the device, never as a file that does not decode, prepared ahead of its minute too.
TEST_F(ServerOutageTest, ABellForADeviceTheServerDoesNotHaveFailsForTheDevice)
{
    const std::filesystem::path bell = home.root() / "bell.mp3";
    ASSERT_TRUE(test::writeToneMp3(bell, {440, 1.0, 44100, 2, test::Mp3Encoder::lame, true, false}));
    test::TestSoundServer server(home.root() / "server");
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    setenv("SONAVELL_AUDIO_SINK", "pulsesink device=nosuchsink", 1);
    const std::string deviceText = toUtf8(audioErrorText(AudioError::noAudioHardware));

    queue.enqueue(request(u"nodevice", bell));
    ASSERT_TRUE(runUntil([&] { return logged(u"nodevice"); }, 20s));
    const std::string outcome = outcomesOf(u"nodevice").at(0);
    EXPECT_EQ(outcome.rfind("播放失败", 0), 0u) << outcome;
    EXPECT_NE(outcome.find(deviceText + " (nosuchsink)"), std::string::npos) << outcome;

    auto prepared = factory.createGraph();
    prepared->setOpensDeviceAtRun(true);
    test::RecordingSink sink;
    for (const test::BuildWith chain : {test::BuildWith::fixedChain, test::BuildWith::tolerantChain}) {
        const AudioResult built = test::buildAndWait(*prepared, poster, sink, fromPath(bell), chain, 7);
        EXPECT_EQ(built.error, AudioError::noAudioHardware) << toUtf8(built.text);
        EXPECT_EQ(toUtf8(built.text), deviceText + " (nosuchsink)");
    }
    prepared->teardown();
    unsetenv("SONAVELL_AUDIO_SINK");
    server.stop();
}

TEST(RealSoundServer, NoServerAndNoSettingIsNoAudioHardware)
{
    test::TempHome home;
    unsetenv("SONAVELL_AUDIO_SINK");
    // No server anywhere: an empty runtime folder and a server address where none listens
    // (a set address also keeps the client library from starting a server of its own).
    const std::filesystem::path nowhere = home.root() / "runtime" / "nothing";
    std::filesystem::create_directories(nowhere);
    setenv("PULSE_SERVER", ("unix:" + (nowhere / "native").string()).c_str(), 1);

    const std::filesystem::path file = home.root() / "tone.mp3";
    ASSERT_TRUE(test::writeToneMp3(file, {440, 0.5, 44100, 2, test::Mp3Encoder::gstreamer, false, false}));
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);

    // A machine with a real sound card opens ALSA's default device: then this case cannot
    // be made here.
    if (GstElement* alsa = gst_element_factory_make("alsasink", nullptr)) {
        gst_object_ref_sink(alsa);
        const bool opens = gst_element_set_state(alsa, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
        gst_element_set_state(alsa, GST_STATE_NULL);
        gst_object_unref(alsa);
        if (opens)
            GTEST_SKIP() << "ALSA's default device opens on this machine; no-audio-hardware cannot be forced";
    }

    auto graph = factory.createGraph();
    test::RecordingSink sink;
    const AudioResult result = test::buildAndWait(*graph, poster, sink, fromPath(file), test::BuildWith::eitherChain);
    EXPECT_EQ(result.error, AudioError::noAudioHardware);
    EXPECT_EQ(result.text, audioErrorText(AudioError::noAudioHardware));
    EXPECT_EQ(graph->filePath(), fromPath(file));
    graph->teardown();
    unsetenv("PULSE_SERVER");
}

} // namespace
} // namespace sonavell
