// The school's calendar: how a date resolves (override, holiday, make-up workday, rotation,
// weekday default), which plans ring on it, the resolver's fast path against the plain rules
// over a school year of random calendars, and the calendar's file.

#include "schedule/SchoolCalendar.h"
#include "schedule/SchoolCalendarFile.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <random>

namespace sonavell {
namespace {

using namespace std::chrono;
using test::at;

// The date goes through sys_days without a validity check, so a day past the month's end rolls
// over: date(2025, 2, 30) would give 2025-03-02. Pass real dates only.
CalendarDate date(int y, unsigned m, unsigned d)
{
    return sys_days(year(y) / month(m) / day(d));
}

SystemTime noon(CalendarDate d)
{
    SystemTime t = systemTimeOf(d);
    t.hour = 12;
    return t;
}

// The wide name is set on the range afterwards because these names are UTF-16, while the helper is
// handed an empty narrow one. With off true the range is present but silences no day.
HolidayRange holidayOf(std::u16string_view name, CalendarDate first, CalendarDate last, bool off = false)
{
    HolidayRange range = test::holiday("", systemTimeOf(first), systemTimeOf(last), off);
    range.name = name;
    return range;
}

const std::u16string kNormal = u"正常日";
const std::u16string kExam = u"考试日";
const std::u16string kHalf = u"半天";

// Weekdays 正常日; a two-week rotation from Monday 2025-09-01 whose second week's Friday is
// a half day; exams overridden on 2025-09-10; 国庆 2025-10-01..08 off, 10-11 (a Saturday)
// worked as a Friday.
SchoolCalendar sampleCalendar()
{
    SchoolCalendar calendar;
    calendar.dayTypes = {kNormal, kExam, kHalf};
    // Index 0 is Sunday, so this fills Monday to Friday and leaves both weekend days with no type.
    for (unsigned d = 1; d <= 5; ++d)
        calendar.weekdayTypes[d] = kNormal;
    WeekRotation rotation;
    rotation.anchor = date(2025, 9, 1);
    rotation.weeks.resize(2);
    // Only this one cell of the rotation is filled. A blank cell falls through to the weekday's
    // default, which is why the Friday of week A stays a normal day.
    rotation.weeks[1][5] = kHalf;
    calendar.rotation = rotation;
    calendar.overrides[date(2025, 9, 10)] = kExam;
    // This override lies inside the holiday range on purpose: it is the date on which the two
    // rules compete.
    calendar.overrides[date(2025, 10, 2)] = kExam;
    // The 5 is the weekday whose bells the Saturday takes, not a position in the rotation.
    calendar.makeupWorkdays[date(2025, 10, 11)] = {5, u"国庆节(班)"};
    return calendar;
}

// The disabled range covers all of September, so the September cases below would turn into
// holidays if disabled ranges were not ignored.
const std::vector<HolidayRange> kHolidays {
    holidayOf(u"国庆节", date(2025, 10, 1), date(2025, 10, 8)),
    holidayOf(u"停用的", date(2025, 9, 1), date(2025, 9, 30), true),
};

TEST(SchoolCalendar, DatesResolveInTheirOrder)
{
    // The expected values are, in order, the reason, the day type, the weekday it rings as and the
    // name. The weekday stays the date's own except on a make-up day: Saturday 2025-10-11 expects
    // 5, while the holiday 2025-10-03 still carries its own Friday.
    struct Case {
        const char* what;
        CalendarDate date;
        DayResolution expected;
    };
    const Case cases[] = {
        {"a Monday of week A", date(2025, 9, 1), {DayReason::weekday, kNormal, 1, {}}},
        {"a Friday of week B: the rotation's half day", date(2025, 9, 12), {DayReason::rotation, kHalf, 5, {}}},
        {"a Friday of week A", date(2025, 9, 5), {DayReason::weekday, kNormal, 5, {}}},
        {"an override", date(2025, 9, 10), {DayReason::overridden, kExam, 3, {}}},
        {"an override beats a holiday", date(2025, 10, 2), {DayReason::overridden, kExam, 4, {}}},
        {"a holiday is silent, with its name", date(2025, 10, 3), {DayReason::holiday, {}, 5, u"国庆节"}},
        {"a Sunday has no day type", date(2025, 9, 7), {DayReason::weekday, {}, 0, {}}},
        // The weeks of 09-01 ... 10-06 are A B A B A B (10-09 and 10-10 are school days, so
        // the week of 10-06 is no holiday week): the make-up Saturday 10-11 rings as the
        // Friday of week B.
        {"a make-up Saturday rings as the Friday of its week", date(2025, 10, 11),
         {DayReason::makeupWorkday, kHalf, 5, u"国庆节(班)"}},
        {"before the anchor: the weekday's default", date(2025, 8, 29), {DayReason::weekday, kNormal, 5, {}}},
    };
    const SchoolCalendar calendar = sampleCalendar();
    // One resolver serves all the cases, so whatever it remembers from one date is in place for
    // the next. The cases also step backwards, from 09-12 to 09-05 and from 10-11 to 08-29.
    DayResolver resolver(calendar, kHolidays);
    for (const Case& c : cases) {
        EXPECT_EQ(resolveDayPlainly(calendar, kHolidays, c.date), c.expected) << c.what;
        EXPECT_EQ(resolver.resolve(c.date), c.expected) << c.what;
    }
}

TEST(SchoolCalendar, HolidayWeeksAreSkippedOrCountedAsTheSchoolChooses)
{
    SchoolCalendar calendar = sampleCalendar();
    // With the overrides and make-up days gone, only the weekday defaults, the rotation and the
    // holiday range decide the result.
    calendar.overrides.clear();
    calendar.makeupWorkdays.clear();
    // The week of 09-29 is week A (the fifth); with the range stretched to 10-10 the week of
    // 10-06 is a holiday week.
    const std::vector<HolidayRange> holidays {holidayOf(u"国庆节", date(2025, 10, 1), date(2025, 10, 10))};
    // This Friday is in the week of 10-13. Counting from 09-01 as 0, the week of 09-29 is 4. If
    // the week of 10-06 is skipped, the week of 10-13 is 5, and 5 % 2 = 1 picks week B. If it
    // counts, the week of 10-13 is 6, and 6 % 2 = 0 picks week A, whose blank Friday gives the
    // weekday default.
    const CalendarDate fridayAfter = date(2025, 10, 17);
    EXPECT_EQ(resolveDayPlainly(calendar, holidays, fridayAfter).dayType, kHalf) << "skipped: the week after is B";
    calendar.rotation->holidayWeeksCount = true;
    EXPECT_EQ(resolveDayPlainly(calendar, holidays, fridayAfter).dayType, kNormal) << "counted: B was spent, A follows";
}

TEST(SchoolCalendar, OnlyThePlansOfTheDaysTypeRing)
{
    SchoolCalendar calendar = sampleCalendar();
    // This plan gets no entry in planDayTypes, and a missing entry means that it belongs to every
    // day type.
    const std::string everyDay = planKey(PlanKind::everyday, test::dailyPlan("早操", 8, 0));
    const std::string examsOnly = planKey(PlanKind::everyday, test::dailyPlan("考试铃", 9, 0));
    const std::string halfOrExam = planKey(PlanKind::everyweek, test::weeklyPlan("放学", {5}, 11, 30));
    calendar.planDayTypes[examsOnly] = {kExam};
    calendar.planDayTypes[halfOrExam] = {kExam, kHalf};

    // The four days differ in how they get their type: an override, the rotation, a silent holiday
    // and a Sunday with none.
    const DayResolution exam = resolveDayPlainly(calendar, kHolidays, date(2025, 9, 10));
    const DayResolution half = resolveDayPlainly(calendar, kHolidays, date(2025, 9, 12));
    const DayResolution off = resolveDayPlainly(calendar, kHolidays, date(2025, 10, 3));
    const DayResolution sunday = resolveDayPlainly(calendar, kHolidays, date(2025, 9, 7));
    EXPECT_TRUE(belongsToDay(calendar, everyDay, exam));
    EXPECT_TRUE(belongsToDay(calendar, everyDay, sunday)) << "a plan of all types rings on a day of none";
    // A holiday silences even a plan with no type restriction, so silence has to be decided before
    // the types are compared.
    EXPECT_FALSE(belongsToDay(calendar, everyDay, off));
    EXPECT_TRUE(belongsToDay(calendar, examsOnly, exam));
    EXPECT_FALSE(belongsToDay(calendar, examsOnly, half));
    // A day without a type matches no plan that lists types.
    EXPECT_FALSE(belongsToDay(calendar, examsOnly, sunday));
    EXPECT_TRUE(belongsToDay(calendar, halfOrExam, half));

    // The key is the plan's, not its place: the same plan elsewhere in a list has the same key.
    EXPECT_EQ(examsOnly, planKey(PlanKind::everyday, test::dailyPlan("考试铃", 9, 0)));
    // One minute's difference gives another key, so types stored under a plan's old key do not
    // follow it when its time changes. The weekdays below count in the same way.
    EXPECT_NE(examsOnly, planKey(PlanKind::everyday, test::dailyPlan("考试铃", 9, 1)));
    EXPECT_NE(planKey(PlanKind::everyweek, test::weeklyPlan("放学", {5}, 11, 30)),
              planKey(PlanKind::everyweek, test::weeklyPlan("放学", {4}, 11, 30)));
}

TEST(SchoolCalendar, NothingSetResolvesEveryDayAsWithoutIt)
{
    const SchoolCalendar none;
    EXPECT_TRUE(none.isEmpty());
    // Fourteen days take in each weekday twice, Sunday included, where the numbering of two
    // weekday sources could disagree.
    for (CalendarDate d = date(2025, 9, 1); d < date(2025, 9, 15); d += days(1)) {
        const DayResolution day = resolveDayPlainly(none, kHolidays, d);
        EXPECT_EQ(day.silent(), holidayOn(kHolidays, d) != nullptr);
        EXPECT_TRUE(day.dayType.empty());
        EXPECT_EQ(day.ringsAsWeekday, weekdayOf(d));
        EXPECT_EQ(day.ringsAsWeekday, systemTimeOf(d).dayOfWeek);
    }
}

// A random school calendar over 2025-09-01 .. 2026-08-31 with names that a file must carry.
struct RandomYear {
    SchoolCalendar calendar;
    std::vector<HolidayRange> holidays;
};

RandomYear randomYear(std::mt19937& random)
{
    // The last three names hold a tab, a percent sign and a line break, characters that have a
    // meaning of their own in the calendar's file and must survive it through escaping.
    const std::vector<std::u16string> names {kNormal, kExam, kHalf, u"活动日", u"tab\there", u"100%, sure", u"line\nbreak"};
    // n must be above zero, since it is the divisor; the callers below pass constants or the size
    // of a list that is not empty.
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    const CalendarDate first = date(2025, 9, 1);
    const auto someDay = [&] { return first + days(int(pick(365))); };
    RandomYear year;
    SchoolCalendar& c = year.calendar;
    // Takes the first 1 to 7 names, never none. This must come before someType and the loops
    // below, which draw from this list.
    c.dayTypes.assign(names.begin(), names.begin() + 1 + std::ptrdiff_t(pick(names.size())));
    const auto someType = [&]() -> std::u16string { return pick(5) == 0 ? u"" : c.dayTypes[pick(c.dayTypes.size())]; };
    for (std::u16string& type : c.weekdayTypes)
        type = someType();
    if (pick(4) != 0) {
        WeekRotation rotation;
        // The anchor can fall on any weekday, and up to 59 days before the drawn day. A late
        // anchor leaves much of the year before it, where the weekday defaults apply.
        rotation.anchor = someDay() - days(int(pick(60)));
        rotation.holidayWeeksCount = pick(2) == 0;
        rotation.weeks.resize(1 + pick(4));
        for (auto& week : rotation.weeks)
            for (std::u16string& type : week)
                type = pick(2) ? someType() : u"";
        c.rotation = rotation;
    }
    // Up to 11 draws; a date drawn twice keeps the later type. Unlike the weekday and rotation
    // cells, an override is never blank.
    for (std::size_t i = pick(12); i > 0; --i)
        c.overrides[someDay()] = c.dayTypes[pick(c.dayTypes.size())];
    for (std::size_t i = pick(8); i > 0; --i)
        c.makeupWorkdays[someDay()] = {unsigned(pick(7)), pick(2) ? u"春节(班)" : u""};
    for (std::size_t i = pick(6); i > 0; --i) {
        // Being a set, it holds one type when both draws agree, and at least one in any case.
        std::set<std::u16string> types;
        for (std::size_t k = 1 + pick(2); k > 0; --k)
            types.insert(c.dayTypes[pick(c.dayTypes.size())]);
        // The tab in the plan's name puts one into the key too, and the number keeps the keys of
        // one calendar apart.
        c.planDayTypes[planKey(PlanKind::everyday, test::dailyPlan("plan\t" + std::to_string(i), int(pick(24)), 0))] = types;
    }
    // Ranges last 1 to 20 days and may overlap. They share one name, so a day inside two of them
    // has the same expected name whichever is found first.
    for (std::size_t i = pick(10); i > 0; --i) {
        const CalendarDate start = someDay();
        year.holidays.push_back(holidayOf(u"假期", start, start + days(int(pick(20))), pick(6) == 0));
    }
    return year;
}

TEST(SchoolCalendar, TheResolverGivesThePlainRulesAnswersOverASchoolYear)
{
    std::mt19937 random(20250901);
    for (int round = 0; round < 200; ++round) {
        const RandomYear year = randomYear(random);
        // The resolver is kept for the whole year: a new one for each date would never show an
        // error in what it carries over between dates.
        DayResolver resolver(year.calendar, year.holidays);
        // In a random order, so that the resolver's week counts are filled out of order.
        std::vector<int> order(400);
        // Offsets -20 to 379 run from 2025-08-12 to 2026-09-15, past both ends of the year in
        // which the entries are drawn.
        for (int i = 0; i < 400; ++i)
            order[std::size_t(i)] = i - 20;
        std::shuffle(order.begin(), order.end(), random);
        for (int offset : order) {
            const CalendarDate d = date(2025, 9, 1) + days(offset);
            ASSERT_EQ(resolver.resolve(d), resolveDayPlainly(year.calendar, year.holidays, d))
                << "round " << round << ", day " << offset;
        }
    }
}

TEST(SchoolCalendarFile, EveryCalendarComesBackFromItsText)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const SchoolCalendar calendar = randomYear(random).calendar;
        const std::string text = formatSchoolCalendar(calendar);
        const SchoolCalendarParse parsed = parseSchoolCalendar(text);
        // The assertion must stop the test here, because the next line dereferences the optional.
        ASSERT_TRUE(parsed.calendar) << "line " << parsed.errorLine << ": " << parsed.errorField << "\n" << text;
        ASSERT_EQ(*parsed.calendar, calendar) << text;
    }
}

TEST(SchoolCalendarFile, ABadLineRefusesTheFileWithItsNumberAndANewerKindIsPassedOver)
{
    const std::string head = "sonavell-school-calendar 1\ndaytype\t正常日\n";
    struct Case {
        const char* what;
        std::string text;
        int errorLine; // 0: parses
    };
    const Case cases[] = {
        {"a newer program's kind", head + "bellzone\tA\tB\n", 0},
        {"an empty file", "", 1},
        {"another format", "sonavell-school-calendar 2\n", 1},
        {"a weekday of 7", head + "weekday\t7\t正常日\n", 3},
        {"a date that no calendar has", head + "override\t2025-02-30\t正常日\n", 3},
        {"a make-up day without its weekday", head + "makeup\t2025-01-26\n", 3},
        {"a rotation's week before the rotation", head + "week\t0\t\t\t\t\t\t\t\n", 3},
        {"a week out of order", head + "rotation\t2025-09-01\tskip\nweek\t1\t\t\t\t\t\t\t\n", 4},
        {"a broken escape", head + "daytype\tbad%2\n", 3},
        {"an unknown escape", head + "daytype\tbad%41\n", 3},
    };
    for (const Case& c : cases) {
        const SchoolCalendarParse parsed = parseSchoolCalendar(c.text);
        // Both results are checked, so that a refusal always comes with its line and a success
        // with 0.
        EXPECT_EQ(parsed.calendar.has_value(), c.errorLine == 0) << c.what;
        EXPECT_EQ(parsed.errorLine, c.errorLine) << c.what;
    }
}

// Writing and syncing really happen and only the replacement fails, so the save breaks off when
// the new content is already on disk, the moment at which a leftover could remain.
struct FailingWriter : FileWriter {
    int writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes) override
    {
        return defaultFileWriter().writeFile(path, bytes);
    }
    int replaceFile(const std::filesystem::path&, const std::filesystem::path&) override { return ENOSPC; }
    int syncFolder(const std::filesystem::path& folder) override { return defaultFileWriter().syncFolder(folder); }
};

TEST(SchoolCalendarFile, SavedAllOrNothingBesideThePlans)
{
    test::TempHome home;
    const std::filesystem::path folder = home.root() / "plans";
    std::filesystem::create_directories(folder);
    // A missing file counts as nothing set and not as a refusal, which is kept for a file that
    // exists but cannot be parsed.
    EXPECT_FALSE(loadSchoolCalendar(folder).refused) << "no file: an empty calendar";
    EXPECT_TRUE(loadSchoolCalendar(folder).calendar.isEmpty());

    const SchoolCalendar calendar = sampleCalendar();
    ASSERT_EQ(saveSchoolCalendar(folder, calendar), 0);
    EXPECT_EQ(loadSchoolCalendar(folder).calendar, calendar);

    FailingWriter failing;
    SchoolCalendar changed = calendar;
    changed.overrides[date(2026, 1, 5)] = kHalf;
    // The writer's error code comes back to the caller unchanged.
    EXPECT_EQ(saveSchoolCalendar(folder, changed, failing), ENOSPC);
    EXPECT_EQ(loadSchoolCalendar(folder).calendar, calendar) << "the old file stands";
    // The folder was created empty for this test, so one entry means the calendar's file and
    // nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary left";

    test::writeFile(folder / kSchoolCalendarFileName, "sonavell-school-calendar 1\nweekday\tx\t正常日\n");
    const SchoolCalendarLoad bad = loadSchoolCalendar(folder);
    EXPECT_TRUE(bad.refused);
    EXPECT_EQ(bad.errorLine, 2);
}

} // namespace
} // namespace sonavell
