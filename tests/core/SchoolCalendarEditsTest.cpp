// Renaming and deleting a day type reach every place the calendar names it: the weekdays,
// the rotation's weeks, the overrides and the plans, so that nothing is left naming a type
// the calendar no longer has.

#include "schedule/SchoolCalendarEdits.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using namespace std::chrono;

const std::u16string kNormal = u"正常日";
const std::u16string kExam = u"考试日";
const std::u16string kHalf = u"半天";

CalendarDate date(int y, unsigned m, unsigned d)
{
    return sys_days(year(y) / month(m) / day(d));
}

// The exam type is named once in each place, and by a plan of it alone and one of two types.
SchoolCalendar calendarNamingTheExam()
{
    SchoolCalendar calendar;
    calendar.dayTypes = {kNormal, kExam, kHalf};
    calendar.weekdayTypes[1] = kNormal;
    calendar.weekdayTypes[5] = kExam;
    WeekRotation rotation;
    rotation.anchor = date(2025, 9, 1);
    rotation.weeks.resize(2);
    rotation.weeks[1][3] = kExam;
    rotation.weeks[1][5] = kHalf;
    calendar.rotation = rotation;
    calendar.overrides[date(2025, 9, 10)] = kExam;
    calendar.overrides[date(2025, 9, 11)] = kHalf;
    calendar.makeupWorkdays[date(2025, 10, 11)] = MakeupWorkday {5, u"国庆(班)"};
    calendar.planDayTypes["exam only"] = {kExam};
    calendar.planDayTypes["exam or half"] = {kExam, kHalf};
    calendar.planDayTypes["normal"] = {kNormal};
    return calendar;
}

TEST(SchoolCalendarEditsTest, countsWhereATypeIsNamed)
{
    const DayTypeUses uses = usesOfDayType(calendarNamingTheExam(), kExam);
    EXPECT_EQ(uses.weekdays, 1);
    EXPECT_EQ(uses.rotationCells, 1);
    EXPECT_EQ(uses.overrides, 1);
    EXPECT_EQ(uses.plans, (std::vector<std::string> {"exam only", "exam or half"}));
    EXPECT_EQ(uses.plansOfItAlone, (std::vector<std::string> {"exam only"}));
    EXPECT_FALSE(usesOfDayType(calendarNamingTheExam(), u"unknown").any());
}

TEST(SchoolCalendarEditsTest, renameReachesEveryMention)
{
    SchoolCalendar calendar = calendarNamingTheExam();
    ASSERT_TRUE(renameDayType(calendar, kExam, u"期中考试"));

    SchoolCalendar expected = calendarNamingTheExam();
    expected.dayTypes[1] = u"期中考试";
    expected.weekdayTypes[5] = u"期中考试";
    expected.rotation->weeks[1][3] = u"期中考试";
    expected.overrides[date(2025, 9, 10)] = u"期中考试";
    expected.planDayTypes["exam only"] = {u"期中考试"};
    expected.planDayTypes["exam or half"] = {u"期中考试", kHalf};
    EXPECT_EQ(calendar, expected);
}

TEST(SchoolCalendarEditsTest, renameRefusesWhatWouldMergeOrBlankATypeAndChangesNothing)
{
    const struct {
        std::u16string from;
        std::u16string to;
    } refused[] = {{kExam, kHalf}, {kExam, u""}, {u"unknown", u"new"}};
    for (const auto& [from, to] : refused) {
        SchoolCalendar calendar = calendarNamingTheExam();
        EXPECT_FALSE(renameDayType(calendar, from, to));
        EXPECT_EQ(calendar, calendarNamingTheExam());
    }
}

TEST(SchoolCalendarEditsTest, removeLeavesNoMentionAndKeepsTheRest)
{
    SchoolCalendar calendar = calendarNamingTheExam();
    removeDayType(calendar, kExam);

    SchoolCalendar expected = calendarNamingTheExam();
    expected.dayTypes = {kNormal, kHalf};
    expected.weekdayTypes[5].clear();
    expected.rotation->weeks[1][3].clear();
    expected.overrides.erase(date(2025, 9, 10));
    // A plan left with no type belongs to all of them: its entry goes.
    expected.planDayTypes.erase("exam only");
    expected.planDayTypes["exam or half"] = {kHalf};
    EXPECT_EQ(calendar, expected);
    EXPECT_FALSE(usesOfDayType(calendar, kExam).any());
}

} // namespace
} // namespace sonavell
