/*
 * Tests the calendar arithmetic that works on SystemTime values: adding and subtracting seconds,
 * comparing, validity, differences, month lengths, date ranges and text forms. The last test
 * covers the UTF-8 conversion and case comparison helpers. Values come from `at`, and larger sets
 * of cases stand in tables that one loop runs through.
 */
#include "calendar/Calendar.h"
#include "text/Text.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;

// Converts to UTF-8 so results can be compared with plain literals and show up readable in failure
// messages.
std::string text(const std::u16string& s) { return toUtf8(s); }

TEST(Calendar, AddSecondsAcrossMonthAndYearEnds)
{
    // Days of the week count from Sunday as 0, so the Monday of the epoch is 1.
    struct Case { SystemTime from; std::uint32_t seconds; SystemTime expected; int dayOfWeek; };
    // Covers the leap year rules: 2024 and 2000 have a 29 February, while 2023 and 1900 go
    // straight to 1 March.
    const Case cases[] = {
        {at(2024, 2, 28, 8, 0), 86400, at(2024, 2, 29, 8, 0), 4},           // a Thursday
        {at(2023, 2, 28, 8, 0), 86400, at(2023, 3, 1, 8, 0), 3},
        {at(2023, 12, 31, 23, 0), 86400, at(2024, 1, 1, 23, 0), 1},
        {at(2023, 12, 31, 23, 59, 30, 500), 60, at(2024, 1, 1, 0, 0, 30, 0), 1}, // milliseconds dropped
        {at(1601, 1, 1), 0, at(1601, 1, 1), 1},                              // the epoch was a Monday
        {at(2000, 2, 28, 12), 86400, at(2000, 2, 29, 12), 2},
        {at(1900, 2, 28, 12), 86400, at(1900, 3, 1, 12), 4},
    };
    for (const Case& c : cases) {
        const SystemTime result = addSeconds(c.from, c.seconds);
        EXPECT_EQ(compareTimes(result, c.expected), 0) << text(formatTimestamp(c.from));
        EXPECT_EQ(result.milliseconds, 0);
        EXPECT_EQ(result.dayOfWeek, c.dayOfWeek) << text(formatTimestamp(result));
        // Subtracting must lead back to the start, less its milliseconds. Adding 0 seconds drops
        // them from the expected side as well: 23:59:30.500 is compared as 23:59:30.000.
        EXPECT_EQ(compareTimes(subtractSeconds(result, c.seconds), addSeconds(c.from, 0)), 0);
    }
}

TEST(Calendar, TicksRoundTripEveryDayOfFourHundredYears)
{
    SystemTime day = at(1999, 1, 1, 13, 14, 15, 0);
    std::uint16_t expectedDayOfWeek = 5; // 1999-01-01 was a Friday
    // 400 * 365 + 97 leap days = 146097, one full cycle of the Gregorian calendar.
    for (int i = 0; i < 146097; ++i) {
        const SystemTime next = addSeconds(day, kSecondsPerDay);
        ASSERT_TRUE(isValidCalendarValue(next));
        ASSERT_EQ(next.hour, 13);
        expectedDayOfWeek = std::uint16_t((expectedDayOfWeek + 1) % 7);
        ASSERT_EQ(next.dayOfWeek, expectedDayOfWeek);
        const bool sameMonth = next.month == day.month;
        // Each step must reach the next day or the first of a month. A month ended too early would
        // pass here, but would shift the final date checked after the loop.
        ASSERT_EQ(next.day, sameMonth ? day.day + 1 : 1);
        day = next;
    }
    EXPECT_EQ(text(formatDate(day)), "2399-01-01");
}

TEST(Calendar, CompareIgnoresDayOfWeekAndTreatsInvalidValuesAsEarliest)
{
    SystemTime a = at(2024, 3, 4, 8, 0);
    SystemTime b = a;
    b.dayOfWeek = 6;
    EXPECT_EQ(compareTimes(a, b), 0);
    EXPECT_EQ(compareTimes(a, at(2024, 3, 4, 8, 0, 0, 1)), -1);
    EXPECT_EQ(compareTimes(at(2024, 3, 4, 8, 1), a), 1);

    SystemTime invalid = at(2023, 4, 30);
    invalid.day = 31;
    EXPECT_FALSE(isValidCalendarValue(invalid));
    // An invalid value ranks level with 1601-01-01, the earliest valid one, so it comes before any
    // later time.
    EXPECT_EQ(compareTimes(invalid, at(1601, 1, 1)), 0);
    EXPECT_EQ(compareTimes(invalid, a), -1);
}

TEST(Calendar, ValidCalendarValues)
{
    // The rows sit on both sides of each limit: years 1601 to 30827, hour 23, minute and second
    // 59, millisecond 999. A leap second, 23:59:60, is not valid.
    struct Case { int y, mo, d, h, mi, s, ms; bool valid; };
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, 0, true},   {2023, 2, 29, 0, 0, 0, 0, false},
        {2023, 13, 1, 0, 0, 0, 0, false},  {2023, 0, 1, 0, 0, 0, 0, false},
        {2023, 4, 31, 0, 0, 0, 0, false},  {2023, 1, 0, 0, 0, 0, 0, false},
        {2023, 1, 1, 24, 0, 0, 0, false},  {2023, 1, 1, 23, 60, 0, 0, false},
        {2023, 1, 1, 23, 59, 60, 0, false}, {2023, 1, 1, 23, 59, 59, 1000, false},
        {1600, 12, 31, 0, 0, 0, 0, false}, {1601, 1, 1, 0, 0, 0, 0, true},
        {30827, 12, 31, 23, 59, 59, 999, true}, {30828, 1, 1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The fields are set one by one, so impossible numbers reach the check unchanged.
        SystemTime t;
        t.year = std::uint16_t(c.y); t.month = std::uint16_t(c.mo); t.day = std::uint16_t(c.d);
        t.hour = std::uint16_t(c.h); t.minute = std::uint16_t(c.mi); t.second = std::uint16_t(c.s);
        t.milliseconds = std::uint16_t(c.ms);
        EXPECT_EQ(isValidCalendarValue(t), c.valid) << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST(Calendar, SecondsBetweenTruncatesTowardZero)
{
    const SystemTime a = at(2024, 3, 4, 8, 0, 0, 0);
    const SystemTime b = at(2024, 3, 4, 8, 0, 1, 900);
    // The times are 1.9 s apart. Both directions lose the fraction, giving 1 and -1; rounding down
    // would make the second -2.
    EXPECT_EQ(secondsBetween(b, a), 1);
    EXPECT_EQ(secondsBetween(a, b), -1);
    EXPECT_EQ(secondsBetween(a, a), 0);
    EXPECT_EQ(secondsBetween(at(2024, 3, 5, 8), a), 86400);
}

TEST(Calendar, MonthHelpers)
{
    // 1900 is divisible by 100 but not by 400, so it is no leap year; 2000 is.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    EXPECT_EQ(daysInMonth(2023, 4), 30);
    EXPECT_EQ(daysInMonth(2023, 12), 31);
    // A month outside 1 to 12 gives -1 rather than a length.
    EXPECT_EQ(daysInMonth(2023, 13), -1);
    EXPECT_EQ(daysInMonth(2023, 0), -1);

    std::uint16_t year = 2023, month = 12;
    // Changes both arguments in place; December carries into the next year.
    nextMonth(year, month);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 1);
    nextMonth(year, month);
    EXPECT_EQ(year, 2024);
    EXPECT_EQ(month, 2);
}

TEST(Calendar, TextForms)
{
    // 3,723,004 ms is 1 h (3,600,000), 2 min (120,000), 3 s (3,000) and 4 ms.
    EXPECT_EQ(text(formatDuration(3'723'004, true)), "01:02:03.004");
    // Hours do not wrap into days: 360,000,000 / 3,600,000 = 100.
    EXPECT_EQ(text(formatDuration(360'000'000, false)), "100:00:00");
    // A negative duration is shown as zero.
    EXPECT_EQ(text(formatDuration(-5, false)), "00:00:00");
    EXPECT_EQ(text(formatDuration(-5, true)), "00:00:00.000");
    // Milliseconds are cut off, not rounded up to a full minute.
    EXPECT_EQ(text(formatDuration(59'999, false)), "00:00:59");

    const SystemTime t = at(2014, 3, 8, 9, 5, 7);
    EXPECT_EQ(text(formatDate(t)), "2014-03-08");
    EXPECT_EQ(text(formatDateTime(t)), "2014-03-08 09:05");
    EXPECT_EQ(text(formatTimestamp(t)), "2014-03-08 09:05:07");
    EXPECT_EQ(text(formatDateRange({at(2014, 1, 5), at(2014, 2, 10)})), "2014/01/05 ~ 2014/02/10");
}

TEST(Calendar, WeekdayText)
{
    // The flags start with Sunday, but it is written as 7 and comes last, so {1, 1, 0, 1, 0, 0, 0}
    // reads "1,3,7".
    struct Case { WeekdayFlags flags; const char* expected; };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0}, "7"},
        {{1, 1, 0, 1, 0, 0, 0}, "1,3,7"},
        {{1, 1, 1, 1, 1, 1, 1}, "1,2,3,4,5,6,7"},
        {{0, 0, 0, 0, 0, 0, 0}, ""},
        {{0, 0, 0, 0, 0, 0, 1}, "6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(formatWeekdays(c.flags)), c.expected);
}

TEST(Calendar, DateInRangeByDateOnly)
{
    // Both ends carry 15:42, yet the whole day from 00:00 to 23:59 is inside, because only the
    // dates are compared.
    const DateRange today {at(2024, 3, 4, 15, 42), at(2024, 3, 4, 15, 42)};
    EXPECT_TRUE(isDateInRange(today, at(2024, 3, 4, 0, 0)));
    EXPECT_TRUE(isDateInRange(today, at(2024, 3, 4, 23, 59)));
    EXPECT_FALSE(isDateInRange(today, at(2024, 3, 5, 0, 0)));
    EXPECT_FALSE(isDateInRange(today, at(2024, 3, 3, 23, 59)));
    // A range whose end lies before its start holds no day, not even one between the two.
    const DateRange reversed {at(2024, 3, 8), at(2024, 3, 4)};
    EXPECT_FALSE(isDateInRange(reversed, at(2024, 3, 6)));
}

TEST(Text, Utf8RoundTrip)
{
    // The last sample has a character outside the 16-bit range, which takes two UTF-16 units and
    // four UTF-8 bytes.
    const std::u16string samples[] = {u"", u"bell", u"名称：早操 ◆ 成功完成", u"\U0001F514 bell"};
    for (const auto& s : samples)
        EXPECT_EQ(fromUtf8(toUtf8(s)), s);
    // The byte 0xFF can never occur in UTF-8; it becomes the replacement character instead of
    // failing.
    EXPECT_EQ(fromUtf8("\xff"), u"\uFFFD");
    EXPECT_TRUE(equalsIgnoringAsciiCase(u".MP3", u".mp3"));
    EXPECT_FALSE(equalsIgnoringAsciiCase(u".mp3", u".mp4"));
}

} // namespace
} // namespace sonavell
