// How the edit dialogs read numbers and texts, and the corrections of numbers into range.

#include "editing/PlanInput.h"

#include "text/Text.h"

#include <gtest/gtest.h>

#include <climits>

namespace sonavell {
namespace {

TEST(PlanInput, ReadsNumbersLikeAnUnsignedDialogField)
{
    // The value is read as an unsigned 32-bit number whose bits are then taken as signed, so
    // 4294967295 comes out as -1 and 2147483648 as INT32_MIN. Anything larger must be refused, not
    // wrapped: 4294967296 would give 0 either way, but 99999999999 would wrap to 1215752191, so
    // that row tells the two apart. Blanks and tabs are skipped only in front; any other stray
    // character makes the whole text read as 0.
    struct Case {
        const char* what;
        std::u16string text;
        std::int32_t value;
    };
    const Case cases[] = {
        { "empty", u"", 0 },
        { "blanks only", u"   ", 0 },
        { "zero", u"0", 0 },
        { "plain", u"45", 45 },
        { "leading zeros", u"007", 7 },
        { "leading blank", u" 7", 7 },
        { "leading tab", u"\t7", 7 },
        { "trailing blank", u"7 ", 0 },
        { "minus", u"-3", 0 },
        { "plus", u"+3", 0 },
        { "letters after digits", u"12abc", 0 },
        { "full-width digit", u"\uFF17", 0 },
        { "largest positive", u"2147483647", INT32_MAX },
        { "wraps to negative", u"2147483648", INT32_MIN },
        { "largest unsigned", u"4294967295", -1 },
        { "past 32 bits", u"4294967296", 0 },
        { "far past 32 bits", u"99999999999", 0 },
        { "very long", std::u16string(40, u'9'), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(readUnsignedNumber(c.text), c.value) << c.what;
}

TEST(PlanInput, CorrectsNumbersIntoRange)
{
    // One input and what each correction makes of it; `seconds` and `count` are the two results of
    // correctLimitValue, chosen by its flag.
    struct Case {
        std::int32_t read, day, hour, minute, seconds, count;
    };
    // Days stay within 1 to 31, hours within 0 to 23 and minutes within 0 to 59. The -1 and
    // INT32_MIN rows matter because readUnsignedNumber can return negatives for large inputs; they
    // go to the low end.
    const Case cases[] = {
        { 0, 31, 0, 0, 120, 1 },    { 1, 1, 1, 1, 1, 1 },       { 24, 24, 23, 24, 24, 24 },
        { 31, 31, 23, 31, 31, 31 }, { 32, 31, 23, 32, 32, 32 }, { 60, 31, 23, 59, 60, 60 },
        { -1, 1, 0, 0, 120, 1 },    { INT32_MIN, 1, 0, 0, 120, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(correctDayOfMonth(c.read), c.day) << c.read;
        EXPECT_EQ(correctHour(c.read), c.hour) << c.read;
        EXPECT_EQ(correctMinute(c.read), c.minute) << c.read;
        // A limit below 1 is replaced, not clamped alike: 0 becomes 120 without the count flag and
        // 1 with it.
        EXPECT_EQ(correctLimitValue(c.read, false), c.seconds) << c.read;
        EXPECT_EQ(correctLimitValue(c.read, true), c.count) << c.read;
    }
}

TEST(PlanInput, CutsTextWithoutSplittingACharacter)
{
    const std::u16string x60(60, u'x'), x61(61, u'x'), x62(62, u'x');
    // U+1F3B5 is a surrogate pair; cutting after its first half would leave half a character.
    const std::u16string music = u"\U0001F3B5";
    EXPECT_EQ(cutText(u"abc", 62), u"abc");
    EXPECT_EQ(cutText(std::u16string(70, u'x'), 62), x62);
    // The first pair fills units 61 and 62 exactly and stays; the second is dropped whole.
    EXPECT_EQ(cutText(x60 + music + music, 62), x60 + music);
    // Here the pair would straddle the limit of 62, so the result is one unit shorter than
    // allowed.
    EXPECT_EQ(cutText(x61 + music, 62), x61);
    EXPECT_EQ(cutText(x62 + music, 62), x62);
}

TEST(PlanInput, RecognisesMp3Extensions)
{
    struct Case {
        const char16_t* path;
        bool mp3;
    };
    // Case is ignored and only the end of the last path component counts. A file named just ".mp3"
    // is accepted, although std::filesystem would report no extension for it.
    const Case cases[] = {
        { u"/music/bell.mp3", true },  { u"/music/BELL.MP3", true },      { u"bell.Mp3", true },
        { u"/music/.mp3", true },      { u"/music/bell.wav", false },     { u"/music/bell", false },
        { u"/music.mp3/bell", false }, { u"/music/bell.mp3.bak", false }, { u"/music/bell.mp3x", false },
        { u"", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasMp3Extension(c.path), c.mp3) << toUtf8(c.path);
}

} // namespace
} // namespace sonavell
