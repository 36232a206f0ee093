// A plan's own sound as the room hears it: a real sound server that the test starts itself,
// and a recording of what it played. Tones stand for bells; their level in the recording is
// measured tone by tone (Goertzel over 20 ms), so a gain, a fade's shape and a chime's place
// before the content are heard, not assumed.

#include "FixedRandom.h"
#include "GraphReports.h"
#include "QueuedEventPoster.h"
#include "RecordingViews.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "gstreamer/GstAudioGraphFactory.h"
#include "gstreamer/SerialWorker.h"
#include "calendar/Clock.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace sonavell {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr double kToneAmplitude = 0.5; // every test tone's level at full volume
constexpr double kWindow = 0.02;
constexpr double kHop = 0.01;

bool waitFor(const std::function<bool()>& holds, std::chrono::milliseconds bound)
{
    const auto deadline = SteadyClock::now() + bound;
    while (!holds()) {
        if (SteadyClock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

double decibels(double amplitude, double reference = kToneAmplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-6) / reference);
}

// The tone's amplitude in windows of 20 ms, one every 10 ms; window i is centred on
// i * 10 ms + 10 ms.
std::vector<double> envelope(const test::PcmAudio& audio, int frequencyHz)
{
    std::vector<double> levels;
    for (double at = 0; at + kWindow <= audio.seconds(); at += kHop)
        levels.push_back(audio.toneAmplitude(frequencyHz, at, at + kWindow));
    return levels;
}

double windowCentre(std::size_t i)
{
    return double(i) * kHop + kWindow / 2;
}

// A fade seen in the recording: where its straight line in amplitude starts and how long it is,
// from where the level crosses 10 % and 90 % of the tone's.
struct MeasuredFade {
    double start = 0;    // seconds into the recording
    double seconds = 0;  // from silence to full, or back
    bool rising = true;
    double lineAt(double t) const // the level a fade linear in amplitude has at t
    {
        const double f = std::clamp((t - start) / seconds, 0.0, 1.0);
        return kToneAmplitude * (rising ? f : 1.0 - f);
    }
};

// The first fade in [from, ...): rising, or falling from a steady tone. nullopt when the
// level never crosses both marks.
std::optional<MeasuredFade> findFade(const std::vector<double>& levels, std::size_t from, bool rising)
{
    const auto crossing = [&](double fraction, std::size_t start) -> std::optional<std::size_t> {
        for (std::size_t i = start; i < levels.size(); ++i) {
            if (rising ? levels[i] >= fraction * kToneAmplitude : levels[i] < fraction * kToneAmplitude)
                return i;
        }
        return std::nullopt;
    };
    const auto first = crossing(rising ? 0.1 : 0.9, from);
    const auto second = first ? crossing(rising ? 0.9 : 0.1, *first) : std::nullopt;
    if (!first || !second)
        return std::nullopt;
    const double span = (windowCentre(*second) - windowCentre(*first)) / 0.8;
    return MeasuredFade {windowCentre(*first) - 0.1 * span, span, rising};
}

// The measured level 25, 50 and 75 % into the fade against the line, in dB.
void expectOnTheLine(const test::PcmAudio& audio, int frequencyHz, const MeasuredFade& fade, const char* what)
{
    for (const double fraction : {0.25, 0.5, 0.75}) {
        const double t = fade.start + fraction * fade.seconds;
        const double heard = audio.toneAmplitude(frequencyHz, t - kWindow / 2, t + kWindow / 2);
        std::printf("%s at %.0f %%: heard %.2f dB, line %.2f dB\n", what, fraction * 100, decibels(heard),
                    decibels(fade.lineAt(t)));
        EXPECT_NEAR(decibels(heard), decibels(fade.lineAt(t)), 1.0) << what << " at " << fraction * 100 << " %";
    }
}

class PlanSoundPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("SONAVELL_AUDIO_SINK");
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
        ASSERT_TRUE(server.startRecording(recording, why)) << why;
    }

    void TearDown() override { server.stop(); }

    std::filesystem::path tone(int frequencyHz, double seconds)
    {
        const std::filesystem::path file = home.root() / ("tone" + std::to_string(frequencyHz) + ".mp3");
        EXPECT_TRUE(test::writeToneMp3(file, {frequencyHz, seconds, 44100, 2, test::Mp3Encoder::lame, false, false}));
        return file;
    }

    // Everything played so far, once released graphs are gone and the server has played it.
    test::PcmAudio heard()
    {
        EXPECT_TRUE(gstaudio::waitForIdleWorkers(5000ms));
        EXPECT_TRUE(server.waitForRecordingToCatchUp(5s));
        server.stopRecording();
        std::optional<test::PcmAudio> audio = test::readWav16(recording);
        EXPECT_TRUE(audio) << "no recording";
        return audio ? std::move(*audio) : test::PcmAudio {};
    }

    test::TempHome home;
    test::TestSoundServer server {home.root() / "server"};
    std::filesystem::path recording = home.root() / "heard.wav";
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory {poster};
    test::RecordingSink sink;
};

TEST_F(PlanSoundPlaybackTest, ThePlanGainSetsTheLevelOnTopOfTheVolume)
{
    struct Case {
        int frequencyHz;
        int volume;       // hundredths of a dB
        int gainTenthsDb; // the plan's
        double expectedDb;
    };
    const Case cases[] = {{500, kFullVolume, 0, 0.0}, {750, kFullVolume, -120, -12.0}, {1000, -600, 60, 0.0}};
    for (const Case& c : cases) {
        const std::filesystem::path file = tone(c.frequencyHz, 1.0);
        auto graph = factory.createGraph();
        graph->setVolume(c.volume);
        graph->setSound(GraphSound {c.gainTenthsDb, 0, 0});
        ASSERT_TRUE(test::buildAndWait(*graph, poster, sink, fromPath(file)).ok());
        ASSERT_TRUE(graph->run().ok());
        ASSERT_TRUE(waitFor([&] { return graph->isFinished(); }, 5s));
        graph->stop();
        graph->teardown();
    }
    const test::PcmAudio audio = heard();
    for (const Case& c : cases) {
        const std::vector<double> levels = envelope(audio, c.frequencyHz);
        // The middle of the tone: the windows within 10 dB of the loudest, their centre ones.
        const double loudest = *std::max_element(levels.begin(), levels.end());
        std::vector<std::size_t> sounding;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] > loudest * 0.3)
                sounding.push_back(i);
        }
        ASSERT_GT(sounding.size(), 50u) << c.frequencyHz << " Hz was not heard for a second";
        const double middle = windowCentre(sounding[sounding.size() / 2]);
        const double level = decibels(audio.toneAmplitude(c.frequencyHz, middle - 0.2, middle + 0.2));
        std::printf("volume %d, gain %d: heard %.2f dB\n", c.volume, c.gainTenthsDb, level);
        EXPECT_NEAR(level, c.expectedDb, 1.0) << c.frequencyHz << " Hz";
    }
}

// Both fades are straight lines in amplitude (halfway is -6 dB); the fade-out of a stop ends
// within the fade-out of the stop.
TEST_F(PlanSoundPlaybackTest, FadesInAndOutAlongALineInAmplitude)
{
    constexpr int kFrequency = 1000;
    const std::filesystem::path file = tone(kFrequency, 5.0);
    auto graph = factory.createGraph();
    graph->setSound(GraphSound {0, 1000, 1000});
    ASSERT_TRUE(test::buildAndWait(*graph, poster, sink, fromPath(file)).ok());
    ASSERT_TRUE(graph->run().ok());
    const auto ran = SteadyClock::now();
    ASSERT_TRUE(waitFor([&] { return graph->positionMs() >= 2500; }, 5s));
    const auto stopped = SteadyClock::now();
    graph->stop();
    graph->teardown();
    graph.reset();
    // The fade goes on after the teardown, for the fade-out and no longer.
    ASSERT_TRUE(waitFor([&] { return SteadyClock::now() >= stopped + 1000ms; }, 5s));
    const test::PcmAudio audio = heard();

    const std::vector<double> levels = envelope(audio, kFrequency);
    const std::optional<MeasuredFade> in = findFade(levels, 0, true);
    ASSERT_TRUE(in) << "no fade-in heard";
    std::printf("fade-in from %.3f s over %.3f s\n", in->start, in->seconds);
    EXPECT_NEAR(in->seconds, 1.0, 0.1);
    expectOnTheLine(audio, kFrequency, *in, "fade-in");

    const std::size_t steady = std::size_t((in->start + in->seconds + 0.1) / kHop);
    const std::optional<MeasuredFade> out = findFade(levels, steady, false);
    ASSERT_TRUE(out) << "no fade-out heard";
    const double stopHeardAt = in->start + std::chrono::duration<double>(stopped - ran).count();
    std::printf("stopped at %.3f s; fade-out from %.3f s over %.3f s\n", stopHeardAt, out->start, out->seconds);
    EXPECT_GT(out->seconds, 0.6) << "a fade, not a cut";
    EXPECT_LE(out->start + out->seconds, stopHeardAt + 1.0 + 0.06) << "silent within the fade-out of the stop";
    expectOnTheLine(audio, kFrequency, *out, "fade-out");
}

// Through the play queue, as a bell rings: the chime first (a WAV file), the content after
// it, one log line; the user's stop fades the content out instead of cutting it.
TEST_F(PlanSoundPlaybackTest, TheChimeRingsBeforeTheContentAndAUserStopFades)
{
    const std::filesystem::path chime = home.root() / "chime.wav";
    ASSERT_EQ(test::runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", chime.string(), "synth", "0.6",
                                "sine", "880", "vol", "0.5"}),
              0);
    const std::filesystem::path bell = tone(440, 6.0);
    SystemClock clock;
    test::RecordingLogView logPane;
    PlayLog log {home.configHome() / "Sonavell" / "playLog.txt", clock};
    log.setView(&logPane);
    test::FixedRandom random;
    PlayQueue queue {factory, log, clock, random, [] { return kFullVolume; }};
    queue.setBuiltInChime(fromPath(chime));
    queue.setPlanSounds({{"k", PlanSound {0, 0, 1000, PlanSound::Chime::builtIn, {}}}});
    PlayRequest request;
    request.planName = u"上课";
    request.contentPath = fromPath(bell);
    request.limitByCount = true;
    request.limitValue = 1;
    request.planKey = "k";
    queue.enqueue(std::move(request));

    // The program's loop: posted reports as they come, a tick every 100 ms.
    const auto runUntil = [&](const std::function<bool()>& done) {
        const auto deadline = SteadyClock::now() + 20s;
        auto nextTick = SteadyClock::now();
        while (!done()) {
            if (SteadyClock::now() > deadline)
                return false;
            poster.waitForTask(10ms);
            poster.drain();
            if (SteadyClock::now() >= nextTick) {
                queue.tick();
                nextTick = SteadyClock::now() + 100ms;
            }
        }
        return true;
    };
    ASSERT_TRUE(runUntil([&] {
        return queue.size() == 1 && queue.at(0).graph && queue.at(0).graph->filePath() == fromPath(bell)
            && queue.at(0).graph->positionMs() > 1000;
    }));
    queue.stopAt(0);
    const auto stopped = SteadyClock::now();
    EXPECT_EQ(queue.size(), 0);
    ASSERT_TRUE(waitFor([&] { return SteadyClock::now() >= stopped + 1000ms; }, 5s));
    const test::PcmAudio audio = heard();

    ASSERT_EQ(logPane.appended.size(), 1u);
    EXPECT_EQ(toUtf8(logPane.appended[0].message), "名称：上课 ◆ 用户终止播放 ◆ " + bell.string());

    const std::vector<double> chimeLevels = envelope(audio, 880);
    const std::vector<double> bellLevels = envelope(audio, 440);
    const auto firstLoud = [](const std::vector<double>& levels) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i] > 0.5 * kToneAmplitude)
                return windowCentre(i);
        }
        return -1.0;
    };
    const double chimeAt = firstLoud(chimeLevels);
    const double bellAt = firstLoud(bellLevels);
    std::printf("chime heard at %.3f s, bell at %.3f s\n", chimeAt, bellAt);
    ASSERT_GE(chimeAt, 0) << "no chime heard";
    ASSERT_GE(bellAt, 0) << "no bell heard";
    EXPECT_GT(bellAt, chimeAt + 0.55) << "the bell waits for the whole chime";
    EXPECT_LT(bellAt, chimeAt + 0.6 + 1.5) << "and follows it";

    const std::optional<MeasuredFade> out = findFade(bellLevels, std::size_t((bellAt + 0.2) / kHop), false);
    ASSERT_TRUE(out) << "the bell never fell silent";
    std::printf("the stop faded over %.3f s\n", out->seconds);
    EXPECT_GT(out->seconds, 0.6) << "a fade, not a cut";
    expectOnTheLine(audio, 440, *out, "stop");
    // A hard cut of the tone is a jump of up to its whole amplitude from one sample to the
    // next; the steepest step of a 440 Hz tone at 0.5 is 0.031.
    double steepest = 0;
    const auto firstSample = std::size_t(std::max(0.0, out->start - 0.3) * audio.sampleRate) * std::size_t(audio.channels);
    for (std::size_t i = firstSample + std::size_t(audio.channels); i < audio.samples.size(); ++i)
        steepest = std::max(steepest, double(std::abs(audio.samples[i] - audio.samples[i - std::size_t(audio.channels)])));
    std::printf("steepest step from the stop on: %.4f\n", steepest);
    EXPECT_LT(steepest, 0.05) << "a click";
}

} // namespace
} // namespace sonavell
