// How a date resolves, which holiday silences it, and the next occurrence after a minute, as
// the one occurrence engine answers them; its spans and its ticks are proven against the
// plain rules by the scheduler's, the run sheet's and the school year's randomized tests.

#include "schedule/Occurrences.h"

#include "calendar/Calendar.h"
#include "schedule/RunSheet.h"
#include "schedule/SchoolDays.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;

CalendarDate dateOf(int y, int m, int d)
{
    return *calendarDateOf(at(y, m, d));
}

struct OccurrencesTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2025, 9, 29, 7, 0)}; // a Monday
    PlanStore plans {home.root() / "plans", clock};
    SchoolDays days;

    OccurrencesTest()
    {
        // The second range is the first enabled one over 10-01 .. 10-03.
        HolidayRange off = test::holiday("", at(2025, 10, 1), at(2025, 10, 8), true);
        HolidayRange national = test::holiday("", at(2025, 10, 1), at(2025, 10, 3));
        national.name = u"国庆节";
        HolidayRange autumn = test::holiday("", at(2025, 10, 2), at(2025, 10, 7));
        autumn.name = u"秋假";
        test::fill(plans, std::vector<HolidayRange> {off, national, autumn});
    }

    SchoolCalendar schoolCalendar() const
    {
        SchoolCalendar calendar;
        calendar.dayTypes = {u"正常日", u"考试日"};
        for (unsigned d = 1; d <= 5; ++d)
            calendar.weekdayTypes[d] = u"正常日";
        calendar.overrides[dateOf(2025, 10, 3)] = u"考试日";
        calendar.makeupWorkdays[dateOf(2025, 10, 11)] = {1, u"国庆节(班)"}; // a Saturday ringing as Monday
        return calendar;
    }
};

TEST_F(OccurrencesTest, ADayResolvesWithItsReasonTypeWeekdayAndHoliday)
{
    struct Case {
        CalendarDate date;
        bool withCalendar;
        DayReason reason;
        std::u16string dayType;
        unsigned ringsAsWeekday;
        std::u16string name;
        int silencingHoliday;
    };
    const Case cases[] = {
        {dateOf(2025, 9, 30), false, DayReason::weekday, u"", 2, u"", -1},
        {dateOf(2025, 10, 2), false, DayReason::holiday, u"", 4, u"国庆节", 1},
        {dateOf(2025, 10, 5), false, DayReason::holiday, u"", 0, u"秋假", 2},
        {dateOf(2025, 10, 11), false, DayReason::weekday, u"", 6, u"", -1},
        {dateOf(2025, 9, 30), true, DayReason::weekday, u"正常日", 2, u"", -1},
        {dateOf(2025, 10, 2), true, DayReason::holiday, u"", 4, u"国庆节", 1},
        // An override rings on a holiday: nothing silences it.
        {dateOf(2025, 10, 3), true, DayReason::overridden, u"考试日", 5, u"", -1},
        {dateOf(2025, 10, 11), true, DayReason::makeupWorkday, u"正常日", 1, u"国庆节(班)", -1},
    };
    for (const Case& c : cases) {
        days.replace(c.withCalendar ? schoolCalendar() : SchoolCalendar {});
        Occurrences occurrences(plans, &days);
        const DayResolution& day = occurrences.day(c.date);
        const std::string what = toUtf8(formatDate(systemTimeOf(c.date))) + (c.withCalendar ? " with" : " without");
        EXPECT_EQ(occurrences.calendarInUse(), c.withCalendar) << what;
        EXPECT_EQ(day.reason, c.reason) << what;
        EXPECT_EQ(day.dayType, c.dayType) << what;
        EXPECT_EQ(day.ringsAsWeekday, c.ringsAsWeekday) << what;
        EXPECT_EQ(day.name, c.name) << what;
        EXPECT_EQ(occurrences.silencingHoliday(c.date), c.silencingHoliday) << what;
    }
}

TEST_F(OccurrencesTest, TheDaysFollowTheCalendarAndTheHolidaysAsTheyAreReplaced)
{
    Occurrences occurrences(plans, &days);
    EXPECT_EQ(occurrences.day(dateOf(2025, 10, 3)).reason, DayReason::holiday);
    days.replace(schoolCalendar());
    EXPECT_EQ(occurrences.day(dateOf(2025, 10, 3)).reason, DayReason::overridden);
    test::fill(plans, std::vector<HolidayRange> {});
    EXPECT_EQ(occurrences.day(dateOf(2025, 10, 2)).reason, DayReason::weekday);
}

TEST_F(OccurrencesTest, TheNextOccurrenceSoundsAfterTheMinute)
{
    // Monday 09-29 07:00. The weekly plan rings on Mondays; 10-01 .. 10-07 are holidays, and
    // the make-up Saturday 10-11 rings as a Monday where the calendar is in use.
    test::fill(plans, std::vector<EveryweekPlan> {test::weeklyPlan("Monday bell", {1}, 8, 0)});
    test::fill(plans, std::vector<OncePlan> {test::oncePlan("on a holiday", at(2025, 10, 4, 12, 0))});
    const auto next = [&](const SystemTime& after) {
        Occurrences occurrences(plans, &days);
        const std::optional<Occurrence> o = occurrences.nextAfter(after, 30);
        return o ? toUtf8(formatDateTime(o->at)) + " " + toUtf8(occurrenceName(plans, *o)) : std::string("none");
    };
    EXPECT_EQ(next(at(2025, 9, 29, 7, 0)), "2025-09-29 08:00 Monday bell");
    EXPECT_EQ(next(at(2025, 9, 29, 8, 0)), "2025-10-04 12:00 on a holiday") << "the minute itself is not after it";
    EXPECT_EQ(next(at(2025, 10, 4, 12, 0)), "2025-10-13 08:00 Monday bell") << "10-06 is a holiday";
    days.replace(schoolCalendar());
    EXPECT_EQ(next(at(2025, 10, 4, 12, 0)), "2025-10-11 08:00 Monday bell");

    test::fill(plans, std::vector<OncePlan> {});
    test::fill(plans, std::vector<EveryweekPlan> {test::disabled(test::weeklyPlan("off", {1}, 8, 0))});
    EXPECT_EQ(next(at(2025, 9, 29, 7, 0)), "none");
}

} // namespace
} // namespace sonavell
