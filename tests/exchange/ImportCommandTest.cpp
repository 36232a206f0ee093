// `sonavell --import-holidays FILE.ics [--from DAY] [--to DAY] [--yes]`, as the command line
// asks for it: what it prints, what it adds, and when it refuses.

#include "FakeClock.h"
#include "TempHome.h"

#include "ical/ImportCommand.h"
#include "plans/PlanStore.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace sonavell;
using namespace sonavell::ical;
using test::at;

namespace {

const std::string kCalendar = std::string(SONAVELL_SOURCE_DIR) + "/tests/exchange/calendars/public-holidays-google.ics";

class ImportCommandTest : public ::testing::Test {
protected:
    int run(const ImportRequest& request)
    {
        out.str({});
        err.str({});
        const ImportCommandContext context {planFolder, clock, [this] { return running; }, out, err};
        return runImportHolidaysCommand(request, context);
    }

    std::vector<std::string> savedNames()
    {
        PlanStore store(planFolder, clock);
        store.load(PlanKind::holiday);
        std::vector<std::string> names;
        for (const HolidayRange& r : store.holiday())
            names.push_back(toUtf8(textOf(r.name)) + " " + toUtf8(formatDate(r.dateRange.start)));
        return names;
    }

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
    std::ostringstream out;
    std::ostringstream err;
};

} // namespace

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
    EXPECT_EQ(savedNames(), (std::vector<std::string> {"校庆 2026-11-20", "国庆节 2026-10-01"}));
}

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
    EXPECT_NE(out.str().find("没有要添加的节假日，未做任何更改。"), std::string::npos) << out.str();
    EXPECT_EQ(savedNames().size(), 4u);
}

TEST_F(ImportCommandTest, aRunningProgramOrABadFileChangesNothing)
{
    running = true;
    EXPECT_EQ(run({kCalendar, {}, {}, true}), 1);
    EXPECT_NE(err.str().find("Sonavell 正在运行"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(planFolder));

    running = false;
    const std::filesystem::path text = home.root() / "notes.ics";
    test::writeFile(text, "Holidays: 1 May\n");
    EXPECT_EQ(run({text.string(), {}, {}, true}), 1);
    EXPECT_EQ(err.str(), "这不是 iCalendar 日历文件（.ics），没有导入任何节假日。\n");
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(std::filesystem::exists(planFolder));
}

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
