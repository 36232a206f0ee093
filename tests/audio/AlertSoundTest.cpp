// The alert sound: which files it plays, and that it plays them through the configured
// output to the end without anyone waiting.

#include "gstreamer/AlertSound.h"

#include "QueuedEventPoster.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace sonavell {
namespace {

// `ms` milliseconds of a 440 Hz square wave, 8 kHz mono 16-bit.
std::string squareWav(int ms)
{
    const std::uint32_t samples = std::uint32_t(8 * ms);
    const std::uint32_t dataBytes = samples * 2;
    auto u32 = [](std::uint32_t v) { return std::string {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string {char(v), char(v >> 8)}; };
    std::string wav = "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000)
        + u16(2) + u16(16) + "data" + u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i)
        wav += u16((i / 9) % 2 ? 0x2000 : std::uint16_t(0xE000));
    return wav;
}

class AlertSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_output = m_home.root() / "out.wav";
        const std::string sink = "wavenc ! filesink location=" + m_output.string();
        setenv("SONAVELL_AUDIO_SINK", sink.c_str(), 1);
    }
    void TearDown() override { unsetenv("SONAVELL_AUDIO_SINK"); }

    // Runs the posted tasks until the alert has ended, at most 10 s.
    bool waitUntilQuiet()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_alert.isPlaying() && std::chrono::steady_clock::now() < deadline)
            m_poster.drainWithin(std::chrono::milliseconds(20));
        // The worker releases the pipeline, finishing its file, right after.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !m_alert.isPlaying();
    }

    test::TempHome m_home;
    std::filesystem::path m_output;
    test::QueuedEventPoster m_poster;
    GstAlertSound m_alert {m_poster};
};

TEST_F(AlertSoundTest, PlaysOnlyFilesBetweenOneByteAndOneMebibyte)
{
    const auto dir = m_home.root();
    struct Case {
        const char* name;
        std::uintmax_t size; // 0 with `create` false: no file at all
        bool create;
        bool playable;
    };
    const Case cases[] = {
        {"missing.wav", 0, false, false},
        {"empty.wav", 0, true, false},
        {"one-byte.wav", 1, true, true},
        {"just-under.wav", kMaxAlertSoundSize - 1, true, true},
        {"one-mebibyte.wav", kMaxAlertSoundSize, true, false},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        if (c.create)
            test::writeFile(path, std::string(std::size_t(c.size), 'x'));
        EXPECT_EQ(isPlayableAlertFile(path), c.playable) << c.name;
    }
    std::filesystem::create_directories(dir / "folder.wav");
    EXPECT_FALSE(isPlayableAlertFile(dir / "folder.wav"));
    EXPECT_FALSE(isPlayableAlertFile({}));
}

TEST_F(AlertSoundTest, PlaysTheWholeFileThroughTheConfiguredOutputWithoutWaiting)
{
    const auto chord = m_home.root() / "chord.wav";
    test::writeFile(chord, squareWav(300));
    const auto started = std::chrono::steady_clock::now();
    m_alert.play(chord);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100)) << "play waits for nothing";
    EXPECT_TRUE(m_alert.isPlaying());
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(m_alert.playedToTheEnd(), 1);
    ASSERT_TRUE(std::filesystem::exists(m_output));
    // The output holds the 300 ms that were played (4,800 bytes of samples and a header).
    EXPECT_GE(std::filesystem::file_size(m_output), 4800u);
}

TEST_F(AlertSoundTest, ADamagedFileEndsWithoutSound)
{
    const auto damaged = m_home.root() / "chord.wav";
    test::writeFile(damaged, std::string(2000, 'x'));
    m_alert.play(damaged);
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(m_alert.playedToTheEnd(), 0);
}

TEST_F(AlertSoundTest, NothingIsPlayedWithoutAFile)
{
    m_alert.play(m_home.root() / "absent.wav");
    EXPECT_FALSE(m_alert.isPlaying());
    m_poster.drainWithin(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(m_output));
}

} // namespace
} // namespace sonavell
