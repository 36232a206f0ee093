// The GStreamer audio graph on real MP3 files made at run time, played into sinks whose
// output the tests can read back: fakesink for timing, wavenc for what was heard.

#include "GraphReports.h"
#include "QueuedEventPoster.h"
#include "TempHome.h"
#include "TestAudioFiles.h"

#include "text/Text.h"
#include "gstreamer/GstAudioGraph.h"
#include "gstreamer/GstAudioGraphFactory.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace sonavell {
namespace {

using namespace std::chrono_literals;
using test::Mp3Encoder;
using test::ToneMp3;

using test::BuildWith;
// Every build through the fixture carries this id, so a report can be matched to its build. The
// teardown test adds 1 and 2 to it to tell three builds of one graph apart.
constexpr GraphId kGraphId = 0x5eed0001;

// Polls every 5 ms on the calling thread. The condition is tested before the deadline, so one that
// already holds succeeds even with no time left. Nothing here drains the event poster: a condition
// that depends on posted tasks must drain it itself.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool waitFinished(AudioGraph& graph, std::chrono::milliseconds bound = 10s)
{
    return waitUntil([&] { return graph.isFinished(); }, bound);
}

// Shared ground for the graph tests. The sink description travels through an environment variable
// and has to be set before the build that should use it; one graph can be built again under
// another description.
class AudioGraphTest : public ::testing::Test {
protected:
    // With sync=false the sink does not hold buffers back for the clock, so a tone of several
    // seconds passes as fast as it decodes. Tests that measure real time choose sync=true instead.
    void SetUp() override { setOutput("fakesink sync=false"); }
    // The environment belongs to the whole process, so a description left behind would redirect
    // later tests that expect the default device.
    void TearDown() override { unsetenv("SONAVELL_AUDIO_SINK"); }

    static void setOutput(const std::string& description) { setenv("SONAVELL_AUDIO_SINK", description.c_str(), 1); }

    // Sends the graph's output to a 16-bit WAV file, as fast as the chain can go.
    std::filesystem::path outputToWav(const std::string& name = "out.wav")
    {
        const std::filesystem::path wav = m_home.root() / name;
        // The description is parsed as pipeline text, hence the quotes around the path. The caps
        // force signed 16-bit samples, the form that readWav16 is used for. Read the file only
        // after the graph has finished and been torn down, when the header and data are complete.
        setOutput("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=\"" + wav.string() + "\"");
        return wav;
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. A failed encoding is therefore recorded, and the test goes on
    // with the path.
    std::u16string tone(const std::string& name, const ToneMp3& variant)
    {
        const std::filesystem::path file = m_home.root() / name;
        EXPECT_TRUE(test::writeToneMp3(file, variant)) << "could not make " << name;
        return fromPath(file);
    }

    // Only forms the path and creates nothing, which is what the missing-file case relies on.
    std::u16string file(const std::string& name) const { return fromPath(m_home.root() / name); }

    // Blocks until the build has reported. That report is handed back rather than left in m_sink,
    // so an empty m_sink.reports later means that nothing came after the build.
    AudioResult build(AudioGraph& graph, const std::u16string& path, BuildWith with = BuildWith::fixedChain)
    {
        return test::buildAndWait(graph, m_poster, m_sink, path, with, kGraphId);
    }

    // The order of the members matters: the factory is constructed with the poster, so the poster
    // comes first. Destruction runs backwards, so the temporary folder goes last, after everything
    // that may have files in it.
    test::TempHome m_home;
    test::QueuedEventPoster m_poster;
    GstAudioGraphFactory m_factory{m_poster};
    test::RecordingSink m_sink;
};

// --- every kind of file plays whole through both chains ---

enum class Chain { fixed, tolerant };

struct Variant {
    const char* name;
    ToneMp3 tone;
};

// The values are frequency in Hz, seconds, sample rate, channels, encoder, ID3v2 tag and variable
// bit rate; the last row adds a bit rate in kbit/s. So {550, 1.5, 48000, 1, ...} is a mono tone of
// 1500 ms.
const Variant kVariants[] = {
    {"untaggedStereo44kCbr", {440, 2.0, 44100, 2, Mp3Encoder::gstreamer, false, false}},
    {"untaggedMono48kCbr", {550, 1.5, 48000, 1, Mp3Encoder::gstreamer, false, false}},
    {"taggedStereo44kCbr", {660, 2.0, 44100, 2, Mp3Encoder::lame, true, false}},
    {"taggedMono48kVbr", {880, 2.0, 48000, 1, Mp3Encoder::lame, true, true}},
    {"untaggedStereo48kVbr", {330, 2.5, 48000, 2, Mp3Encoder::lame, false, true}},
    // (at 64 kbit/s and more, GStreamer's MP3 decoder logs a harmless critical on this one)
    {"taggedMono22kMpeg2", {495, 1.5, 22050, 1, Mp3Encoder::lame, true, false, 32}},
};

class FileVariantTest : public AudioGraphTest, public ::testing::WithParamInterface<std::tuple<Variant, Chain>> {};

TEST_P(FileVariantTest, PlaysWholeFileAtItsLength)
{
    const auto& [variant, chain] = GetParam();
    const std::u16string path = tone("tone.mp3", variant.tone);
    const std::filesystem::path wav = outputToWav();
    auto graph = m_factory.createGraph();

    // Names one chain outright instead of eitherChain, so a failure in one cannot be hidden by a
    // fallback to the other.
    const AudioResult built = build(*graph, path, chain == Chain::fixed ? BuildWith::fixedChain : BuildWith::tolerantChain);
    ASSERT_TRUE(built.ok()) << toUtf8(built.text);
    EXPECT_EQ(graph->filePath(), path);
    const int expectedMs = int(variant.tone.seconds * 1000);
    // The encoder's padding may add a frame or two to the tone's own length.
    EXPECT_NEAR(graph->lengthMs(), expectedMs, 80);
    // Kept in a variable because the recording is compared with it after the graph has been torn
    // down.
    const int lengthMs = graph->lengthMs();
    EXPECT_LE(graph->positionMs(), 30) << "a sink that does not sync shows the prerolled buffer's end";
    EXPECT_FALSE(graph->isFinished());

    ASSERT_TRUE(graph->run().ok());
    ASSERT_TRUE(waitFinished(*graph));
    EXPECT_NEAR(graph->positionMs(), graph->lengthMs(), 60);
    // The graph is taken down before the WAV is read, so that the sink has let go of the file.
    graph->stop();
    graph->teardown();

    const auto played = test::readWav16(wav);
    ASSERT_TRUE(played);
    EXPECT_NEAR(played->seconds() * 1000, lengthMs, 30) << "plays as long as its length";
    // Leaves out 0.1 s at each end, where encoder padding and the tone's edges would disturb the
    // measurement. A 2.0 s tone is measured from 0.1 to 1.9 s.
    const double end = variant.tone.seconds - 0.1;
    EXPECT_NEAR(played->toneAmplitude(variant.tone.frequencyHz, 0.1, end), 0.5, 0.05);
    // A pure sine with peak 0.5 has an RMS of 0.5 / 1.414, about 0.354. The line above shows that
    // the right tone is there; this one shows that little else is, since noise or distortion would
    // raise the total.
    EXPECT_NEAR(played->rms(0.1, end), 0.5 / std::sqrt(2.0), 0.04);
    EXPECT_TRUE(m_sink.reports.empty());
}

// Six variants times two chains make twelve tests. The empty prefix is deliberate, and the
// generated names, such as untaggedStereo44kCbrFixed, must stay unique and alphanumeric for gtest.
INSTANTIATE_TEST_SUITE_P(, FileVariantTest,
                         ::testing::Combine(::testing::ValuesIn(kVariants), ::testing::Values(Chain::fixed, Chain::tolerant)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) == Chain::fixed ? "Fixed" : "Tolerant");
                         });

// --- volume ---

struct VolumeCase {
    // In hundredths of a decibel, with 0 as full volume: -600 is -6 dB, a factor of about 0.501,
    // and -2000 is -20 dB, a factor of 0.1.
    int volume;
    double factor;
};

class VolumeTest : public AudioGraphTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeTest, ScalesWhatIsHeard)
{
    const VolumeCase& c = GetParam();
    const std::u16string path = tone("tone.mp3", {440, 1.0, 44100, 2, Mp3Encoder::lame, true, false});
    const std::filesystem::path wav = outputToWav();
    auto graph = m_factory.createGraph();
    ASSERT_TRUE(build(*graph, path, BuildWith::eitherChain).ok());
    // Set between build and run, so the new volume has to reach a pipeline that is already
    // assembled and prerolled.
    graph->setVolume(c.volume);
    ASSERT_TRUE(graph->run().ok());
    ASSERT_TRUE(waitFinished(*graph));
    graph->teardown();

    const auto played = test::readWav16(wav);
    ASSERT_TRUE(played);
    ASSERT_NEAR(played->seconds(), 1.0, 0.06);
    // Silence must be exact: an RMS of 0 is possible only if every measured sample is 0.
    if (c.factor == 0) {
        EXPECT_EQ(played->rms(), 0.0);
    } else {
        // The tolerance shrinks with the expected level, and 0.001 is added for the coarse steps
        // of 16-bit samples at low volume. At -4000 the tone should be 0.005, give or take 0.0015.
        EXPECT_NEAR(played->toneAmplitude(440, 0.1, 0.9), 0.5 * c.factor, 0.05 * c.factor + 0.001);
    }
}

// -30000 and 500 lie outside the range and must behave like its ends, silence and full volume.
INSTANTIATE_TEST_SUITE_P(, VolumeTest,
                         ::testing::Values(VolumeCase{0, 1.0}, VolumeCase{-600, 0.501187}, VolumeCase{-2000, 0.1},
                                           VolumeCase{-4000, 0.01}, VolumeCase{-10000, 0.0},
                                           VolumeCase{-30000, 0.0}, VolumeCase{500, 1.0}),
                         [](const auto& info) {
                             // A minus sign is not allowed in a gtest name, so the sign is spelled
                             // out: -600 becomes minus600 and 0 becomes plus0.
                             const int v = info.param.volume;
                             return (v < 0 ? "minus" : "plus") + std::to_string(std::abs(v));
                         });

// The curve is 10^(volume / 2000), so -1505 gives 10^-0.7525, about 0.1768. It is checked directly
// because a recording is too coarse near the bottom: at -9999 a tone of 0.5 falls to about
// 0.000005, well under one 16-bit step of 0.00003.
TEST(VolumeFactor, IsTenToTheVolumeOver2000WithSilenceAtTheBottom)
{
    EXPECT_EQ(GstAudioGraph::linearFactor(kSilentVolume), 0.0);
    EXPECT_EQ(GstAudioGraph::linearFactor(kFullVolume), 1.0);
    EXPECT_DOUBLE_EQ(GstAudioGraph::linearFactor(-2000), 0.1);
    EXPECT_NEAR(GstAudioGraph::linearFactor(-9999), 1.00115e-5, 1e-10);
    EXPECT_NEAR(GstAudioGraph::linearFactor(-1505), 0.176807, 1e-6);
    // Values beyond either end are clamped: below the bottom stays silent, and above full volume
    // never amplifies.
    EXPECT_EQ(GstAudioGraph::linearFactor(-20000), 0.0);
    EXPECT_EQ(GstAudioGraph::linearFactor(300), 1.0);
}

// --- positions on the real clock, clamped seeking, the end ---

class ChainTest : public AudioGraphTest, public ::testing::WithParamInterface<Chain> {
protected:
    AudioResult buildChain(AudioGraph& graph, const std::u16string& path)
    {
        return build(graph, path, GetParam() == Chain::fixed ? BuildWith::fixedChain : BuildWith::tolerantChain);
    }
};

TEST_P(ChainTest, PositionFollowsTheClockAndSeeksAreClamped)
{
    // The sink now holds each buffer until its time on the clock, which makes positions move in
    // real time.
    setOutput("fakesink sync=true");
    const std::u16string path = tone("tone.mp3", {440, 3.0, 44100, 2, Mp3Encoder::lame, true, false});
    auto graph = m_factory.createGraph();
    ASSERT_TRUE(buildChain(*graph, path).ok());
    ASSERT_NEAR(graph->lengthMs(), 3000, 60);

    // Seeking works before the graph runs, too.
    graph->seekMs(1000);
    // The new position may take a moment to show, so it is polled. Nothing is running yet, which
    // allows the narrow 30 ms margin.
    EXPECT_TRUE(waitUntil([&] { return std::abs(graph->positionMs() - 1000) <= 30; }, 2s)) << graph->positionMs();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(graph->run().ok());
    ASSERT_TRUE(waitUntil([&] { return graph->positionMs() >= 1400; }, 3s));
    // From about 1000 to 1400 ms is 400 ms of sound. The bound of 300 ms leaves room for the
    // inexact start and for the granularity of positions.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms) << "plays in real time, not as fast as it can";
    EXPECT_FALSE(graph->isFinished());

    graph->seekMs(-500);
    // The request for -500 lands at 0. Playback continues while this polls, so the check is for
    // under 300 rather than 0; the position had already passed 1400, so only the seek can explain
    // it.
    EXPECT_TRUE(waitUntil([&] { return graph->positionMs() < 300; }, 2s)) << graph->positionMs();
    EXPECT_FALSE(graph->isFinished());

    graph->seekMs(2000);
    EXPECT_TRUE(waitUntil([&] { return std::abs(graph->positionMs() - 2000) <= 300; }, 2s)) << graph->positionMs();
    EXPECT_FALSE(graph->isFinished());

    graph->seekMs(1'000'000);
    // Checked without waiting: a seek past the length counts as finished as soon as the call
    // returns, with the position exactly at the length.
    EXPECT_TRUE(graph->isFinished());
    EXPECT_EQ(graph->positionMs(), graph->lengthMs());

    // Back from the end: the end of the stream reached before no longer counts.
    graph->seekMs(2500);
    EXPECT_FALSE(graph->isFinished());
    // About 500 ms of the 3 s tone remain after 2500, so the end must be reached a second time,
    // well within the bound.
    EXPECT_TRUE(waitFinished(*graph, 3s));
    graph->stop();
    graph->teardown();
    // The graph had finished just before; teardown must clear that state too.
    EXPECT_FALSE(graph->isFinished());
    EXPECT_TRUE(m_sink.reports.empty());
}

// A graph gives back everything it made: its pipeline, and with it every element and
// buffer, is freed as the graph goes, after a whole run as after a stop mid-way.
TEST_P(ChainTest, PipelineIsFreedWithItsGraph)
{
    setOutput("fakesink sync=true");
    const std::u16string path = tone("tone.mp3", {440, 0.5, 44100, 2, Mp3Encoder::lame, true, false});
    for (const bool playToTheEnd : {true, false}) {
        auto graph = m_factory.createGraph();
        // Atomic because the pipeline's last reference may be dropped on another thread while this
        // one polls.
        std::atomic<bool> freed {false};
        auto* gstGraph = dynamic_cast<GstAudioGraph*>(graph.get());
        ASSERT_NE(gstGraph, nullptr);
        // The hook has to be in place before the build, which is when the pipeline is assembled.
        // It exists on the concrete class only, hence the cast above.
        gstGraph->setAssembledHook([&freed](GstElement* pipeline) {
            // A weak reference does not keep the pipeline alive; its callback runs when the object
            // is disposed. One forgotten reference anywhere would leave the flag false. The
            // callback is a plain C function pointer, so the flag comes in as user data.
            g_object_weak_ref(
                G_OBJECT(pipeline), [](gpointer flag, GObject*) { *static_cast<std::atomic<bool>*>(flag) = true; },
                &freed);
        });
        ASSERT_TRUE(buildChain(*graph, path).ok());
        ASSERT_TRUE(graph->run().ok());
        if (playToTheEnd) {
            ASSERT_TRUE(waitFinished(*graph));
        }
        graph->stop();
        graph->teardown();
        graph.reset();
        // The release may finish on the factory's own thread.
        EXPECT_TRUE(waitUntil([&] {
            // Queued tasks run only when drained, and one of them could still hold something of
            // the graph.
            m_poster.drain();
            return freed.load();
        }, 5s)) << (playToTheEnd ? "after the end" : "after a stop");
    }
}

INSTANTIATE_TEST_SUITE_P(, ChainTest, ::testing::Values(Chain::fixed, Chain::tolerant),
                         [](const auto& info) { return info.param == Chain::fixed ? "fixed" : "tolerant"; });

// --- files that must not build, and files that are damaged but play ---

struct FailureCase {
    // Serves as both the test's name and the stem of the file name.
    const char* name;
    const char* content; // file bytes; null: no file at all
    AudioError expected;
    const char* gstreamerText; // a part of GStreamer's message that the text carries
};

class BuildFailureTest : public AudioGraphTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BuildFailureTest, FailsBothChainsAndHoldsNothing)
{
    const FailureCase& c = GetParam();
    const std::u16string path = file(std::string(c.name) + ".mp3");
    if (c.content)
        test::writeFile(toPath(path), c.content);
    auto graph = m_factory.createGraph();

    // The second round repeats everything on the same graph, to show that a failed build leaves
    // nothing that changes the next one.
    for (int round = 0; round < 2; ++round) {
        const AudioResult first = build(*graph, path);
        EXPECT_EQ(first.error, c.expected) << toUtf8(first.text);
        const AudioResult either = build(*graph, path, BuildWith::eitherChain);
        EXPECT_EQ(either.error, c.expected) << toUtf8(either.text);
        // The text starts with the program's own wording for the error, and GStreamer's detail may
        // follow. The whole is limited to 255 UTF-16 units.
        EXPECT_EQ(either.text.substr(0, audioErrorText(c.expected).size()), audioErrorText(c.expected));
        EXPECT_NE(toUtf8(either.text).find(c.gstreamerText), std::string::npos) << toUtf8(either.text);
        EXPECT_LE(either.text.size(), 255u);
        // The path is remembered even though the build failed, while run is refused as notBuilt.
        EXPECT_EQ(graph->filePath(), path);
        EXPECT_EQ(graph->run().error, AudioError::notBuilt);
        EXPECT_FALSE(graph->isFinished());
        graph->teardown(); // does nothing
    }

    // The same object builds a good file afterwards.
    const std::u16string good = tone("good.mp3", {440, 1.0, 44100, 2, Mp3Encoder::lame, true, false});
    ASSERT_TRUE(build(*graph, good).ok());
    EXPECT_EQ(graph->filePath(), good);
    ASSERT_TRUE(graph->run().ok());
    EXPECT_TRUE(waitFinished(*graph));
    graph->teardown();
    EXPECT_EQ(m_poster.drain(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , BuildFailureTest,
    ::testing::Values(FailureCase{"missing", nullptr, AudioError::fileNotFound, "Resource not found"},
                      FailureCase{"text", "These are the bell times for the week, not music.\n",
                                  AudioError::notDecodable, ""},
                      FailureCase{"empty", "", AudioError::notDecodable, ""},
                      FailureCase{"wave", "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac"
                                          "\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\x00\x00\x00\x00",
                                  AudioError::notDecodable, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioGraphTest, OutputThatCannotBeMadeIsNoAudioHardware)
{
    const std::u16string path = tone("tone.mp3", {440, 1.0, 44100, 2, Mp3Encoder::gstreamer, false, false});
    auto graph = m_factory.createGraph();
    // The setting changes after the graph was created, so it must be read at the build. An unknown
    // element fails while the output is being made; the filesink below exists but cannot open its
    // file. Both must end as the same error.
    setOutput("nosuchsinkelement");
    EXPECT_EQ(build(*graph, path, BuildWith::eitherChain).error, AudioError::noAudioHardware);
    // An output that fails only when the stream starts.
    setOutput("filesink location=/nonexistent-folder/out.raw");
    const AudioResult result = build(*graph, path, BuildWith::eitherChain);
    EXPECT_EQ(result.error, AudioError::noAudioHardware) << toUtf8(result.text);
    setOutput("fakesink");
    // The same graph builds once the output is usable, so the earlier failures do not stick.
    EXPECT_TRUE(build(*graph, path, BuildWith::eitherChain).ok());
}

TEST_F(AudioGraphTest, FifoOrDeviceNamedMp3FailsTheBuildWithoutBlocking)
{
    const std::filesystem::path fifo = m_home.root() / "pipe.mp3";
    // An ordinary open of a FIFO for reading waits until a writer appears, and none ever does
    // here. /dev/zero has the opposite trouble: it opens at once and never ends.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::u16string& path : {fromPath(fifo), std::u16string(u"/dev/zero")}) {
        auto graph = m_factory.createGraph();
        EXPECT_EQ(build(*graph, path, BuildWith::eitherChain).error, AudioError::notDecodable);
        EXPECT_EQ(graph->filePath(), path);
    }
}

TEST_F(AudioGraphTest, ChineseFileNameWithSpacesPlays)
{
    const std::u16string path = tone("上课铃 第一节.mp3", {440, 1.0, 44100, 2, Mp3Encoder::lame, true, false});
    auto graph = m_factory.createGraph();
    ASSERT_TRUE(build(*graph, path).ok());
    EXPECT_EQ(graph->filePath(), path);
    EXPECT_NEAR(graph->lengthMs(), 1000, 60);
    ASSERT_TRUE(graph->run().ok());
    EXPECT_TRUE(waitFinished(*graph));
}

TEST_F(AudioGraphTest, TruncatedFilePlaysWhatItHasAndFinishes)
{
    const std::u16string whole = tone("whole.mp3", {660, 3.0, 44100, 2, Mp3Encoder::lame, true, false});
    const std::u16string half = file("half.mp3");
    // The tone has a constant bit rate, so half of the bytes is about half of the time: 1.5 of 3.0
    // s. The amplitude is measured only up to 1.3 s, clear of the cut.
    ASSERT_TRUE(test::writeTruncatedCopy(toPath(whole), toPath(half), 0.5));
    const std::filesystem::path wav = outputToWav();
    auto graph = m_factory.createGraph();
    ASSERT_TRUE(build(*graph, half, BuildWith::eitherChain).ok());
    ASSERT_TRUE(graph->run().ok());
    ASSERT_TRUE(waitFinished(*graph));
    graph->teardown();
    const auto played = test::readWav16(wav);
    ASSERT_TRUE(played);
    EXPECT_NEAR(played->seconds(), 1.5, 0.1);
    EXPECT_NEAR(played->toneAmplitude(660, 0.1, 1.3), 0.5, 0.05);
    EXPECT_EQ(m_poster.drain(), 0) << "damage that the chain resynchronises over is no error";
}

// A second ID3v2 tag in front of the first: the fixed chain would stop after 17 ms, so it
// refuses the file and the tolerant chain plays it whole.
TEST_F(AudioGraphTest, RepeatedTagFallsBackToTheTolerantChainAndPlaysWhole)
{
    const std::u16string once = tone("once.mp3", {880, 2.0, 44100, 2, Mp3Encoder::lame, true, false});
    const std::u16string twice = file("twice.mp3");
    ASSERT_TRUE(test::writeWithRepeatedId3v2Tag(toPath(once), toPath(twice)));
    const std::filesystem::path wav = outputToWav();
    auto graph = m_factory.createGraph();
    EXPECT_EQ(build(*graph, twice).error, AudioError::notDecodable);
    const AudioResult either = build(*graph, twice, BuildWith::eitherChain);
    ASSERT_TRUE(either.ok()) << toUtf8(either.text);
    EXPECT_NEAR(graph->lengthMs(), 2000, 60);
    ASSERT_TRUE(graph->run().ok());
    ASSERT_TRUE(waitFinished(*graph));
    EXPECT_NEAR(graph->positionMs(), 2000, 60);
    graph->teardown();
    const auto played = test::readWav16(wav);
    ASSERT_TRUE(played);
    EXPECT_NEAR(played->seconds(), 2.0, 0.06);
}

// --- streaming errors reach the sink with the graph's id, and never after teardown ---

TEST_F(AudioGraphTest, StreamingErrorReachesTheSinkWithTheIdOnce)
{
    const std::u16string path = tone("tone.mp3", {440, 2.0, 44100, 2, Mp3Encoder::lame, true, false});
    // /dev/full opens normally but refuses every write for lack of space. The build therefore
    // succeeds, and the failure comes only while streaming.
    setOutput("filesink location=/dev/full");
    auto graph = m_factory.createGraph();
    ASSERT_TRUE(build(*graph, path).ok());
    ASSERT_TRUE(graph->run().ok());

    const auto report = test::waitForReport(m_poster, m_sink, 5s);
    ASSERT_TRUE(report) << "no report";
    // One failure can make several elements post errors; the pause gives any followers time to
    // arrive before the drain.
    std::this_thread::sleep_for(100ms); // any further errors of the same failure
    m_poster.drain();
    EXPECT_TRUE(m_sink.reports.empty()) << "reported once";
    EXPECT_EQ(report->graph, kGraphId);
    const AudioResult& error = report->result;
    EXPECT_EQ(error.error, AudioError::streamError);
    EXPECT_EQ(error.text.substr(0, audioErrorText(AudioError::streamError).size()),
              audioErrorText(AudioError::streamError));
    EXPECT_GT(error.text.size(), audioErrorText(AudioError::streamError).size()) << "GStreamer's message";
    EXPECT_LE(error.text.size(), 255u);
    graph->stop();
    graph->teardown();
}

TEST_F(AudioGraphTest, NoReportReachesTheSinkAfterTeardown)
{
    const std::u16string path = tone("tone.mp3", {440, 2.0, 44100, 2, Mp3Encoder::lame, true, false});
    setOutput("filesink location=/dev/full");
    auto graph = m_factory.createGraph();
    ASSERT_TRUE(build(*graph, path).ok());
    ASSERT_TRUE(graph->run().ok());
    // Waits until the error's task is queued but does not run it. Stop, teardown and reset then
    // come first, so the drain runs the task with its graph already gone.
    ASSERT_TRUE(m_poster.waitForTask(5s)) << "the error was posted";
    graph->stop();
    graph->teardown();
    graph.reset(); // the posted task outlives the graph object
    m_poster.drain();
    EXPECT_TRUE(m_sink.reports.empty());

    // A build torn down before it reports never reports either, nor does one replaced.
    setOutput("fakesink");
    graph = m_factory.createGraph();
    graph->build(path, &m_sink, kGraphId);
    graph->teardown();
    // The second build is replaced before it can report and the first was torn down, so only the
    // third may be heard. Distinct ids show which one it was.
    graph->build(path, &m_sink, kGraphId + 1);
    graph->build(path, &m_sink, kGraphId + 2);
    const auto last = test::waitForReport(m_poster, m_sink);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->graph, kGraphId + 2);
    EXPECT_TRUE(last->result.ok());
    std::this_thread::sleep_for(100ms);
    m_poster.drain();
    EXPECT_TRUE(m_sink.reports.empty());
}

// A build that never prerolls (here a sink that is never given a buffer) is reported as
// timed out at its bound, and the build call itself returns at once.
TEST_F(AudioGraphTest, ABuildThatDoesNotPrerollReportsATimeout)
{
    const std::u16string path = tone("tone.mp3", {440, 1.0, 44100, 2, Mp3Encoder::lame, true, false});
    // The valve drops every buffer, so the sink never gets the first one it needs to preroll.
    setOutput("valve drop=true ! fakesink");
    GstAudioGraph graph(m_poster);
    graph.setPrerollBound(300ms);
    const auto started = std::chrono::steady_clock::now();
    graph.build(path, &m_sink, kGraphId);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms) << "the build waits for nothing";
    const auto report = test::waitForReport(m_poster, m_sink, 5s);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->result.error, AudioError::timeout);
    // There is no GStreamer message to add for a timeout, so the text is the plain wording alone.
    EXPECT_EQ(report->result.text, audioErrorText(AudioError::timeout));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_EQ(graph.run().error, AudioError::notBuilt);
}

// --- start-up check of the element factories ---

struct ProbeCase {
    const char* missing;
    MediaCheck expected;
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, FirstMissingElementDecides)
{
    test::QueuedEventPoster poster;
    const std::string missing = GetParam().missing;
    // The lookup given here answers in place of the installed plugins, which lets a machine that
    // has everything pretend to lack one element.
    GstAudioGraphFactory factory(poster, [&](const std::string& name) { return name != missing; });
    EXPECT_EQ(factory.probeFilterClasses(), GetParam().expected);
}

// No element is called "none", so that case finds everything. The others each hide a single
// element and expect the group it belongs to: mpg123audiodec and decodebin count as program parts,
// the rest as framework parts.
INSTANTIATE_TEST_SUITE_P(, ProbeTest,
                         ::testing::Values(ProbeCase{"none", MediaCheck::complete},
                                           ProbeCase{"mpg123audiodec", MediaCheck::programPartMissing},
                                           ProbeCase{"decodebin", MediaCheck::programPartMissing},
                                           ProbeCase{"mpegaudioparse", MediaCheck::frameworkPartMissing},
                                           ProbeCase{"filesrc", MediaCheck::frameworkPartMissing},
                                           ProbeCase{"id3demux", MediaCheck::frameworkPartMissing},
                                           ProbeCase{"volume", MediaCheck::frameworkPartMissing}),
                         [](const auto& info) { return std::string(info.param.missing); });

// Uses the factory's default lookup, so it depends on the GStreamer plugins actually installed
// where the tests run.
TEST(Probe, InstalledGstreamerHasEverything)
{
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);
    EXPECT_EQ(factory.probeFilterClasses(), MediaCheck::complete);
}

} // namespace
} // namespace sonavell
