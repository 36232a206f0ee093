/*
 * Writes entries with AuditLog into a temporary home and reads them back, under a clock the test
 * sets so that whole lines can be compared byte for byte. Entries go in through record() and come
 * out through newestFirst(), which skips a number of the newest entries, returns at most a page of
 * the next ones and tells whether older ones remain.
 */
#include "audit/AuditLog.h"

#include "FakeClock.h"
#include "TempHome.h"
#include "text/Text.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;

TEST(AuditLogTest, WritesOneTabSeparatedLineAnEntryThatReadsBackNewestFirst)
{
    test::TempHome home;
    test::FakeClock clock {at(2027, 1, 1, 8, 0, 5)};
    const auto file = home.root() / "settings" / "auditLog.txt";
    AuditLog log(file, clock);
    log.record(u"张三@127.0.0.1", u"登录");
    clock.advanceSeconds(60);
    // Tabs and line breaks inside a field never split the line.
    log.record(std::u16string(auditActor::window), u"修改每天计划",
               AuditLog::change(u"名称：早铃\t08:00", u"名称：早铃\n08:05"));

    EXPECT_EQ(test::readFile(file), "2027-01-01 08:00:05\t张三@127.0.0.1\t登录\t\r\n"
                                    "2027-01-01 08:01:05\t窗口程序\t修改每天计划\t名称：早铃 08:00 → 名称：早铃 08:05\r\n");
    // Starts as true, so the false below shows that the call set it.
    bool more = true;
    const std::vector<AuditEntry> page = log.newestFirst(0, 10, &more);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_FALSE(more);
    EXPECT_EQ(page[0].actor, u"窗口程序");
    EXPECT_EQ(page[0].detail, u"名称：早铃 08:00 → 名称：早铃 08:05");
    EXPECT_EQ(page[1].time, u"2027-01-01 08:00:05");
    EXPECT_EQ(page[1].action, u"登录");
    EXPECT_EQ(page[1].detail, u"");
}

TEST(AuditLogTest, PagesFromTheNewest)
{
    test::TempHome home;
    test::FakeClock clock;
    AuditLog log(home.root() / "auditLog.txt", clock);
    for (int k = 0; k < 5; ++k)
        log.record(std::u16string(auditActor::bus), u"停止", fromUtf8(std::to_string(k)));
    bool more = false;
    // The details run from 0 to 4, with 4 the newest. Skipping two leaves 2 and 1 for the page,
    // and 0 is still to come.
    std::vector<AuditEntry> page = log.newestFirst(2, 2, &more);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].detail, u"2");
    EXPECT_EQ(page[1].detail, u"1");
    EXPECT_TRUE(more);
    page = log.newestFirst(4, 2, &more);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].detail, u"0");
    EXPECT_FALSE(more);
    // Skipping more entries than the five there are gives an empty page.
    EXPECT_TRUE(log.newestFirst(9, 2, &more).empty());
}

TEST(AuditLogTest, StaysWithinItsBoundAndCutsLongFields)
{
    test::TempHome home;
    test::FakeClock clock;
    const auto file = home.root() / "auditLog.txt";
    AuditLog log(file, clock, 4096);
    // Each of these characters takes 3 bytes in UTF-8, so one uncut detail would be 15000 bytes,
    // far over the 4096 given to the log.
    const std::u16string huge(5000, u'铃');
    for (int k = 0; k < 50; ++k)
        log.record(u"admin@::1", u"添加用户", huge);
    // One line is at most the four fields' bound; the file starts anew past the bound.
    EXPECT_LT(std::filesystem::file_size(file), 4096u + 4 * AuditLog::kMaxFieldUnits * 3 + 8);
    const std::vector<AuditEntry> page = log.newestFirst(0, 1);
    ASSERT_EQ(page.size(), 1u);
    // The limit counts UTF-16 units, not bytes.
    EXPECT_EQ(page[0].detail.size(), AuditLog::kMaxFieldUnits);
    EXPECT_EQ(page[0].actor, u"admin@::1");
}

} // namespace
} // namespace sonavell
