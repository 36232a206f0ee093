// Spoken announcements and loudness matching ahead of the minute: the text filled for the
// minute it rings, the clip rendered once and found by the player and the pre-flight check,
// a failed render told once, and loudness analysed once per file while the file stays as it is.

#include "schedule/SoundPreparer.h"

#include "calendar/Calendar.h"
#include "schedule/SchoolCalendar.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::at;
using ::testing::ElementsAre;

TEST(SpeechText, FieldsAreFilledForTheMinuteInTheTextsLanguage)
{
    struct Case {
        const char16_t* text;
        const char* language;
        SystemTime minute;
        const char16_t* spoken;
    };
    // The time in words depends on the language and on full hours: 8:05 gives 8点05分 and 14:00
    // gives 14点整, while English has 9:30 and 7 o'clock. The plan's name goes in untranslated. A
    // field that is not known, or one whose brace is not closed, stays as written.
    const Case cases[] = {
        {u"现在是{时间}，{日期}{星期}，{计划名称}", "zh", at(2027, 1, 4, 8, 5), u"现在是8点05分，1月4日星期一，第二节课"},
        {u"{时间}到了", "zh", at(2027, 1, 3, 14, 0), u"14点整到了"},
        {u"It is {时间} on {星期}, {日期}. {计划名称}", "en", at(2027, 1, 2, 9, 30),
         u"It is 9:30 on Saturday, January 2. 第二节课"},
        {u"{时间}", "en", at(2027, 12, 31, 7, 0), u"7 o'clock"},
        {u"{未知} {时间", "zh", at(2027, 1, 4, 8, 5), u"{未知} {时间"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(filledSpeechText(c.text, c.language, u"第二节课", c.minute)), toUtf8(c.spoken)) << toUtf8(c.text);
    EXPECT_EQ(speechVoice("zh"), "cmn-latn-pinyin");
    EXPECT_EQ(speechVoice("en"), "en-us");
    // Equal words and voice must give an equal name, so that a clip rendered earlier can be found
    // again; a change of either gives another name, so that an old clip is not taken for new
    // words.
    EXPECT_EQ(speechClipName(u"上课", "cmn-latn-pinyin"), speechClipName(u"上课", "cmn-latn-pinyin"));
    EXPECT_NE(speechClipName(u"上课", "cmn-latn-pinyin"), speechClipName(u"上课", "en-us"));
    EXPECT_NE(speechClipName(u"上课", "en-us"), speechClipName(u"下课", "en-us"));
}

TEST(Loudness, TheMatchedGainIsTheFilesPlusThePlansWithinTheHeadroomAndTheLimits)
{
    struct Case {
        int planTenths;
        double fileDb;
        double peak;
        int expected;
    };
    // The sum is in tenths of a dB: -30 and -73.4 make -103. Headroom follows from the peak as
    // 20*log10(1/peak), so 0.25 leaves about 12 dB and a lift of 8 dB fits, while 0.5 leaves about
    // 6 dB and cuts it to 60. The last row would be -500 and stops at the lower limit of -300.
    const Case cases[] = {
        {0, -7.34, 1.0, -73},   // a loud file is lowered
        {-30, -7.34, 1.0, -103}, // the plan's own gain on top
        {0, 8.0, 0.25, 80},     // a quiet file is lifted within its headroom (12 dB)
        {0, 8.0, 0.5, 60},      // ... but never past full scale
        {0, 20.0, 0.01, 120},   // at most +12 dB
        {-300, -20.0, 1.0, -300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchedGainTenths(c.planTenths, c.fileDb, c.peak), c.expected) << c.fileDb << " dB, peak " << c.peak;
}

TEST(Loudness, TheCacheKeepsAnAnalysisWhileTheFileStaysAndAcrossALoad)
{
    test::TempHome home;
    const fs::path folder = home.root() / "cache";
    const fs::path song = home.root() / "song.mp3";
    // A tab within the name must come through saving and loading, however the cache file parts its
    // fields.
    const fs::path other = home.root() / "other\tname.mp3";
    test::writeFile(song, "mp3");
    test::writeFile(other, "mp3");
    LoudnessCache cache(folder);
    cache.store(fromPath(song), LoudnessMeasure {true, -6.5, 0.9, {}});
    cache.store(fromPath(other), LoudnessMeasure {true, 3.25, 0.125, {}});
    // This file is not on disk, so even a valid measure stored for it must not be found after the
    // load.
    cache.store(fromPath(home.root() / "gone.mp3"), LoudnessMeasure {true, 1, 1, {}});
    ASSERT_EQ(cache.save(), 0);

    LoudnessCache loaded(folder);
    loaded.load();
    ASSERT_TRUE(loaded.find(fromPath(other)));
    EXPECT_DOUBLE_EQ(loaded.find(fromPath(other))->gainDb, 3.25);
    EXPECT_DOUBLE_EQ(loaded.find(fromPath(other))->peak, 0.125);
    ASSERT_TRUE(loaded.find(fromPath(song)));
    EXPECT_FALSE(loaded.find(fromPath(home.root() / "gone.mp3")));

    // The size goes from 3 to 12 bytes, which shows the change even if both writes fall in the
    // same step of the file time.
    test::writeFile(song, "a longer mp3"); // another size: analysed again
    EXPECT_FALSE(loaded.find(fromPath(song)));

    // The entry for other was found a moment ago, so missing it now shows that the overwritten
    // cache was refused without an error reaching the caller.
    test::writeFile(folder / LoudnessCache::kFileName, "not a cache\n");
    LoudnessCache broken(folder);
    broken.load();
    EXPECT_FALSE(broken.find(fromPath(other))) << "a cache that does not parse only costs analyses";
}

// Notes each request as "voice: text" before looking at fail, so failed attempts are counted too.
// Success leaves a small file at wavFile, because the tests look for the clip on disk.
class FakeRenderer final : public SpeechRenderer {
public:
    SpeechRender render(const std::u16string& text, const std::string& voice, const fs::path& wavFile) override
    {
        rendered.push_back(voice + ": " + toUtf8(text));
        if (fail)
            return SpeechRender {false, u"voice missing"};
        test::writeFile(wavFile, "RIFF");
        return SpeechRender {true, {}};
    }
    bool fail = false;
    std::vector<std::string> rendered;
};

// Gives the same -5 dB and peak 0.5 for every file, so expected gains can be worked out by hand.
// Just the file name is noted, as the temporary folder differs between runs.
class FakeMeter final : public LoudnessMeter {
public:
    LoudnessMeasure measure(const std::u16string& file) override
    {
        measured.push_back(fs::path(toUtf8(file)).filename().string());
        return LoudnessMeasure {true, -5.0, 0.5, {}};
    }
    std::vector<std::string> measured;
};

// Finishes the work and then calls done before run returns, so a test can check the results right
// after a tick without waiting.
class InlineRunner final : public BackgroundRunner {
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
};

// The prefix tells which of the two decoders was asked. For a clip the extension is enough, since
// its name is derived from the words and the voice.
class RecordingProbe final : public PlaybackProbe {
public:
    AudioResult decodeSilently(const std::u16string& file) override
    {
        decoded.push_back("file " + fs::path(toUtf8(file)).filename().string());
        return AudioResult::success();
    }
    AudioResult decodeSpokenClip(const std::u16string& file) override
    {
        decoded.push_back("clip " + fs::path(toUtf8(file)).extension().string());
        return AudioResult::success();
    }
    OutputCheck checkOutput(const std::u16string&) override { return {}; }
    std::vector<std::string> decoded;
};

// Members are built in the order they stand here, and preparer takes the ones above it, so it has
// to stay below them.
struct SoundPreparerTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2027, 1, 4, 7, 50, 30)};
    PlanStore plans {home.root() / "plans", clock};
    NoticeLog notices {home.root() / "settings" / "noticeLog.txt", clock};
    InlineRunner runner;
    std::shared_ptr<FakeRenderer> renderer = std::make_shared<FakeRenderer>();
    std::shared_ptr<FakeMeter> meter = std::make_shared<FakeMeter>();
    std::shared_ptr<LoudnessCache> loudness = std::make_shared<LoudnessCache>(home.root() / "cache");
    SoundPreparer preparer {plans, notices, runner, home.root() / "cache", renderer, meter, loudness};
    PlanSounds sounds;
    std::vector<std::string> heard;
    fs::path music = home.root() / "music";
    EverydayPlan bell = test::dailyPlan("bell", 8, 0);

    SoundPreparerTest()
    {
        fs::create_directories(music);
        test::writeFile(music / "bell.mp3", "mp3");
        setText(bell.name, u"第二节课");
        setText(bell.content.contentPath, fromPath(music / "bell.mp3"));
        // bell is complete before it goes into the store: soundOfBell makes its key from this
        // member, which has to match the stored plan.
        test::fill(plans, std::vector<EverydayPlan> {bell});
        // The settings are passed by address, so what a test writes through soundOfBell afterwards
        // is seen by the next tick.
        preparer.setPlanSounds(&sounds);
        notices.addListener([this](const Notice& n) {
            heard.push_back(toUtf8(std::u16string(noticeCategoryText(n.category)) + u" " + NoticeLog::messageText(n)));
        });
    }

    // The entry is made with default values on first use.
    PlanSound& soundOfBell() { return sounds[planKey(PlanKind::everyday, bell)]; }

    // Sets the clock before the tick, so that the time passed in and the time read from the clock
    // agree.
    void tickAt(int hour, int minute, int second)
    {
        clock.set(at(2027, 1, 4, hour, minute, second));
        preparer.tick(clock.localTime());
    }
};

TEST_F(SoundPreparerTest, TheSpeechIsRenderedOnceAheadAndFoundForItsMinuteOnly)
{
    soundOfBell().speechLanguage = "zh";
    soundOfBell().speechText = u"现在是{时间}，{计划名称}";

    tickAt(7, 47, 30); // 13 minutes ahead: beyond the look-ahead
    EXPECT_TRUE(renderer->rendered.empty());
    tickAt(7, 48, 10); // not before the round's second
    EXPECT_TRUE(renderer->rendered.empty());
    // First tick that is both within 12 minutes of 08:00 and at the round's second. The words name
    // the minute the plan rings, 8点整, not the time of rendering.
    tickAt(7, 48, 30);
    EXPECT_THAT(renderer->rendered, ElementsAre("cmn-latn-pinyin: 现在是8点整，第二节课"));
    tickAt(7, 49, 30);
    EXPECT_EQ(renderer->rendered.size(), 1u) << "a clip that exists is not rendered again";

    const std::u16string clip = preparer.clipFor(soundOfBell(), u"第二节课", at(2027, 1, 4, 8, 0));
    ASSERT_FALSE(clip.empty());
    EXPECT_TRUE(fs::is_regular_file(toPath(clip)));
    EXPECT_EQ(toPath(clip).parent_path(), preparer.clipFolder());
    // The text holds no date, so it is the minute that matters: 08:01 reads 8点01分, and no clip was
    // rendered for those words.
    EXPECT_TRUE(preparer.clipFor(soundOfBell(), u"第二节课", at(2027, 1, 5, 8, 1)).empty()) << "another minute's words";
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(meter->measured.empty()) << "not loudness-matched";
}

TEST_F(SoundPreparerTest, AFailedRenderIsToldOnceAndThePlansFileStaysWhatPlays)
{
    soundOfBell().speechLanguage = "en";
    soundOfBell().speechText = u"Time for class";
    renderer->fail = true;
    tickAt(7, 50, 30);
    tickAt(7, 51, 30);
    EXPECT_EQ(renderer->rendered.size(), 2u) << "tried again each minute";
    EXPECT_THAT(heard, ElementsAre("预检警告 名称：第二节课 ◆ 2027-01-04 08:00 ◆ " + (music / "bell.mp3").string()
                                   + " ◆ 语音无法合成，将播放计划的文件：voice missing"));
    EXPECT_TRUE(preparer.clipFor(soundOfBell(), u"第二节课", at(2027, 1, 4, 8, 0)).empty());
    // is_empty throws for a folder that does not exist, so this also needs the clip folder to have
    // been made.
    EXPECT_TRUE(fs::is_empty(preparer.clipFolder())) << "no half-written clip stays";
}

TEST_F(SoundPreparerTest, AMatchedPlansFilesAreAnalysedOnceAndPlayAtTheMatchedGain)
{
    soundOfBell().loudnessMatched = true;
    soundOfBell().gainTenthsDb = -20;
    const std::u16string file = fromPath(music / "bell.mp3");
    EXPECT_EQ(preparer.gainTenthsFor(soundOfBell(), file), -20) << "not analysed yet: the plan's own gain";
    tickAt(7, 50, 30);
    tickAt(7, 51, 30);
    EXPECT_THAT(meter->measured, ElementsAre("bell.mp3"));
    // The plan's -20 and the metered -5.0 dB make -70; the headroom plays no part when a file is
    // lowered.
    EXPECT_EQ(preparer.gainTenthsFor(soundOfBell(), file), -70);
    EXPECT_TRUE(fs::is_regular_file(home.root() / "cache" / LoudnessCache::kFileName)) << "kept for the next run";

    // A copy, so the stored setting stays on. The analysis exists by now, yet a plan without
    // matching keeps its own gain.
    PlanSound unmatched = soundOfBell();
    unmatched.loudnessMatched = false;
    EXPECT_EQ(preparer.gainTenthsFor(unmatched, file), -20);
}

TEST_F(SoundPreparerTest, ThePreflightCheckDecodesTheClipInsteadOfThePlansFile)
{
    soundOfBell().speechLanguage = "zh";
    soundOfBell().speechText = u"上课";
    Options options(home.root() / "settings");
    RecordingProbe probe;
    PreflightMonitor monitor(plans, options, notices, probe, runner);
    // The clip is looked up when a check runs, so one rendered between two checks is picked up by
    // the second.
    monitor.setSpokenClips([this](const Occurrence& o) { return preparer.clipForOccurrence(o); });
    // Ten minutes ahead of the bell, and the preparer has not ticked yet; the second check follows
    // its tick, one minute ahead.
    monitor.tick(at(2027, 1, 4, 7, 50, 0));
    EXPECT_THAT(probe.decoded, ElementsAre("file bell.mp3")) << "no clip yet: the file is what would play";
    tickAt(7, 50, 30);
    monitor.tick(at(2027, 1, 4, 7, 59, 0));
    EXPECT_THAT(probe.decoded, ElementsAre("file bell.mp3", "clip .wav"));
}

} // namespace
} // namespace sonavell
