// Spoken announcements and loudness matching as the room hears them: espeak-ng renders the
// clips, a real sound server plays them into a null sink that the test records, and the
// recording is measured. Two files of different loudness, each played at its matched gain,
// must sound within 1 dB of each other.

#include "GraphReports.h"
#include "QueuedEventPoster.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "gstreamer/GstAudioGraphFactory.h"
#include "gstreamer/GstPlaybackProbe.h"
#include "gstreamer/Loudness.h"
#include "gstreamer/SerialWorker.h"
#include "speech/EspeakSpeechRenderer.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace sonavell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Polls `holds` every 5 ms until it is true or `bound` has passed. The condition is tried before
// the deadline, so one that came true during the last sleep still counts. The steady clock keeps a
// change of the wall clock from shortening or stretching the wait.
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

// Seconds of the recording whose 50 ms windows are louder than -40 dBFS: how long it spoke.
double soundingSeconds(const test::PcmAudio& audio)
{
    double seconds = 0;
    // Only whole windows count, so a tail shorter than 50 ms adds nothing.
    for (double at = 0; at + 0.05 <= audio.seconds(); at += 0.05) {
        // An rms of 0.01 of full scale is 20 * log10(0.01) = -40 dBFS.
        if (audio.rms(at, at + 0.05) > 0.01)
            seconds += 0.05;
    }
    return seconds;
}

class SpeechAndLoudnessSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before a test builds a graph, so a value inherited from the shell cannot change
        // what is played.
        unsetenv("SONAVELL_AUDIO_SINK");
        std::string why;
        ASSERT_TRUE(server.start(why)) << why;
        // Recording begins before the test body runs, so it holds all that the test plays, in
        // order.
        ASSERT_TRUE(server.startRecording(recording, why)) << why;
    }

    void TearDown() override { server.stop(); }

    // Builds the file through the chain a plan's content (or its clip) plays through, plays it
    // to its end at `gainTenthsDb`, and releases it.
    void play(const fs::path& file, bool spokenClip, int gainTenthsDb = 0)
    {
        auto graph = factory.createGraph();
        // The volume is the same for both ways of building, so `gainTenthsDb` alone sets how loud
        // two files are relative to each other.
        graph->setVolume(kFullVolume);
        // A gain of 0 leaves the graph's sound settings untouched; 35 would ask for 3.5 dB.
        if (gainTenthsDb != 0)
            graph->setSound(GraphSound {gainTenthsDb, 0, 0});
        if (spokenClip) {
            // The build's result arrives as a report through the poster, so it has to be awaited
            // before run().
            graph->buildChime(fromPath(file), &sink, 1);
            const auto report = test::waitForReport(poster, sink);
            ASSERT_TRUE(report && report->result.ok()) << file;
        } else {
            ASSERT_TRUE(test::buildAndWait(*graph, poster, sink, fromPath(file)).ok()) << file;
        }
        ASSERT_TRUE(graph->run().ok());
        // The graph plays in real time. 20 s leaves ample room for the longest clip the tests
        // accept, 8 s.
        ASSERT_TRUE(waitFor([&] { return graph->isFinished(); }, 20s)) << file;
        graph->stop();
        graph->teardown();
    }

    // Ends the recording and returns it. Call it once, after the last play(), since nothing played
    // later is recorded. It returns a value, so it uses EXPECT rather than ASSERT, which compiles
    // only in void functions; if there is no recording the caller gets a default PcmAudio.
    test::PcmAudio heard()
    {
        // The order matters: the workers come to rest, the recording catches up with what was
        // played, and only then is it stopped. Stopping earlier could cut off the end of the last
        // file.
        EXPECT_TRUE(gstaudio::waitForIdleWorkers(5000ms));
        EXPECT_TRUE(server.waitForRecordingToCatchUp(5s));
        server.stopRecording();
        std::optional<test::PcmAudio> audio = test::readWav16(recording);
        EXPECT_TRUE(audio) << "no recording";
        return audio ? std::move(*audio) : test::PcmAudio {};
    }

    // Declared first because `server` and `recording` take their paths from it. Members are
    // destroyed in reverse order, so the folder outlasts the server that works in it.
    test::TempHome home;
    test::TestSoundServer server {home.root() / "server"};
    fs::path recording = home.root() / "heard.wav";
    // Comes before the factory, which is built on it.
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory {poster};
    test::RecordingSink sink;
};

// Each language's clip is rendered, decoded by the pre-flight check's chain for clips, and
// heard as speech of a plausible length (espeak-ng speaks these in about 4.5 and 1.5 s).
TEST_F(SpeechAndLoudnessSoundTest, ChineseAndEnglishAnnouncementsAreRenderedAndHeard)
{
    struct Case {
        const char* language;
        std::u16string text;
        // Bounds in seconds, set well to either side of the expected length so that another
        // espeak-ng voice or speed still passes.
        double shortest;
        double longest;
    };
    const Case cases[] = {
        {"zh", u"现在是第二节课，请同学们回到教室", 2.5, 8.0},
        {"en", u"It is time for the second lesson.", 1.0, 4.0},
    };
    EspeakSpeechRenderer renderer;
    GstPlaybackProbe probe;
    double spoken = 0;
    for (const Case& c : cases) {
        const fs::path clip = home.root() / (std::string(c.language) + ".wav");
        const SpeechRender render = renderer.render(c.text, speechVoice(c.language), clip);
        ASSERT_TRUE(render.ok) << toUtf8(render.why);
        const std::optional<test::PcmAudio> audio = test::readWav16(clip);
        ASSERT_TRUE(audio) << c.language;
        std::printf("%s clip: %.2f s, rms %.3f\n", c.language, audio->seconds(), audio->rms());
        EXPECT_GE(audio->seconds(), c.shortest) << c.language;
        EXPECT_LE(audio->seconds(), c.longest) << c.language;
        // An rms of 0.03 is about -30 dBFS.
        EXPECT_GT(audio->rms(), 0.03) << c.language << " is not silence";
        EXPECT_TRUE(probe.decodeSpokenClip(fromPath(clip)).ok()) << c.language;
        // Clip and recording are measured by the same function, so pauses within the speech drop
        // out of both sums alike.
        spoken += soundingSeconds(*audio);
        // Both clips go one after the other into the same recording, which is read once after the
        // loop.
        play(clip, true);
    }
    const test::PcmAudio audio = heard();
    const double heardSeconds = soundingSeconds(audio);
    std::printf("spoken %.2f s, heard %.2f s\n", spoken, heardSeconds);
    // Half a second is ten 50 ms windows, which allows for windows that fall differently on the
    // edges of words in the recording than in the clip.
    EXPECT_NEAR(heardSeconds, spoken, 0.5) << "both clips heard whole";
}

// Each failure must come back as `ok` false with a reason, and a missing voice must not be
// replaced by another.
TEST_F(SpeechAndLoudnessSoundTest, ARendererThatCannotSpeakSaysWhy)
{
    const fs::path clip = home.root() / "none.wav";
    const SpeechRender noVoice = EspeakSpeechRenderer().render(u"hello", "no-such-voice", clip);
    EXPECT_FALSE(noVoice.ok);
    EXPECT_EQ(toUtf8(noVoice.why), "voice no-such-voice is not installed");
    EXPECT_FALSE(fs::exists(clip)) << "no other voice spoke instead";
    // The constructor takes the program to run; this path does not exist. Only the presence of a
    // reason is checked, not its wording.
    const SpeechRender noProgram = EspeakSpeechRenderer("/nonexistent/espeak-ng").render(u"hello", "en-us", clip);
    EXPECT_FALSE(noProgram.ok);
    EXPECT_FALSE(toUtf8(noProgram.why).empty());
    // A text that looks like an option is only ever read as words.
    const SpeechRender dashes = EspeakSpeechRenderer().render(u"--help -w /tmp/x", "en-us", clip);
    EXPECT_TRUE(dashes.ok) << toUtf8(dashes.why);
    // The file stands at the path the caller gave, so the `-w /tmp/x` in the text did not redirect
    // the output.
    EXPECT_TRUE(fs::is_regular_file(clip));
}

TEST_F(SpeechAndLoudnessSoundTest, TwoFilesOfDifferentLoudnessPlayWithinOneDecibelWhenMatched)
{
    const fs::path loud = home.root() / "loud.mp3";
    const fs::path quiet = home.root() / "quiet.mp3";
    // The two files get different frequencies, 1000 and 700 Hz, so each can be measured by itself
    // in the one recording.
    test::ToneMp3 tone {1000, 2.0, 44100, 2, test::Mp3Encoder::lame, false, false};
    tone.amplitude = 0.6;
    ASSERT_TRUE(test::writeToneMp3(loud, tone));
    tone.frequencyHz = 700;
    tone.amplitude = 0.12; // 14 dB below
    ASSERT_TRUE(test::writeToneMp3(quiet, tone));

    GstLoudnessMeter meter;
    const LoudnessMeasure loudMeasure = meter.measure(fromPath(loud));
    const LoudnessMeasure quietMeasure = meter.measure(fromPath(quiet));
    ASSERT_TRUE(loudMeasure.ok) << toUtf8(loudMeasure.why);
    ASSERT_TRUE(quietMeasure.ok) << toUtf8(quietMeasure.why);
    std::printf("loud: %.2f dB (peak %.2f), quiet: %.2f dB (peak %.2f)\n", loudMeasure.gainDb, loudMeasure.peak,
                quietMeasure.gainDb, quietMeasure.peak);
    // gainDb is the correction a file needs, so the quieter file has the larger one. The
    // amplitudes differ by 0.6 / 0.12 = 5 times, and 20 * log10(5) is 13.98 dB.
    EXPECT_NEAR(quietMeasure.gainDb - loudMeasure.gainDb, 14.0, 1.0);
    EXPECT_FALSE(meter.measure(fromPath(home.root() / "gone.mp3")).ok);

    // The gains are in tenths of a decibel, the unit play() takes; the printout below divides them
    // by 10.
    const int loudGain = matchedGainTenths(0, loudMeasure.gainDb, loudMeasure.peak);
    const int quietGain = matchedGainTenths(0, quietMeasure.gainDb, quietMeasure.peak);
    play(loud, false, loudGain);
    play(quiet, false, quietGain);
    const test::PcmAudio audio = heard();
    // Finds the loudest half second at one frequency, so the test need not know when each file
    // began. Windows start every 0.25 s, so any stretch of at least 0.75 s contains a whole one.
    const auto levelOf = [&](int frequencyHz) {
        double best = 0;
        for (double at = 0; at + 0.5 <= audio.seconds(); at += 0.25)
            best = std::max(best, audio.toneAmplitude(frequencyHz, at, at + 0.5));
        // The floor of 1e-6 turns silence into -120 dBFS instead of the logarithm of zero.
        return 20.0 * std::log10(std::max(best, 1e-6));
    };
    const double loudHeard = levelOf(1000);
    const double quietHeard = levelOf(700);
    std::printf("heard: loud file %.2f dBFS at %+.1f dB, quiet file %.2f dBFS at %+.1f dB\n", loudHeard,
                loudGain / 10.0, quietHeard, quietGain / 10.0);
    // Without this check two silent files, both at -120 dBFS, would pass as equally loud.
    EXPECT_GT(loudHeard, -40.0) << "the loud file was heard";
    EXPECT_NEAR(loudHeard, quietHeard, 1.0);
}

} // namespace
} // namespace sonavell
