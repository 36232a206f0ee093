// The holiday list and other events written as iCalendar files: the text calendar programs
// read, the round trip back through the import, and a write that fails halfway.

#include "FakeClock.h"
#include "TempHome.h"

#include "ical/CalendarWriter.h"
#include "ical/HolidayImport.h"
#include "ical/HolidayRecords.h"
#include "plans/PlanStore.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace sonavell;
using namespace sonavell::ical;
using test::at;

namespace {

// Builds a list record from whole days, both ends included. The record starts zeroed, so whatever
// is not set here is the same in every record that is compared.
HolidayRange range(std::u16string name, SystemTime first, SystemTime last, int disabled = 0)
{
    HolidayRange r {};
    setText(r.name, name);
    r.disabled = disabled;
    r.dateRange = {first, last};
    return r;
}

// Writes the file as the real writer does, but fails the rename.
class FailingRename final : public PosixFileWriter {
public:
    // Reports the error as its return value and touches neither path, so the new text has been
    // written but never takes the old file's place.
    int replaceFile(const std::filesystem::path&, const std::filesystem::path&) override { return EIO; }
};

} // namespace

namespace sonavell::ical {
// GoogleTest finds PrintTo by the argument's namespace, so it has to stand in sonavell::ical,
// outside the unnamed namespace above.
void PrintTo(const Holiday& h, std::ostream* out)
{
    *out << toUtf8(formatDay(h.first)) << " ~ " << toUtf8(formatDay(h.last)) << " " << toUtf8(h.name)
         << (h.disabled ? " (disabled)" : "");
}
} // namespace sonavell::ical

TEST(CalendarWriterTest, writesAllDayAndTimedEventsAsCalendarProgramsReadThem)
{
    // allDay is left at its default, which the expected VALUE=DATE lines show to be true. An
    // all-day DTEND is exclusive in iCalendar, so the last day, 22 February, is written as
    // 20260223. The timed bell below keeps its end of 06:32 unchanged, and its times carry no Z,
    // so they are floating local times.
    CalendarEvent vacation;
    vacation.summary = u"寒假, 含春节; 返校\\报到";
    vacation.start = at(2026, 1, 24);
    vacation.end = at(2026, 2, 22);
    vacation.uid = "winter@school";
    CalendarEvent bell;
    bell.summary = u"起床铃";
    bell.description = u"每天定时播放\n文件：bell.mp3";
    bell.allDay = false;
    bell.start = at(2026, 3, 2, 6, 30);
    bell.end = at(2026, 3, 2, 6, 32);
    bell.uid = "bell@school";
    const std::string text = calendarText({u"排除节假日", at(2026, 1, 5, 8, 0)}, {vacation, bell});

    // The description's line break must come out as a backslash and an n; a raw one would end the
    // property early. Each expected line is shorter than the 75 octets at which iCalendar folds,
    // so it can be searched for whole.
    for (const char* line : {"BEGIN:VCALENDAR\r\n", "VERSION:2.0\r\n", "X-WR-CALNAME:排除节假日\r\n", "UID:winter@school\r\n",
                             "DTSTAMP:20260105T080000Z\r\n", "DTSTART;VALUE=DATE:20260124\r\n",
                             "DTEND;VALUE=DATE:20260223\r\n", "SUMMARY:寒假\\, 含春节\\; 返校\\\\报到\r\n",
                             "DTSTART:20260302T063000\r\n", "DTEND:20260302T063200\r\n",
                             "DESCRIPTION:每天定时播放\\n文件：bell.mp3\r\n", "END:VCALENDAR\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "every line ends with CR LF";
    // The check above looks at the first line break only; equal counts extend it to the rest of
    // the text.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

TEST(CalendarWriterTest, exportThenImportGivesBackTheSameList)
{
    // 47 characters and 20 full stops make 67, so the cut to 63 below really shortens it. At three
    // bytes each in UTF-8 the name takes 189 bytes, far more than one unfolded iCalendar line
    // should hold.
    const std::u16string longest = u"第一学期期末考试后至第二学期开学前的寒假（含春节、元宵节，全体学生离校，教职工轮流值班）安排表" + std::u16string(20, u'。');
    // Deliberately out of date order. The leap day lies outside the span of 2026 and 2027 given to
    // the import, yet must return, since the span limits repeating events only. The range that
    // ends on 9999-12-31 would have an exclusive end in the year 10000, which four digits cannot
    // write.
    const std::vector<HolidayRange> list = {
        range(u"元旦", at(2026, 1, 1), at(2026, 1, 1)),
        range(longest.substr(0, 63), at(2026, 1, 24), at(2026, 2, 22)),
        range(u"闰日 \U0001F389", at(2028, 2, 29), at(2028, 2, 29), 1),
        range(u" 国庆节 ", at(2026, 10, 1), at(2026, 10, 7)),
        range(u"最早", at(1601, 1, 1), at(1601, 1, 3)),
        range(u"最晚", at(9999, 12, 30), at(9999, 12, 31)),
        // The same range twice, in force and not: both come back, each in its state.
        range(u"运动会", at(2026, 4, 20), at(2026, 4, 21), 1),
        range(u"运动会", at(2026, 4, 20), at(2026, 4, 21)),
    };
    const std::string text = calendarText({u"排除节假日", at(2026, 1, 5, 8, 0)}, calendarEventsOf(list));
    const HolidayImport back = importHolidays(text, defaultSpan(2026));
    ASSERT_FALSE(back.error) << toUtf8(messageOf(back.error));
    // Every range counts as held, even the one whose name has blanks at its ends, although the
    // import returns that name without them.
    EXPECT_EQ(heldInList(list, back.holidays), std::vector<bool>(list.size(), true));

    // The import gives the ranges in date order, and names without blanks at their ends,
    // which calendar files do not keep.
    std::vector<Holiday> expected;
    for (const HolidayRange& r : list) {
        expected.push_back(holidayOf(r));
        expected.back().name = withoutEdgeBlanks(expected.back().name);
    }
    // Stable, so that entries the order ranks as equal keep the list's sequence; the next
    // comparison goes element by element.
    std::stable_sort(expected.begin(), expected.end(), inDateOrder);
    EXPECT_EQ(back.holidays, expected);

    // Added to another machine's empty list, they are the same records, disabled ones too.
    test::TempHome home;
    test::FakeClock clock(at(2026, 1, 5, 8, 0));
    PlanStore other(home.root() / "plans", clock);
    appendHolidays(other, back.holidays);
    std::vector<HolidayRange> records;
    for (const Holiday& h : expected)
        records.push_back(recordOf(h));
    EXPECT_EQ(other.holiday(), records);
}

TEST(CalendarWriterTest, aDisabledRangeIsACancelledEventThatOnlyOurImportTakesBackDisabled)
{
    const std::string text = calendarText({u"排除节假日", at(2026, 1, 5, 8, 0)},
                                          calendarEventsOf({range(u"校庆", at(2026, 5, 4), at(2026, 5, 4), 1),
                                                            range(u"劳动节", at(2026, 5, 1), at(2026, 5, 5))}));
    const std::size_t disabledEvent = text.find("SUMMARY:校庆");
    const std::size_t enabledEvent = text.find("SUMMARY:劳动节");
    ASSERT_NE(disabledEvent, std::string::npos);
    // Searches back from the summary to the start of its event, since properties may stand before
    // it. The 400 characters can reach into the next event, so the checks cut at END:VEVENT.
    const std::string first = text.substr(text.rfind("BEGIN:VEVENT", disabledEvent), 400);
    for (const char* line : {"STATUS:CANCELLED\r\n", "X-SONAVELL-DISABLED:TRUE\r\n", "TRANSP:TRANSPARENT\r\n"})
        EXPECT_NE(first.substr(0, first.find("END:VEVENT")).find(line), std::string::npos) << line;
    const std::string second = text.substr(text.rfind("BEGIN:VEVENT", enabledEvent));
    EXPECT_EQ(second.substr(0, second.find("END:VEVENT")).find("STATUS:"), std::string::npos);

    // Without our mark a cancelled event is no holiday, as another program's file means it.
    std::string foreign = text;
    // Only the mark goes; STATUS:CANCELLED stays. The mark must be present, as checked above,
    // because erase throws when find has returned npos.
    foreign.erase(foreign.find("X-SONAVELL-DISABLED:TRUE\r\n"), std::strlen("X-SONAVELL-DISABLED:TRUE\r\n"));
    const HolidayImport back = importHolidays(foreign, defaultSpan(2026));
    // Skipping a cancelled event is no error as long as another event gives a holiday.
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.holidays, (std::vector<Holiday> {{u"劳动节", {2026, 5, 1}, {2026, 5, 5}, false}}));
}

TEST(CalendarWriterTest, aFailedWriteLeavesTheOldFileAndNoTemporary)
{
    test::TempHome home;
    const std::filesystem::path folder = home.root() / "out";
    const std::filesystem::path file = folder / "holidays.ics";
    test::writeFile(file, "old");
    FailingRename writer;
    const std::vector<CalendarEvent> events = calendarEventsOf({range(u"元旦", at(2026, 1, 1), at(2026, 1, 1))});
    EXPECT_EQ(writeCalendarFile(file, {u"排除节假日", at(2026, 1, 5)}, events, writer), EIO);
    EXPECT_EQ(test::readFile(file), "old");
    // The old file is the only entry left in the folder, so no temporary remains beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // Without a writer argument the real one is used, and the same target is now replaced.
    EXPECT_EQ(writeCalendarFile(file, {u"排除节假日", at(2026, 1, 5)}, events), 0);
    EXPECT_NE(test::readFile(file).find("SUMMARY:元旦"), std::string::npos);
    // A missing parent folder is reported, not created.
    EXPECT_EQ(writeCalendarFile(home.root() / "missing/holidays.ics", {u"", at(2026, 1, 5)}, events), ENOENT);
}
