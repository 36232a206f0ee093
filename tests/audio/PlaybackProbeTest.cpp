// The pre-flight probe on real GStreamer: what plays decodes, what would fail does not, and
// the output device is found only where one can be opened.

#include "gstreamer/GstPlaybackProbe.h"

#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sonavell {
namespace {

TEST(PlaybackProbeTest, DecodesWhatPlaysAndRefusesWhatCannot)
{
    test::TempHome home;
    const auto folder = home.root();
    test::ToneMp3 tagged;
    tagged.id3v2Tag = true;
    ASSERT_TRUE(test::writeToneMp3(folder / "tagged.mp3", tagged));
    ASSERT_TRUE(test::writeWithRepeatedId3v2Tag(folder / "tagged.mp3", folder / "twice.mp3"));
    ASSERT_TRUE(test::writeTruncatedCopy(folder / "tagged.mp3", folder / "cut.mp3", 0.5));
    test::writeFile(folder / "text.mp3", std::string(4096, 'x'));

    GstPlaybackProbe probe;
    struct Case { const char* name; AudioError error; };
    const Case cases[] = {
        {"tagged.mp3", AudioError::none},
        {"twice.mp3", AudioError::none},
        {"cut.mp3", AudioError::none},
        {"text.mp3", AudioError::notDecodable},
        {"missing.mp3", AudioError::fileNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.decodeSilently(fromPath(folder / c.name)).error, c.error) << c.name;
}

// An output counts as there only when a stream opens on it: a sink the sound server does not
// have connects to the server all the same, and only its stream fails.
TEST(PlaybackProbeTest, TheOutputIsFoundOnlyWhereItsStreamOpens)
{
    test::TempHome home; // no sound server in this home
    unsetenv("SONAVELL_AUDIO_SINK");
    GstPlaybackProbe probe;
    test::TestSoundServer server(home.root());
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;

    struct Case { const char* setting; bool opens; const char16_t* device; };
    const Case cases[] = {
        {"", true, u""},
        {"pulsesink device=testsink", true, u"testsink"},
        {"pulsesink device=nosuchsink", false, u"nosuchsink"},
        {"nosuchsink", false, u"nosuchsink"},
        {"fakesink sync=true", true, u"fakesink sync=true"},
    };
    for (const Case& c : cases) {
        setenv("SONAVELL_AUDIO_SINK", c.setting, 1);
        const OutputCheck check = probe.checkOutput({});
        EXPECT_EQ(check.opens, c.opens) << c.setting << ": " << toUtf8(check.why);
        EXPECT_EQ(check.device, c.device) << c.setting;
    }
    unsetenv("SONAVELL_AUDIO_SINK");
    // A zone's output is named by the caller, whatever the setting says.
    EXPECT_FALSE(probe.checkOutput(u"pulsesink device=nosuchsink").opens);
    EXPECT_TRUE(probe.checkOutput(u"pulsesink device=testsink").opens);

    server.stop();
    const OutputCheck gone = probe.checkOutput({});
    EXPECT_FALSE(gone.opens);
    EXPECT_EQ(gone.device, u"");
}

} // namespace
} // namespace sonavell
