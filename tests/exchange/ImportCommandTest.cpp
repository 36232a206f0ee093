// `sonavell --import-holidays FILE.ics [--from DAY] [--to DAY] [--yes]`, as the command line
// asks for it: what it prints, what it adds, and when it refuses.

#include "FakeClock.h"
#include "TempHome.h"

#include "ical/ImportCommand.h"
#include "plans/PlanStore.h"
#include "schedule/SchoolCalendarFile.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sonavell;
using namespace sonavell::ical;
using test::at;

namespace {

const std::string kCalendar = std::string(SONAVELL_SOURCE_DIR) + "/tests/exchange/calendars/public-holidays-google.ics";
const std::string kChina2025 = std::string(SONAVELL_SOURCE_DIR) + "/tests/exchange/calendars/cn2025.ics";

// GoogleTest makes a new fixture for each test, so no plan folder, clock setting or flag carries
// over. Members are initialised in declaration order: home has to stay above planFolder, which is
// built from its root.
class ImportCommandTest : public ::testing::Test {
protected:
    // Builds the context anew for each call, so a change a test makes to running or makeupWeekday
    // counts from the next run.
    int run(const ImportRequest& request)
    {
        // Both streams are emptied first, so that a test with several runs checks the text of the
        // latest one alone.
        out.str({});
        err.str({});
        const ImportCommandContext context {planFolder, clock, [this] { return running; }, out, err, {}, makeupWeekday};
        return runImportHolidaysCommand(request, context);
    }

    // Reads the holidays back through a new PlanStore, so the result is what was saved to the
    // folder and not what some store still holds in memory. Entries keep the list's order and look
    // like "元旦 2028-01-01", with the start day only.
    std::vector<std::string> savedNames()
    {
        PlanStore store(planFolder, clock);
        store.load(PlanKind::holiday);
        std::vector<std::string> names;
        for (const HolidayRange& r : store.holiday())
            names.push_back(toUtf8(textOf(r.name)) + " " + toUtf8(formatDate(r.dateRange.start)));
        return names;
    }

    // Saves two ranges out of date order, November before October, so that a test can tell
    // appending from sorting. The October range has the name and days of one in kCalendar, which
    // makes it the duplicate; the November one is unrelated and must survive. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    void saveExisting()
    {
        PlanStore store(planFolder, clock);
        HolidayRange held {};
        setText(held.name, u"国庆节");
        held.dateRange = {at(2026, 10, 1), at(2026, 10, 7)};
        HolidayRange other {};
        setText(other.name, u"校庆");
        other.dateRange = {at(2026, 11, 20), at(2026, 11, 20)};
        store.append(other);
        store.append(held);
        ASSERT_TRUE(store.save(PlanKind::holiday).ok);
    }

    test::TempHome home;
    std::filesystem::path planFolder = home.root() / "plans";
    test::FakeClock clock {at(2026, 3, 4, 8, 0)};
    bool running = false;
    unsigned makeupWeekday = 1;
    std::ostringstream out;
    std::ostringstream err;
};

} // namespace

// With no days given, the window runs from the start of the clock's year to the end of the next:
// 2026-03-04 gives 2026-01-01 to 2027-12-31. The whole output is compared, so any change of
// wording, order or spacing shows up here.
TEST_F(ImportCommandTest, withoutYesItPrintsWhatItWouldAddAndChangesNothing)
{
    saveExisting();
    EXPECT_EQ(run({kCalendar, {}, {}, false}), 0);
    EXPECT_EQ(out.str(), "日历文件：" + kCalendar + "\n"
                         "重复事件展开范围：2026-01-01 至 2027-12-31\n"
                         "将添加 3 个节假日：\n"
                         "  2026-01-01 ~ 2026-01-01  元旦\n"
                         "  2026-07-04 ~ 2026-07-08  暑期教师培训\n"
                         "  2026-09-30 ~ 2026-09-30  国庆升旗仪式彩排\n"
                         "列表中已有，不再添加 1 个：\n"
                         "  2026-10-01 ~ 2026-10-07  国庆节\n"
                         "未做任何更改。确认添加请再加上 --yes。\n");
    // The order is still the one saveExisting wrote, November first.
    EXPECT_EQ(savedNames(), (std::vector<std::string> {"校庆 2026-11-20", "国庆节 2026-10-01"}));
}

// The window bounds the expansion of repeating events: the rehearsal on 2026-09-30 is added
// although it lies before the first day asked for. The two new ranges are in date order among
// themselves but go after the saved ones, so the list as a whole is not sorted.
TEST_F(ImportCommandTest, withYesItAppendsTheNewRangesInDateOrderAndSaves)
{
    saveExisting();
    EXPECT_EQ(run({kCalendar, "2027-01-01", "2028-12-31", true}), 0) << err.str();
    EXPECT_NE(out.str().find("重复事件展开范围：2027-01-01 至 2028-12-31\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("已添加 2 个节假日。\n"), std::string::npos) << out.str();
    EXPECT_EQ(savedNames(), (std::vector<std::string> {"校庆 2026-11-20", "国庆节 2026-10-01",
                                                       "国庆升旗仪式彩排 2026-09-30", "元旦 2028-01-01"}));

    // A second run finds everything in the list already.
    EXPECT_EQ(run({kCalendar, "2027-01-01", "2028-12-31", true}), 0);
    // Nothing to add still counts as success, exit code 0, and the list stays at the two saved
    // ranges plus the two added.
    EXPECT_NE(out.str().find("没有要添加的节假日，未做任何更改。"), std::string::npos) << out.str();
    EXPECT_EQ(savedNames().size(), 4u);
}

// Both refusals return 1. The fixture never creates planFolder, so its absence afterwards shows
// that the command stopped before it wrote anything there.
TEST_F(ImportCommandTest, aRunningProgramOrABadFileChangesNothing)
{
    running = true;
    EXPECT_EQ(run({kCalendar, {}, {}, true}), 1);
    EXPECT_NE(err.str().find("Sonavell 正在运行"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(planFolder));

    running = false;
    const std::filesystem::path text = home.root() / "notes.ics";
    // The name ends in .ics but the text is no calendar, so it is the content that gets the file
    // refused.
    test::writeFile(text, "Holidays: 1 May\n");
    EXPECT_EQ(run({text.string(), {}, {}, true}), 1);
    EXPECT_EQ(err.str(), "这不是 iCalendar 日历文件（.ics），没有导入任何节假日。\n");
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(std::filesystem::exists(planFolder));
}

// Exit code 2 stands for a request that can't be used, apart from the 1 of a refused import. The
// three cases are a day that February lacks, a year of five digits, and a first day that comes
// after the last.
TEST_F(ImportCommandTest, daysThatNoPlanFileHoldsShowTheUsage)
{
    for (const ImportRequest& request : {ImportRequest {kCalendar, "2026-02-30", {}, true},
                                         ImportRequest {kCalendar, {}, "10000-01-01", true},
                                         ImportRequest {kCalendar, "2027-01-01", "2026-12-31", true}}) {
        EXPECT_EQ(run(request), 2) << request.from.value_or("") << " " << request.to.value_or("");
        EXPECT_NE(err.str().find("sonavell --import-holidays"), std::string::npos) << err.str();
    }
    EXPECT_FALSE(std::filesystem::exists(planFolder));
}

// A calendar with make-up workdays: they are listed with the weekday they ring as, and --yes
// adds them to the school calendar beside what it holds, a date it has already left as it is.
TEST_F(ImportCommandTest, makeupWorkdaysArePrintedAndAddedToTheSchoolCalendar)
{
    using namespace std::chrono;
    SchoolCalendar calendar;
    calendar.dayTypes = {u"正常日", u"考试日"};
    // This date is also a make-up workday in kChina2025. Its weekday and name differ from what the
    // import would write, so an overwrite would show in the comparisons below.
    calendar.makeupWorkdays[sys_days(2025y / January / 26)] = {3, u"春节补课"};
    std::filesystem::create_directories(planFolder);
    ASSERT_EQ(saveSchoolCalendar(planFolder, calendar), 0);
    // 6 is Saturday, printed as 周六; the fixture's default of 1 is Monday.
    makeupWeekday = 6;

    // The 2025 days are found although the clock stands in 2026 and the request names no window.
    EXPECT_EQ(run({kChina2025, {}, {}, false}), 0) << err.str();
    EXPECT_NE(out.str().find("将添加 8 个节假日：\n"), std::string::npos) << out.str();
    // The file has five make-up workdays: four are new and one is held. The held one is listed as
    // the import would have it, with the file's name and Saturday, not with the 3 and the name
    // that the school calendar keeps.
    EXPECT_NE(out.str().find("将添加 4 个调休上班日（这些日子照常响铃）：\n"
                             "  2025-02-08  春节(班)  调休上班（按周六）\n"
                             "  2025-04-27  劳动节(班)  调休上班（按周六）\n"
                             "  2025-09-28  国庆节(班)  调休上班（按周六）\n"
                             "  2025-10-11  国庆节(班)  调休上班（按周六）\n"
                             "校历中已有，不再添加 1 个调休上班日：\n"
                             "  2025-01-26  春节(班)  调休上班（按周六）\n"),
              std::string::npos)
        << out.str();
    // The preview must leave both stores alone: the school calendar reads back equal, and no
    // holiday file has appeared beside it.
    EXPECT_EQ(loadSchoolCalendar(planFolder).calendar, calendar);
    EXPECT_FALSE(std::filesystem::exists(planFolder / "holiday_c"));

    EXPECT_EQ(run({kChina2025, {}, {}, true}), 0) << err.str();
    EXPECT_NE(out.str().find("已添加 8 个节假日、4 个调休上班日。\n"), std::string::npos) << out.str();
    EXPECT_EQ(savedNames().size(), 8u);
    // Starting from a copy of the old calendar keeps 2025-01-26 with its weekday 3 and its own
    // name; only the four new dates get weekday 6.
    SchoolCalendar expected = calendar;
    expected.makeupWorkdays[sys_days(2025y / February / 8)] = {6, u"春节(班)"};
    expected.makeupWorkdays[sys_days(2025y / April / 27)] = {6, u"劳动节(班)"};
    expected.makeupWorkdays[sys_days(2025y / September / 28)] = {6, u"国庆节(班)"};
    expected.makeupWorkdays[sys_days(2025y / October / 11)] = {6, u"国庆节(班)"};
    EXPECT_EQ(loadSchoolCalendar(planFolder).calendar, expected);

    EXPECT_EQ(run({kChina2025, {}, {}, true}), 0);
    EXPECT_NE(out.str().find("没有要添加的节假日或调休上班日，未做任何更改。"), std::string::npos) << out.str();
}

// A school calendar file that does not read is never written over, and nothing is added
// beside it: the holidays would otherwise be half of the import.
TEST_F(ImportCommandTest, aSchoolCalendarThatDoesNotReadChangesNothing)
{
    std::filesystem::create_directories(planFolder);
    const std::string broken = "sonavell-school-calendar 1\nmakeup\t2025-13-40\t1\tx\n";
    test::writeFile(planFolder / kSchoolCalendarFileName, broken);
    EXPECT_EQ(run({kChina2025, {}, {}, true}), 1);
    EXPECT_NE(err.str().find("第 2 行无法识别，未做任何更改。"), std::string::npos) << err.str();
    // The file must be the same to the byte, so that whoever repairs it by hand still finds all of
    // its text.
    EXPECT_EQ(test::readFile(planFolder / kSchoolCalendarFileName), broken);
    EXPECT_FALSE(std::filesystem::exists(planFolder / "holiday_c"));
}

// With no school calendar to hold 2025-01-26, all five make-up workdays are added, against four in
// the test above. They ring as weekday 1, the fixture's default.
TEST_F(ImportCommandTest, intoANewPlanFolderBothKindsAreSavedRingingAsMonday)
{
    EXPECT_EQ(run({kChina2025, {}, {}, true}), 0) << err.str();
    EXPECT_EQ(savedNames().size(), 8u);
    const SchoolCalendarLoad calendar = loadSchoolCalendar(planFolder);
    ASSERT_FALSE(calendar.refused);
    ASSERT_EQ(calendar.calendar.makeupWorkdays.size(), 5u);
    for (const auto& [date, workday] : calendar.calendar.makeupWorkdays)
        EXPECT_EQ(workday.ringsAsWeekday, 1u) << toUtf8(workday.name);
}
