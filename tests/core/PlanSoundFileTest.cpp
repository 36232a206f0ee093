/*
 * Tests the text form of the per-plan sound settings and its storage in the plan folder. Sounds
 * live in a map under a string key; `formatPlanSounds` turns the map into a header and
 * tab-separated lines, and `parsePlanSounds` gives back either the whole map or the number of the
 * line it refused. The last test goes through `savePlanSounds` and `loadPlanSounds`, including a
 * save whose final replace fails.
 */
#include "playback/PlanSoundFile.h"

#include "TempHome.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace sonavell {
namespace {

// One sound for each chime choice: built-in, file and none. Gains count tenths and fades
// thousandths of the unit used in the text, so -120 and 1500 are written -12 and 1.5.
PlanSounds sampleSounds()
{
    PlanSounds sounds;
    // The literals are split after \x1f because a hex escape takes in every hex digit that
    // follows: unsplit, \x1f480 would be read as one character.
    sounds["everyday\x1f" "上课\x1f" "480\x1f\x1f/music/bell.mp3"] = PlanSound {-120, 1500, 3000, PlanSound::Chime::builtIn, {}};
    sounds["everyweek\x1f" "放学\x1f" "1020\x1f" "0111110\x1f/music/out.mp3"]
        = PlanSound {60, 0, 10'000, PlanSound::Chime::file, u"/chimes/two\ttones 100%.wav"};
    sounds["everymonth\x1f" "月会\x1f" "600\x1f" "1\x1f/music/m.mp3"] = PlanSound {-300, 100, 0, PlanSound::Chime::none, {}};
    return sounds;
}

TEST(PlanSoundFile, EverySoundComesBackFromItsTextAndDefaultsAreLeftOut)
{
    PlanSounds sounds = sampleSounds();
    const std::string text = formatPlanSounds(sounds);
    EXPECT_EQ(text.substr(0, text.find('\n')), "sonavell-plan-sound 1");
    EXPECT_NE(text.find("\t-12\t1.5\t3\tchord\n"), std::string::npos) << text;
    // Tab separates the fields and % starts an escape, so both are escaped inside a chime path;
    // the space stays as it is.
    EXPECT_NE(text.find("two%09tones 100%25.wav"), std::string::npos) << text;
    const PlanSoundParse parsed = parsePlanSounds(text);
    ASSERT_TRUE(parsed.sounds) << "line " << parsed.errorLine;
    EXPECT_EQ(*parsed.sounds, sounds);

    // Formatting drops this entry, so a map holding a default sound would not compare equal after
    // a round trip.
    sounds["everyday\x1fquiet\x1f" "0\x1f\x1f/x.mp3"] = PlanSound {};
    EXPECT_EQ(formatPlanSounds(sounds), text) << "a plan with the default sound needs no line";
}

TEST(PlanSoundFile, ABadLineRefusesTheFileWithItsNumberAndANewerKindIsPassedOver)
{
    struct Case {
        const char* what;
        std::string text;
        int errorLine;
    };
    const std::string head = "sonavell-plan-sound 1\n";
    const Case cases[] = {
        {"empty file", "", 1},
        {"other format", "sonavell-plan-sound 2\n", 1},
        {"a newer kind", head + "duck\tk\t-6\n\nplan\tk\t0\t0\t0\t-\n", 0},
        {"the limits", head + "plan\tk\t-30\t10\t0\t-\nplan\tl\t6\t0\t10\t-\n", 0},
        {"gain too low", head + "plan\tk\t-30.1\t0\t0\t-\n", 2},
        {"gain too high", head + "plan\tk\t6.5\t0\t0\t-\n", 2},
        {"fade-in too long", head + "plan\tk\t0\t10.1\t0\t-\n", 2},
        {"fade-out below zero", head + "plan\tk\t0\t0\t-1\t-\n", 2},
        {"two decimals", head + "plan\tk\t0\t1.25\t0\t-\n", 2},
        {"not a number", head + "plan\tk\tloud\t0\t0\t-\n", 2},
        {"no digits before the point", head + "plan\tk\t.5\t0\t0\t-\n", 2},
        {"missing field", head + "plan\tk\t0\t0\t0\n", 2},
        {"empty key", head + "plan\t\t0\t0\t0\t-\n", 2},
        {"relative chime", head + "plan\tk\t0\t0\t0\t-\nplan\tl\t0\t0\t0\tchimes/a.wav\n", 3},
        {"bad escape", head + "plan\tk%2\t0\t0\t0\t-\n", 2},
    };
    for (const Case& c : cases) {
        const PlanSoundParse parsed = parsePlanSounds(c.text);
        EXPECT_EQ(parsed.sounds.has_value(), c.errorLine == 0) << c.what;
        EXPECT_EQ(parsed.errorLine, c.errorLine) << c.what;
    }
    // Index 3 is the row of the limits; a row put in above it shifts this. Both ends are allowed:
    // -30 and 6 become -300 and 60, and 10 becomes 10'000.
    const PlanSoundParse limits = parsePlanSounds(cases[3].text);
    ASSERT_TRUE(limits.sounds);
    EXPECT_EQ(limits.sounds->at("k"), (PlanSound {-300, 10'000, 0, PlanSound::Chime::none, {}}));
    EXPECT_EQ(limits.sounds->at("l"), (PlanSound {60, 0, 10'000, PlanSound::Chime::none, {}}));
}

// Matching and speech are lines of their own beside the `plan` line, which keeps its form
// (and stays away where only they are set); an older file reads as before.
TEST(PlanSoundFile, LoudnessAndSpeechLinesComeBackAndBadOnesRefuseTheFile)
{
    PlanSounds sounds = sampleSounds();
    // The key repeats the first sample's, so the fields set below join a sound that already has a
    // `plan` line.
    const std::string shapedKey = "everyday\x1f" "上课\x1f" "480\x1f\x1f/music/bell.mp3";
    sounds[shapedKey].loudnessMatched = true;
    sounds[shapedKey].speechLanguage = "zh";
    sounds[shapedKey].speechText = u"现在是{时间}，请同学们\t回到教室";
    PlanSound spokenOnly;
    spokenOnly.speechLanguage = "en";
    spokenOnly.speechText = u"Time for class";
    sounds["everyday\x1f" "en\x1f" "500\x1f\x1f/music/x.mp3"] = spokenOnly;
    const std::string text = formatPlanSounds(sounds);
    EXPECT_NE(text.find("\t-12\t1.5\t3\tchord\nloudness\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tzh\t现在是{时间}，请同学们%09回到教室\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("plan\teveryday\x1f" "en"), std::string::npos) << "no `plan` line where only speech is set";
    const PlanSoundParse parsed = parsePlanSounds(text);
    ASSERT_TRUE(parsed.sounds) << "line " << parsed.errorLine;
    EXPECT_EQ(*parsed.sounds, sounds);

    const std::string head = "sonavell-plan-sound 1\n";
    // The first row puts `speech` before `plan`, so a `plan` line that reset its key's sound would
    // lose the text.
    const std::pair<std::string, int> cases[] = {
        {head + "speech\tk\ten\tHello\nplan\tk\t-6\t0\t0\t-\nloudness\tk\n", 0},
        {head + "loudness\tk\textra\n", 2},
        {head + "speech\tk\tfr\tBonjour\n", 2},
        {head + "speech\tk\ten\t\n", 2},
        {head + "speech\tk\ten\n", 2},
        {head + "speech\tk\tzh\t" + std::string(2001, 'a') + "\n", 2},
    };
    for (const auto& [input, errorLine] : cases)
        EXPECT_EQ(parsePlanSounds(input).errorLine, errorLine) << input.substr(0, 60);
    const PlanSound merged = parsePlanSounds(cases[0].first).sounds->at("k");
    EXPECT_EQ(merged.gainTenthsDb, -60);
    EXPECT_TRUE(merged.loudnessMatched);
    EXPECT_EQ(toUtf8(merged.speechText), "Hello") << "the kinds of one key meet in one sound, in any order";
}

// Writes for real and fails only when a file is to take another's place, so the failed save has to
// clean up what it wrote.
struct FailingWriter : FileWriter {
    int writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes) override
    {
        return defaultFileWriter().writeFile(path, bytes);
    }
    int replaceFile(const std::filesystem::path&, const std::filesystem::path&) override { return ENOSPC; }
    int syncFolder(const std::filesystem::path& folder) override { return defaultFileWriter().syncFolder(folder); }
};

TEST(PlanSoundFile, SavedAllOrNothingBesideThePlans)
{
    test::TempHome home;
    const std::filesystem::path folder = home.root() / "plans";
    std::filesystem::create_directories(folder);
    const PlanSoundLoad none = loadPlanSounds(folder);
    EXPECT_FALSE(none.refused) << "no file: every plan sounds by default";
    EXPECT_TRUE(none.sounds.empty());

    const PlanSounds sounds = sampleSounds();
    ASSERT_EQ(savePlanSounds(folder, sounds), 0);
    EXPECT_EQ(loadPlanSounds(folder).sounds, sounds);

    FailingWriter failing;
    // An empty map is saved here, so a file changed by the failed save would not load as `sounds`.
    EXPECT_EQ(savePlanSounds(folder, {}, failing), ENOSPC);
    EXPECT_EQ(loadPlanSounds(folder).sounds, sounds) << "the old file stands";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary left";

    // One refused line costs the whole file: the sounds come back empty, as for a missing file,
    // and `refused` tells the two apart.
    test::writeFile(folder / kPlanSoundFileName, "sonavell-plan-sound 1\nplan\tk\t+7\t0\t0\t-\n");
    const PlanSoundLoad bad = loadPlanSounds(folder);
    EXPECT_TRUE(bad.refused);
    EXPECT_EQ(bad.errorLine, 2);
    EXPECT_TRUE(bad.sounds.empty());
}

} // namespace
} // namespace sonavell
