/*
 * Follows notices from add() to the two places they end up: a line in the log file and a call to
 * each registered listener. A fake clock fixes the time stamp, so the whole file can be compared
 * as one string. The second test replaces the log's name with a link and checks that the target is
 * left alone.
 */
#include "playback/NoticeLog.h"

#include "FakeClock.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;

TEST(NoticeLogTest, WritesEveryCategoryInThePlayLogShapeAndTellsTheListeners)
{
    test::TempHome home;
    // The stamp is the time of writing, not of the occurrence, and its 400 milliseconds do not
    // show: the lines begin with 07:55:03.
    test::FakeClock clock {at(2024, 3, 4, 7, 55, 3, 400)};
    const auto file = home.configHome() / "Sonavell" / "noticeLog.txt";
    NoticeLog log(file, clock);
    std::vector<std::u16string> heard;
    log.addListener([&](const Notice& notice) { heard.push_back(NoticeLog::messageText(notice)); });

    Notice warning;
    warning.category = NoticeCategory::preflightWarning;
    warning.planName = u"早铃";
    warning.occurrence = at(2024, 3, 4, 8, 0);
    // The line break in the path must come out as a space, otherwise one notice would spread over
    // two lines of the log.
    warning.contentPath = u"/srv/bell\n.mp3";
    warning.reason = std::u16string(noticeReason::contentMissing);
    log.add(warning);
    // The copy still carries the reason, yet the expected line for this category ends at the path.
    Notice cleared = warning;
    cleared.category = NoticeCategory::preflightCleared;
    log.add(cleared);
    Notice missed = warning;
    missed.category = NoticeCategory::missedPlay;
    missed.reason = std::u16string(noticeReason::notRunning);
    log.add(missed);
    for (NoticeCategory clockCategory : {NoticeCategory::clockUnsynced, NoticeCategory::clockSynced}) {
        // Plan name, occurrence and path stay at their defaults, and the clock lines show none of
        // them.
        Notice notice;
        notice.category = clockCategory;
        log.add(notice);
    }

    EXPECT_EQ(test::readFile(file),
              "2024-03-04 07:55:03   预检警告        名称：早铃 ◆ 2024-03-04 08:00 ◆ /srv/bell .mp3 ◆ 找不到播放内容\r\n"
              "2024-03-04 07:55:03   预检恢复        名称：早铃 ◆ 2024-03-04 08:00 ◆ /srv/bell .mp3\r\n"
              "2024-03-04 07:55:03   错过播放        名称：早铃 ◆ 2024-03-04 08:00 ◆ /srv/bell .mp3 ◆ 程序未运行\r\n"
              "2024-03-04 07:55:03   时钟未同步        系统时钟未与时间服务器同步\r\n"
              "2024-03-04 07:55:03   时钟已同步        系统时钟已与时间服务器同步\r\n");
    // ASSERT stops the test here, since heard[3] below would be out of range with fewer messages.
    // Index 3 is the first clock notice, after the three about the plan.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[3], u"系统时钟未与时间服务器同步");
}

TEST(NoticeLogTest, NeverFollowsALinkAtItsName)
{
    test::TempHome home;
    test::FakeClock clock;
    const auto target = home.root() / "elsewhere.txt";
    test::writeFile(target, "keep");
    // The folder has to exist before a link can be created in it.
    std::filesystem::create_directories(home.root() / "settings");
    std::filesystem::create_symlink(target, home.root() / "settings" / "noticeLog.txt");
    NoticeLog log(home.root() / "settings" / "noticeLog.txt", clock);
    Notice notice;
    notice.category = NoticeCategory::clockUnsynced;
    log.add(notice);
    EXPECT_EQ(test::readFile(target), "keep");
}

} // namespace
} // namespace sonavell
