// The school's calendar in everything that decides what rings: the scheduler against the
// plain day rules over random school years, the look-ahead and the run sheet giving the same
// answer, a make-up day's and an override's bells, the run sheet's day texts, and the
// pre-flight check and the missed-play watch leaving a plan of another day type alone.

#include "schedule/SchoolDays.h"

#include "calendar/Calendar.h"
#include "playback/NoticeLog.h"
#include "schedule/ClockWatch.h"
#include "schedule/RunSheet.h"
#include "schedule/Scheduler.h"
#include "schedule/UpcomingRequest.h"
#include "text/Text.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "RecordingQueue.h"
#include "TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace sonavell {
namespace {

using namespace std::chrono;
using test::at;
using ::testing::ElementsAre;

CalendarDate date(int y, unsigned m, unsigned d)
{
    return sys_days(year(y) / month(m) / day(d));
}

HolidayRange holidayOf(std::u16string_view name, CalendarDate first, CalendarDate last, bool off = false)
{
    HolidayRange range = test::holiday("", systemTimeOf(first), systemTimeOf(last), off);
    range.name = name;
    return range;
}

const std::u16string kNormal = u"正常日";
const std::u16string kExam = u"考试日";
const std::u16string kHalf = u"半天";
const std::u16string kEvent = u"活动日";

template <class Plan>
void giveTypes(SchoolCalendar& calendar, const Plan& plan, std::set<std::u16string> types)
{
    calendar.planDayTypes[planKey(kKindOf<Plan>, plan)] = std::move(types);
}

// ---- The scheduler against the plain rules ------------------------------------------------

struct RandomSchool {
    SchoolCalendar calendar;
    std::vector<HolidayRange> holidays;
    std::vector<OncePlan> once;
    std::vector<EverydayPlan> everyday;
    std::vector<EveryweekPlan> everyweek;
    std::vector<EverymonthPlan> everymonth;
};

constexpr int kMinutes[] = {0, 7 * 60 + 59, 8 * 60, 8 * 60 + 45, 12 * 60, 23 * 60 + 59};

// Plans at a handful of shared minutes, some given day types, some limited to dates or
// disabled; a calendar with every kind of entry over 2025-09-01 .. 2026-08-31.
RandomSchool randomSchool(std::mt19937& random)
{
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    const CalendarDate first = date(2025, 9, 1);
    const auto someDay = [&] { return first + days(int(pick(365))); };
    const auto someMinute = [&] { return kMinutes[pick(std::size(kMinutes))]; };
    const std::vector<std::u16string> types {kNormal, kExam, kHalf, kEvent};

    RandomSchool school;
    SchoolCalendar& c = school.calendar;
    c.dayTypes = types;
    const auto someType = [&]() -> std::u16string { return pick(6) == 0 ? u"" : types[pick(types.size())]; };
    for (std::u16string& type : c.weekdayTypes)
        type = someType();
    if (pick(3) != 0) {
        WeekRotation rotation;
        rotation.anchor = first + days(int(pick(40))) - days(20);
        rotation.holidayWeeksCount = pick(2) == 0;
        rotation.weeks.resize(1 + pick(3));
        for (auto& week : rotation.weeks)
            for (std::u16string& type : week)
                type = pick(2) ? someType() : u"";
        c.rotation = rotation;
    }
    for (std::size_t i = 4 + pick(12); i > 0; --i)
        c.overrides[someDay()] = types[pick(types.size())];
    for (std::size_t i = 4 + pick(10); i > 0; --i)
        c.makeupWorkdays[someDay()] = {unsigned(pick(7)), pick(2) ? u"春节(班)" : u""};
    for (std::size_t i = 2 + pick(8); i > 0; --i) {
        const CalendarDate start = someDay();
        school.holidays.push_back(holidayOf(u"假期", start, start + days(int(pick(20))), pick(5) == 0));
    }

    const auto typed = [&](const auto& plan) {
        if (pick(2) == 0) {
            std::set<std::u16string> chosen;
            for (std::size_t k = 1 + pick(2); k > 0; --k)
                chosen.insert(types[pick(types.size())]);
            giveTypes(c, plan, chosen);
        }
    };
    const auto limited = [&](auto plan) {
        if (pick(4) == 0) {
            const CalendarDate start = someDay();
            plan = test::limitedTo(plan, systemTimeOf(start), systemTimeOf(start + days(int(pick(90)))));
        }
        plan.disabled = pick(10) == 0;
        return plan;
    };
    for (int i = 0; i < 6; ++i) {
        const int m = someMinute();
        school.everyday.push_back(limited(test::dailyPlan("daily " + std::to_string(i), m / 60, m % 60)));
        typed(school.everyday.back());
    }
    for (int i = 0; i < 8; ++i) {
        const int m = someMinute();
        EveryweekPlan plan = test::weeklyPlan("weekly " + std::to_string(i), {}, m / 60, m % 60);
        for (bool& on : plan.weekdays)
            on = pick(3) == 0;
        school.everyweek.push_back(limited(plan));
        typed(school.everyweek.back());
    }
    for (int i = 0; i < 5; ++i) {
        const int m = someMinute();
        school.everymonth.push_back(limited(test::monthlyPlan("monthly " + std::to_string(i), int(1 + pick(31)), m / 60, m % 60)));
        typed(school.everymonth.back());
    }
    for (int i = 0; i < 6; ++i) {
        const int m = someMinute();
        SystemTime fireAt = systemTimeOf(someDay());
        fireAt.hour = std::uint16_t(m / 60);
        fireAt.minute = std::uint16_t(m % 60);
        school.once.push_back(test::oncePlan("once " + std::to_string(i), fireAt));
    }
    return school;
}

// Whether the plan's occurrence rule puts it on the day, asked of the rules themselves: a
// weekly plan by the weekday the day rings as, a monthly one by nextMonthlyTime from midnight.
bool plainlyOn(const EverydayPlan&, CalendarDate, const DayResolution&) { return true; }
bool plainlyOn(const EveryweekPlan& plan, CalendarDate, const DayResolution& day) { return plan.weekdays[day.ringsAsWeekday]; }
bool plainlyOn(const EverymonthPlan& plan, CalendarDate d, const DayResolution&)
{
    const SystemTime next = nextMonthlyTime(plan, systemTimeOf(d));
    return calendarDateOf(next) == d;
}

template <class Plan>
void expectPlain(const RandomSchool& school, const std::vector<Plan>& plans, CalendarDate d, int minute,
                 const DayResolution& day, const std::string& when, std::vector<std::string>& out)
{
    for (const Plan& plan : plans) {
        SystemTime at = systemTimeOf(d);
        at.hour = std::uint16_t(minute / 60);
        at.minute = std::uint16_t(minute % 60);
        if (plan.disabled || plan.hour * 60 + plan.minute != minute || !plainlyOn(plan, d, day)
            || (plan.limitDateRange && !dateWithin(plan.dateRange, at))
            || !belongsToDay(school.calendar, planKey(kKindOf<Plan>, plan), day))
            continue;
        out.push_back(when + " " + toUtf8(plan.name.view()));
    }
}

// What the plain rules say rings in the year, minute by minute, in the queue's order.
std::vector<std::string> plainYear(const RandomSchool& school, CalendarDate first, CalendarDate last)
{
    std::vector<std::string> rings;
    for (CalendarDate d = first; d <= last; d += days(1)) {
        const DayResolution day = resolveDayPlainly(school.calendar, school.holidays, d);
        // Every plan of the school lies at one of its few minutes.
        for (const int minute : kMinutes) {
            SystemTime at = systemTimeOf(d);
            at.hour = std::uint16_t(minute / 60);
            at.minute = std::uint16_t(minute % 60);
            const std::string when = toUtf8(formatDateTime(at));
            for (const OncePlan& plan : school.once) {
                if (compareTimes(plan.fireAt, at) == 0)
                    rings.push_back(when + " " + toUtf8(plan.name.view()));
            }
            expectPlain(school, school.everyday, d, minute, day, when, rings);
            expectPlain(school, school.everyweek, d, minute, day, when, rings);
            expectPlain(school, school.everymonth, d, minute, day, when, rings);
        }
    }
    return rings;
}

TEST(SchoolDays, TheSchedulerRingsWhatThePlainRulesSayOverRandomSchoolYears)
{
    std::mt19937 random(20250901);
    for (int round = 0; round < 3; ++round) {
        const RandomSchool school = randomSchool(random);
        const CalendarDate first = date(2025, 9, 1);
        const CalendarDate last = date(2026, 8, 31);
        const std::vector<std::string> expected = plainYear(school, first, last);

        test::TempHome home;
        test::FakeClock clock {systemTimeOf(first)};
        PlanStore plans {home.root() / "plans", clock};
        test::fill(plans, school.once);
        test::fill(plans, school.everyday);
        test::fill(plans, school.everyweek);
        test::fill(plans, school.everymonth);
        test::fill(plans, school.holidays);
        SchoolDays schoolDays;
        schoolDays.replace(school.calendar);

        // The run sheet's projection of the year, and the look-ahead at each of its minutes,
        // give the same answer before anything fired.
        std::vector<std::string> projected;
            const std::vector<Occurrence> year = occurrencesBetween(plans, systemTimeOf(first), systemTimeOf(last + days(1)), &schoolDays.calendar());
        UpcomingRequests upcoming(plans, &schoolDays);
        std::optional<SystemTime> asked;
        for (const Occurrence& o : year) {
            if (!o.plays())
                continue;
            const std::string line = toUtf8(formatDateTime(o.at)) + " " + toUtf8(occurrenceName(plans, o));
            projected.push_back(line);
            if (!asked || compareTimes(*asked, o.at) != 0) {
                asked = o.at;
                const std::optional<PlayRequest> due = upcoming.firstDueAt(o.at);
                ASSERT_TRUE(due) << line;
                EXPECT_EQ(toUtf8(formatDateTime(o.at)) + " " + toUtf8(due->planName), line);
            }
        }
        EXPECT_EQ(projected, expected) << "round " << round;

        test::RecordingQueue queue(&clock);
        Scheduler scheduler(plans, queue, clock, &schoolDays);
        const SystemTime end = systemTimeOf(last + days(1));
        // Ticks early and late in every minute, as the once-a-second timer would.
        clock.set(addSeconds(systemTimeOf(first), 0));
        while (compareTimes(clock.localTime(), end) < 0) {
            scheduler.tick();
            clock.advanceSeconds(31);
            scheduler.tick();
            clock.advanceSeconds(29);
        }
        EXPECT_GT(expected.size(), 500u);
        EXPECT_EQ(queue.log, expected) << "round " << round;
    }
}

// The scheduler's lookup of a plan's day types by its fields gives planKey's answer, for names
// and paths of every sort and for plans that differ from a typed one in a single field.
TEST(SchoolDays, APlansDayTypesAreFoundAsByItsKey)
{
    const std::u16string names[] = {u"bell", u"早操", u"tab\there", u"\U0001F514 emoji", std::u16string(1, char16_t(0xD800)) + u"lone", u""};
    std::vector<EverydayPlan> daily;
    std::vector<EveryweekPlan> weekly;
    std::vector<EverymonthPlan> monthly;
    for (const std::u16string& name : names) {
        for (int minute : {0, 480, 1439}) {
            EverydayPlan d = test::dailyPlan("", minute / 60, minute % 60);
            setText(d.name, name);
            setText(d.content.contentPath, u"/music/" + name + u".mp3");
            daily.push_back(d);
            EveryweekPlan w = test::weeklyPlan("", {1, 3}, minute / 60, minute % 60);
            setText(w.name, name);
            weekly.push_back(w);
            w.weekdays[0] = true;
            weekly.push_back(w);
            for (int day : {1, 31}) {
                EverymonthPlan m = test::monthlyPlan("", day, minute / 60, minute % 60);
                setText(m.name, name);
                monthly.push_back(m);
            }
        }
    }
    SchoolCalendar calendar;
    std::mt19937 random(3);
    const auto typeSome = [&](const auto& plans) {
        for (const auto& plan : plans) {
            if (random() % 2)
                giveTypes(calendar, plan, {random() % 2 ? kExam : kHalf});
        }
    };
    typeSome(daily);
    typeSome(weekly);
    typeSome(monthly);
    // A key that no plan has, and one of a kind this program does not know.
    calendar.planDayTypes["everyday\x1f" "x\x1f" "007\x1f\x1f/p"] = {kExam};
    calendar.planDayTypes["yearly\x1f" "bell\x1f" "0\x1f\x1f"] = {kExam};
    SchoolDays days;
    days.replace(calendar);
    using Types = std::optional<std::set<std::u16string>>;
    const auto typesOf = [](const std::set<std::u16string>* types) { return types ? Types(*types) : Types(); };
    const auto same = [&](const auto& plans) {
        for (const auto& plan : plans)
            EXPECT_EQ(typesOf(days.dayTypesOf(plan)), typesOf(planDayTypesOf(calendar, plan)))
                << toUtf8(plan.name.view()) << " " << plan.hour << ":" << plan.minute;
    };
    same(daily);
    same(weekly);
    same(monthly);
}

// ---- A school's week ------------------------------------------------------------------------

// Monday 2025-09-29 .. Sunday 2025-10-12: 国庆 10-01..08 off, Saturday 10-11 worked as a
// Monday, Thursday 10-09 an exam day, every weekday 正常日.
struct SchoolWeekTest : ::testing::Test {
    test::TempHome home;
    test::FakeClock clock {at(2025, 9, 29, 0, 0)};
    PlanStore plans {home.root() / "plans", clock};
    SchoolDays days;
    EverydayPlan normalBell = test::dailyPlan("normal bell", 8, 0);
    EverydayPlan examBell = test::dailyPlan("exam bell", 8, 0);
    EveryweekPlan mondayAssembly = test::weeklyPlan("monday assembly", {1}, 7, 30);
    EveryweekPlan saturdayMusic = test::weeklyPlan("saturday music", {6}, 9, 0);

    SchoolWeekTest()
    {
        test::fill(plans, std::vector<EverydayPlan> {normalBell, examBell});
        test::fill(plans, std::vector<EveryweekPlan> {mondayAssembly, saturdayMusic});
        test::fill(plans, std::vector<HolidayRange> {holidayOf(u"国庆节", date(2025, 10, 1), date(2025, 10, 8))});
        days.replace(calendar());
    }

    SchoolCalendar calendar() const
    {
        SchoolCalendar c;
        c.dayTypes = {kNormal, kExam};
        for (unsigned d = 1; d <= 5; ++d)
            c.weekdayTypes[d] = kNormal;
        c.overrides[date(2025, 10, 9)] = kExam;
        c.makeupWorkdays[date(2025, 10, 11)] = {1, u"国庆节(班)"};
        giveTypes(c, normalBell, {kNormal});
        giveTypes(c, examBell, {kExam});
        return c;
    }

    std::vector<std::string> ringUntil(const SystemTime& end)
    {
        test::RecordingQueue queue(&clock);
        Scheduler scheduler(plans, queue, clock, &days);
        while (compareTimes(clock.localTime(), end) < 0) {
            scheduler.tick();
            clock.advanceSeconds(20);
        }
        return queue.log;
    }
};

TEST_F(SchoolWeekTest, AMakeUpSaturdayRingsTheMondayBellsAndAnExamDayOnlyTheExamPlan)
{
    EXPECT_THAT(ringUntil(at(2025, 10, 14, 0, 0)),
                ElementsAre("2025-09-29 07:30 monday assembly", "2025-09-29 08:00 normal bell", "2025-09-30 08:00 normal bell",
                            "2025-10-09 08:00 exam bell", "2025-10-10 08:00 normal bell",
                            // Saturday worked as a Monday: the Monday bells, not the Saturday music
                            "2025-10-11 07:30 monday assembly", "2025-10-11 08:00 normal bell",
                            // and the next Monday's assembly as always
                            "2025-10-13 07:30 monday assembly", "2025-10-13 08:00 normal bell"));
}

TEST_F(SchoolWeekTest, TheRunSheetShowsEachDaysTypeAndWhy)
{
    clock.set(at(2025, 10, 8, 23, 0));
    const std::string sheet = runSheetText(plans, clock.localTime(), 4, {}, {}, &days.calendar());
    EXPECT_EQ(sheet,
              "2025-10-09 08:00\t每天\texam bell\t将播放\t考试日（覆盖）\n"
              "2025-10-10 08:00\t每天\tnormal bell\t将播放\t正常日\n"
              "2025-10-11 07:30\t每周\tmonday assembly\t将播放\t正常日（调休上班，按周一）\n"
              "2025-10-11 08:00\t每天\tnormal bell\t将播放\t正常日（调休上班，按周一）\n");

    // A silent day lists its plans with the holiday, and the day says it too.
    clock.set(at(2025, 10, 6, 0, 0));
    EXPECT_EQ(runSheetText(plans, clock.localTime(), 1, {}, {}, &days.calendar()),
              "2025-10-06 07:30\t每周\tmonday assembly\t节假日：国庆节\t节假日：国庆节\n"
              "2025-10-06 08:00\t每天\tnormal bell\t节假日：国庆节\t节假日：国庆节\n"
              "2025-10-06 08:00\t每天\texam bell\t节假日：国庆节\t节假日：国庆节\n");

    // Without a calendar, or with an empty one, the sheet is as it always was.
    SchoolCalendar none;
    EXPECT_EQ(runSheetText(plans, clock.localTime(), 7, {}, {}, &none), runSheetText(plans, clock.localTime(), 7));
    EXPECT_EQ(runSheetText(plans, clock.localTime(), 7).find("调休"), std::string::npos);
}

TEST(SchoolDayText, EveryReasonHasItsWords)
{
    struct Case {
        DayResolution day;
        std::u16string text;
    };
    const Case cases[] = {
        {{DayReason::weekday, kNormal, 1, {}}, u"正常日"},
        {{DayReason::weekday, {}, 0, {}}, u""},
        {{DayReason::rotation, kHalf, 5, {}}, u"半天（轮换）"},
        {{DayReason::overridden, kExam, 3, {}}, u"考试日（覆盖）"},
        {{DayReason::makeupWorkday, {}, 1, u"春节(班)"}, u"调休上班（按周一）"},
        {{DayReason::makeupWorkday, kNormal, 5, {}}, u"正常日（调休上班，按周五）"},
        {{DayReason::holiday, {}, 3, u"春节"}, u"节假日：春节"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(dayText(c.day)), toUtf8(c.text));
}

TEST_F(SchoolWeekTest, APlanOfAnotherDayTypeIsNeitherMissedNorLookedAhead)
{
    NoticeLog notices {home.root() / "noticeLog.txt", clock};
    std::vector<std::string> heard;
    notices.addListener([&](const Notice& n) { heard.push_back(toUtf8(n.planName)); });
    MissedPlayWatch watch(plans, notices, &days);
    // Not running from Wednesday night to Friday noon: the exam bell of Thursday is missed,
    // the normal one of Thursday (an exam day) is not, Friday's normal one is.
    clock.set(at(2025, 10, 10, 12, 0));
    watch.reportStart(at(2025, 10, 8, 22, 0), {}, clock.localTime());
    EXPECT_THAT(heard, ElementsAre("exam bell", "normal bell"));

    UpcomingRequests upcoming(plans, &days);
    EXPECT_EQ(toUtf8(upcoming.firstDueAt(at(2025, 10, 9, 8, 0))->planName), "exam bell");
    EXPECT_EQ(toUtf8(upcoming.firstDueAt(at(2025, 10, 10, 8, 0))->planName), "normal bell");
    EXPECT_FALSE(upcoming.firstDueAt(at(2025, 10, 11, 9, 0)));
    // A calendar replaced is asked anew: without the override Thursday is a normal day.
    SchoolCalendar changed = calendar();
    changed.overrides.clear();
    days.replace(changed);
    EXPECT_EQ(toUtf8(upcoming.firstDueAt(at(2025, 10, 9, 8, 0))->planName), "normal bell");
}

} // namespace
} // namespace sonavell
