// Holidays from iCalendar files: the calendar shapes that real programs write, mapped to
// the exact ranges they give, and the inputs that must be refused whole.

#include "TempHome.h"

#include "ical/HolidayImport.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace sonavell;
using namespace sonavell::ical;

namespace {

// The source folder is fixed when the test is compiled, so the fixtures are found from any working
// directory.
const std::filesystem::path kCalendars = std::filesystem::path(SONAVELL_SOURCE_DIR) / "tests/exchange/calendars";

// Sets TZ for one test, as the machine's local zone, and puts it back.
class LocalZone {
public:
    // TZ belongs to the whole process, so two of these must not overlap in different threads. The
    // old value is copied before setenv, which may invalidate the pointer that getenv returned.
    // The C library takes up the new zone at tzset.
    explicit LocalZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LocalZone()
    {
        ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

private:
    // Put back when TZ was not set before; the process then goes on with TZ set to UTC.
    std::string m_old = "UTC";
};

// Shortens expected values written as literals. A name that is already a std::u16string is given
// in plain braces instead, and the disabled state is left at its default.
Holiday h(const char16_t* name, Day first, Day last)
{
    return {name, first, last};
}

// Comparing these lines instead of the structures makes a failure readable. Order, dates and names
// take part in the comparison; the disabled state does not.
std::string texts(const std::vector<Holiday>& holidays)
{
    std::string out;
    for (const Holiday& x : holidays)
        out += toUtf8(formatDay(x.first)) + " ~ " + toUtf8(formatDay(x.last)) + " " + toUtf8(x.name) + "\n";
    return out;
}

// A calendar of the given lines, each ended with CR LF.
std::string calendar(std::initializer_list<const char*> lines)
{
    // An argument may hold several lines already joined by CR LF, as long as its last one has no
    // line end, which is added here. Arguments are C strings, so a zero byte would end one early.
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n";
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Runs from 2026-01-01 to 2027-12-31, and so is independent of the year in which the tests run.
const ImportSpan k2026And2027 = defaultSpan(2026);

} // namespace

TEST(HolidayImportTest, defaultSpanIsThisYearAndTheNext)
{
    const ImportSpan span = defaultSpan(2026);
    EXPECT_EQ(span.first, (Day {2026, 1, 1}));
    EXPECT_EQ(span.last, (Day {2027, 12, 31}));
}

// One fixture read in one local zone. The expected holidays stand in the order in which the import
// returns them, because the order is compared too.
struct FixtureCase {
    const char* file;
    const char* zone;
    ImportSpan span;
    std::vector<Holiday> expected;
};

// Outlook's school calendar: CR LF, a VTIMEZONE named by TZID, a folded Chinese summary,
// a multi-day vacation, a one-day event without DTEND and an evening party that crosses
// midnight in China but not in UTC. Google's public holidays: LF, a yearly holiday with
// an EXDATE, a cancelled event, a UTC event that crosses midnight in China, and a daily
// series that is one range.
TEST(HolidayImportTest, eachFixtureGivesItsExactRanges)
{
    // 44 UTF-16 units, so it fits a record's name of 63 and must come back uncut once its folded
    // line is joined.
    const std::u16string meeting = u"2025-2026学年第二学期期中考试暨全校教职工春季运动会筹备工作会议（全体教师参加）";
    // Only timed events move with the zone: the meeting is on 15 April in UTC and in Shanghai but
    // on 14 April in New York, while all-day ranges stay the same. The party begins before the
    // span and is still imported, as it does not repeat. The New Year of 2027 is missing under
    // both spans because it is the excluded date. Under the later span the July series of 2026
    // disappears, since it does repeat.
    const std::vector<FixtureCase> cases = {
        {"school-term-outlook.ics", "UTC", k2026And2027,
         {h(u"元旦联欢晚会", {2025, 12, 31}, {2025, 12, 31}), h(u"寒假", {2026, 1, 24}, {2026, 2, 22}),
          {meeting, {2026, 4, 15}, {2026, 4, 15}}, h(u"教师节", {2026, 9, 10}, {2026, 9, 10})}},
        {"school-term-outlook.ics", "Asia/Shanghai", k2026And2027,
         {h(u"元旦联欢晚会", {2025, 12, 31}, {2026, 1, 1}), h(u"寒假", {2026, 1, 24}, {2026, 2, 22}),
          {meeting, {2026, 4, 15}, {2026, 4, 15}}, h(u"教师节", {2026, 9, 10}, {2026, 9, 10})}},
        // In New York the party is in the afternoon of 31 December.
        {"school-term-outlook.ics", "America/New_York", k2026And2027,
         {h(u"元旦联欢晚会", {2025, 12, 31}, {2025, 12, 31}), h(u"寒假", {2026, 1, 24}, {2026, 2, 22}),
          {meeting, {2026, 4, 14}, {2026, 4, 14}}, h(u"教师节", {2026, 9, 10}, {2026, 9, 10})}},
        {"public-holidays-google.ics", "UTC", k2026And2027,
         {h(u"元旦", {2026, 1, 1}, {2026, 1, 1}), h(u"暑期教师培训", {2026, 7, 4}, {2026, 7, 8}),
          h(u"国庆升旗仪式彩排", {2026, 9, 30}, {2026, 9, 30}), h(u"国庆节", {2026, 10, 1}, {2026, 10, 7})}},
        {"public-holidays-google.ics", "Asia/Shanghai", k2026And2027,
         {h(u"元旦", {2026, 1, 1}, {2026, 1, 1}), h(u"暑期教师培训", {2026, 7, 4}, {2026, 7, 8}),
          h(u"国庆升旗仪式彩排", {2026, 9, 30}, {2026, 10, 1}), h(u"国庆节", {2026, 10, 1}, {2026, 10, 7})}},
        // Recurring events give only the span's instances; the others stay where they are.
        {"public-holidays-google.ics", "UTC", {{2027, 1, 1}, {2029, 12, 31}},
         {h(u"国庆升旗仪式彩排", {2026, 9, 30}, {2026, 9, 30}), h(u"国庆节", {2026, 10, 1}, {2026, 10, 7}),
          h(u"元旦", {2028, 1, 1}, {2028, 1, 1}), h(u"元旦", {2029, 1, 1}, {2029, 1, 1})}},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.zone);
        // Needs a name: an unnamed temporary would put the old zone back before the import runs.
        // It is destroyed at the end of each round, so the next case starts from the original
        // zone.
        const LocalZone zone(c.zone);
        const CalendarFileText source = readCalendarFile(kCalendars / c.file);
        // A fixture that cannot be read ends the whole test, while the EXPECT checks below let the
        // remaining cases run. The zone is restored either way.
        ASSERT_FALSE(source.error);
        const HolidayImport imported = importHolidays(source.bytes, c.span);
        EXPECT_FALSE(imported.error) << toUtf8(messageOf(imported.error));
        EXPECT_EQ(texts(imported.holidays), texts(c.expected));
    }
}

// One calendar built in memory. The text for the trace says which rule the case is about.
struct ShapeCase {
    const char* what;
    std::string text;
    std::vector<Holiday> expected;
};

// No zone is set here. Floating and all-day events do not depend on it, but the series at 08:00 in
// Shanghai starts at 00:00 UTC, so its expected days need a local zone of UTC or east of it.
TEST(HolidayImportTest, eventShapesGiveTheirRanges)
{
    // Ends are exclusive: 22:00 plus two hours ends at midnight and stays on 1 March, and three
    // days from 1 June end on the 3rd. The weekly series falls on 2, 9 and 16 March; the 9th is
    // cancelled and the 16th becomes the 17th. The sports days repeat as 10 to 11, 11 to 12 and 12
    // to 13 April, which join into 10 to 13, the very range the second event gives. A blank or
    // missing summary gets a fixed substitute name.
    const std::vector<ShapeCase> cases = {
        {"a floating evening event counts in local time as written",
         calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:晚会", "DTSTART:20260301T230000", "DTEND:20260302T003000", "END:VEVENT"}),
         {h(u"晚会", {2026, 3, 1}, {2026, 3, 2})}},
        {"an event that ends at midnight does not touch the next day",
         calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:晚会", "DTSTART:20260301T220000", "DURATION:PT2H", "END:VEVENT"}),
         {h(u"晚会", {2026, 3, 1}, {2026, 3, 1})}},
        {"an all-day DURATION of days, and an RDATE period",
         calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:研学", "DTSTART;VALUE=DATE:20260601", "DURATION:P3D",
                   "RDATE;VALUE=PERIOD:20261101T080000/20261102T120000", "END:VEVENT"}),
         {h(u"研学", {2026, 6, 1}, {2026, 6, 3}), h(u"研学", {2026, 11, 1}, {2026, 11, 2})}},
        {"a cancelled instance of a weekly series, and one moved to another day",
         calendar({"BEGIN:VEVENT", "UID:w", "SUMMARY:例会", "DTSTART;VALUE=DATE:20260302", "RRULE:FREQ=WEEKLY;COUNT=3",
                   "END:VEVENT", "BEGIN:VEVENT", "UID:w", "RECURRENCE-ID;VALUE=DATE:20260309", "STATUS:CANCELLED",
                   "SUMMARY:例会", "DTSTART;VALUE=DATE:20260309", "END:VEVENT", "BEGIN:VEVENT", "UID:w",
                   "RECURRENCE-ID;VALUE=DATE:20260316", "SUMMARY:例会", "DTSTART;VALUE=DATE:20260317", "END:VEVENT"}),
         {h(u"例会", {2026, 3, 2}, {2026, 3, 2}), h(u"例会", {2026, 3, 17}, {2026, 3, 17})}},
        {"a timed weekly series in a named zone, less one EXDATE in that zone",
         calendar({"BEGIN:VEVENT", "UID:m", "SUMMARY:升旗", "DTSTART;TZID=Asia/Shanghai:20260302T080000", "DURATION:PT1H",
                   "RRULE:FREQ=WEEKLY;COUNT=3", "EXDATE;TZID=Asia/Shanghai:20260309T080000", "END:VEVENT"}),
         {h(u"升旗", {2026, 3, 2}, {2026, 3, 2}), h(u"升旗", {2026, 3, 16}, {2026, 3, 16})}},
        // Each byte of it is an ill-formed sequence of its own, as Unicode's practice counts them.
        {"a surrogate encoded on its own is no character",
         calendar({"BEGIN:VEVENT", "UID:s", "SUMMARY:升\xED\xBA\x86旗", "DTSTART;VALUE=DATE:20260105", "END:VEVENT"}),
         {h(u"升\uFFFD\uFFFD\uFFFD旗", {2026, 1, 5}, {2026, 1, 5})}},
        {"overlapping days of one series are one range; the same range twice is taken once",
         calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:运动会", "DTSTART;VALUE=DATE:20260410", "DTEND;VALUE=DATE:20260412",
                   "RRULE:FREQ=DAILY;COUNT=3", "END:VEVENT", "BEGIN:VEVENT", "UID:b", "SUMMARY:运动会",
                   "DTSTART;VALUE=DATE:20260410", "DTEND;VALUE=DATE:20260414", "END:VEVENT"}),
         {h(u"运动会", {2026, 4, 10}, {2026, 4, 13})}},
        {"escaped text, line breaks and blanks in a summary, a blank and a missing summary",
         calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:  春游\\, 秋游\\n(高一)\\n", "DTSTART;VALUE=DATE:20260420",
                   "END:VEVENT", "BEGIN:VEVENT", "UID:b", "SUMMARY:\\n", "DTSTART;VALUE=DATE:20260421", "END:VEVENT",
                   "BEGIN:VEVENT", "UID:c", "DTSTART;VALUE=DATE:20260422", "END:VEVENT"}),
         {h(u"春游, 秋游 (高一)", {2026, 4, 20}, {2026, 4, 20}), h(u"未命名节假日", {2026, 4, 21}, {2026, 4, 21}),
          h(u"未命名节假日", {2026, 4, 22}, {2026, 4, 22})}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const HolidayImport imported = importHolidays(c.text, k2026And2027);
        EXPECT_FALSE(imported.error) << toUtf8(messageOf(imported.error));
        // The import's order is part of the expectation, so each case lists its ranges by date.
        EXPECT_EQ(texts(imported.holidays), texts(c.expected));
    }
}

TEST(HolidayImportTest, aLongSummaryIsCutToTheRecordWithoutSplittingAPair)
{
    // With 62 units before it, an emoji takes units 63 and 64, so a plain cut at 63 would leave
    // half of it. The same 62 followed by abc keep the a, which shows that the limit is 63 and not
    // 62.
    const std::string sixtyTwo(62, 'x');
    // 71 units in all: the cut at 63 leaves 60 letters and three blanks, and removing the blanks
    // leaves 60. Trimming before the cut alone would not do, as the y protects the blanks.
    const std::string blanksAtTheCut = std::string(60, 'x') + std::string(10, ' ') + "y";
    // The 63rd unit would be the first half of an emoji, so the name ends at 62.
    const std::string text = calendar({"BEGIN:VEVENT", "UID:a", ("SUMMARY:" + sixtyTwo + "\xF0\x9F\x8E\x89yz").c_str(),
                                       "DTSTART;VALUE=DATE:20260101", "END:VEVENT", "BEGIN:VEVENT", "UID:b",
                                       ("SUMMARY:" + sixtyTwo + "abc").c_str(), "DTSTART;VALUE=DATE:20260102", "END:VEVENT",
                                       "BEGIN:VEVENT", "UID:c", ("SUMMARY:" + blanksAtTheCut).c_str(),
                                       "DTSTART;VALUE=DATE:20260103", "END:VEVENT"});
    const HolidayImport imported = importHolidays(text, k2026And2027);
    // Has to stop the test, since the checks below index all three. The events lie on consecutive
    // days, so their order in the result is known.
    ASSERT_EQ(imported.holidays.size(), 3u);
    // Blanks that the cut leaves at the end go too: a calendar file could not keep them.
    EXPECT_EQ(imported.holidays[2].name, fromUtf8(std::string(60, 'x')));
    EXPECT_EQ(imported.holidays[0].name, fromUtf8(sixtyTwo));
    EXPECT_EQ(imported.holidays[1].name, fromUtf8(sixtyTwo + "a"));
}

// One input that must be refused, with the kind of problem it has to be reported as.
struct BadCase {
    const char* what;
    std::string text;
    ImportProblem problem;
    // Null where only the kind of problem is checked and not its wording.
    const char16_t* message;
};

TEST(HolidayImportTest, badInputIsRefusedWholeWithAClearMessage)
{
    // A valid event put ahead of a faulty one in several cases: it would be imported on its own,
    // so an empty result shows that one bad event discards the good ones too. It has no final line
    // end because calendar() adds it.
    const std::string good = "BEGIN:VEVENT\r\nUID:ok\r\nSUMMARY:好\r\nDTSTART;VALUE=DATE:20260101\r\nEND:VEVENT";
    // The binary case passes its length, 17 characters of header and three bytes, because a C
    // string would end at the zero byte. A rule by the second gives 86,400 dates a day and passes
    // the limit of 300,000 on the fourth day. Two rules of 200,000 each stay below it alone but
    // reach 400,000 together, so the count runs across events and the message names the second.
    // Dates that can be read are quoted in the usual form, while P3X is quoted as written.
    const std::vector<BadCase> cases = {
        {"plain text", "Holidays: 1 May, 1 October\n", ImportProblem::notICalendar,
         u"这不是 iCalendar 日历文件（.ics），没有导入任何节假日。"},
        {"binary data", std::string("BEGIN:VCALENDAR\r\n\0\x01\x02", 20), ImportProblem::notICalendar, nullptr},
        {"cut off in a download", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + good + "\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMM",
         ImportProblem::incomplete, nullptr},
        {"no events", calendar({"BEGIN:VTODO", "UID:t", "SUMMARY:作业", "END:VTODO"}), ImportProblem::noEvents,
         u"日历文件中没有任何事件，没有导入任何节假日。"},
        {"an event without a date", calendar({good.c_str(), "BEGIN:VEVENT", "UID:n", "SUMMARY:运动会", "END:VEVENT"}),
         ImportProblem::eventWithoutDate, u"事件“运动会”没有开始日期（DTSTART），没有导入任何节假日。"},
        {"a date the records cannot hold",
         calendar({good.c_str(), "BEGIN:VEVENT", "UID:o", "SUMMARY:古历", "DTSTART;VALUE=DATE:15991231", "END:VEVENT"}),
         ImportProblem::dateOutOfRange,
         u"事件“古历”的日期 1599-12-31 无效，或超出了可以保存的范围（1601-01-01 至 9999-12-31），没有导入任何节假日。"},
        {"an end date that is no date",
         calendar({"BEGIN:VEVENT", "UID:o", "SUMMARY:寒假", "DTSTART;VALUE=DATE:20260124", "DTEND;VALUE=DATE:22206023", "END:VEVENT"}),
         ImportProblem::dateOutOfRange, nullptr},
        {"a vacation that ends after the last storable day",
         calendar({"BEGIN:VEVENT", "UID:o", "SUMMARY:长假", "DTSTART;VALUE=DATE:99991201", "DURATION:P400D", "END:VEVENT"}),
         ImportProblem::dateOutOfRange, nullptr},
        {"an end that cannot be read",
         calendar({"BEGIN:VEVENT", "UID:o", "SUMMARY:寒假", "DTSTART;VALUE=DATE:20260124", "DURATION:P3X", "END:VEVENT"}),
         ImportProblem::dateOutOfRange,
         u"事件“寒假”的日期 P3X 无效，或超出了可以保存的范围（1601-01-01 至 9999-12-31），没有导入任何节假日。"},
        {"an unreadable repeat rule",
         calendar({"BEGIN:VEVENT", "UID:r", "SUMMARY:例会", "DTSTART;VALUE=DATE:20260101", "RRULE:FREQ=SOMETIMES", "END:VEVENT"}),
         ImportProblem::badRepeatRule, u"事件“例会”的重复规则无法识别，没有导入任何节假日。"},
        {"a rule that never reaches the span's end",
         calendar({"BEGIN:VEVENT", "UID:r", "SUMMARY:铃", "DTSTART:20260101T000000Z", "RRULE:FREQ=SECONDLY", "END:VEVENT"}),
         ImportProblem::tooManyRepeats, u"重复事件产生的日期太多（超过 30 万个，到事件“铃”为止），没有导入任何节假日。"},
        {"rules that together take too many steps",
         calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:甲", "DTSTART:20260101T000000Z", "RRULE:FREQ=MINUTELY;COUNT=200000",
                   "END:VEVENT", "BEGIN:VEVENT", "UID:b", "SUMMARY:乙", "DTSTART:20260101T000000Z",
                   "RRULE:FREQ=MINUTELY;COUNT=200000", "END:VEVENT"}),
         ImportProblem::tooManyRepeats, u"重复事件产生的日期太多（超过 30 万个，到事件“乙”为止），没有导入任何节假日。"},
        {"only cancelled events",
         calendar({"BEGIN:VEVENT", "UID:c", "SUMMARY:停课", "STATUS:CANCELLED", "DTSTART;VALUE=DATE:20260101", "END:VEVENT"}),
         ImportProblem::nothingToImport,
         u"日历文件中没有可导入的节假日：已取消的事件不导入，重复的事件只导入 2026-01-01 至 2027-12-31 之间的日期。"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const HolidayImport imported = importHolidays(c.text, k2026And2027);
        // Compared as integers so that a failure prints plain numbers; the message text beside
        // them tells what was reported.
        EXPECT_EQ(int(imported.error.problem), int(c.problem)) << toUtf8(messageOf(imported.error));
        // An error never comes with a partial list, so a caller has nothing to add by mistake.
        EXPECT_TRUE(imported.holidays.empty());
        if (c.message) {
            EXPECT_EQ(toUtf8(messageOf(imported.error)), toUtf8(c.message));
        }
    }
}

TEST(HolidayImportTest, aLocalDayBeforeTheFirstStorableDayIsRefused)
{
    // 1601-01-01 01:00 UTC is still 31 December 1600 in New York.
    const LocalZone zone("America/New_York");
    // The date as written, 1 January 1601 in UTC, could be stored. The refusal shows that the
    // range is checked on the local day, after the conversion.
    const HolidayImport imported = importHolidays(
        calendar({"BEGIN:VEVENT", "UID:o", "SUMMARY:古历", "DTSTART:16010101T010000Z", "END:VEVENT"}), k2026And2027);
    EXPECT_EQ(int(imported.error.problem), int(ImportProblem::dateOutOfRange));
    // The detail, which the user's message quotes, is the local day and not the UTC date in the
    // file.
    EXPECT_EQ(imported.error.detail, u"1600-12-31");
}

TEST(HolidayImportTest, unreadableAndOversizeFilesAreRefusedUnparsed)
{
    test::TempHome home;
    // A missing file comes back as an error in the result, not as an exception. Its message gives
    // the path and then the system's reason after an empty line.
    const CalendarFileText missing = readCalendarFile(home.root() / "none.ics");
    EXPECT_EQ(int(missing.error.problem), int(ImportProblem::unreadable));
    EXPECT_EQ(toUtf8(messageOf(missing.error)),
              "无法读取日历文件：\n" + (home.root() / "none.ics").string() + "\n\n文件不存在");

    const std::filesystem::path big = home.root() / "big.ics";
    // The calendar itself is valid, so its size is the only ground for refusing it.
    std::string text = calendar({"BEGIN:VEVENT", "UID:a", "SUMMARY:好", "DTSTART;VALUE=DATE:20260101", "END:VEVENT"});
    // Fills up with line feeds to exactly one byte over the limit; the count stays positive
    // because the calendar is far shorter than the limit.
    text += std::string(kMaxCalendarFileBytes + 1 - text.size(), '\n');
    test::writeFile(big, text);
    const CalendarFileText tooLarge = readCalendarFile(big);
    EXPECT_EQ(int(tooLarge.error.problem), int(ImportProblem::tooLarge));
    // Nothing of an oversize file is handed on, so a part of it cannot be imported by accident.
    EXPECT_TRUE(tooLarge.bytes.empty());

    text.pop_back(); // exactly at the limit
    test::writeFile(big, text);
    // The limit is inclusive: a file of exactly kMaxCalendarFileBytes is still read.
    EXPECT_FALSE(readCalendarFile(big).error);
}
