/*
 * Drives the play log with a hand-set clock and compares what reaches its two outputs: the UTF-8
 * file, byte for byte, and the rows of a recording pane. The first tests cover line format,
 * cutting, restart by size and whatever may stand in the way of the file. The later ones mount a
 * small tmpfs and fill it, so that writes fail with ENOSPC. They then follow the refused lines
 * through waitingLines, retryWaiting and the write listener's reports until they land or are given
 * up. The notice log is put through the same full disk. These disk tests skip themselves where
 * mounting is not permitted.
 */
#include "playback/PlayLog.h"

#include "playback/NoticeLog.h"

#include "text/Text.h"

#include "FakeClock.h"
#include "RecordingViews.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::at;

std::string utf8(const std::u16string& s) { return toUtf8(s); }

class PlayLogTest : public ::testing::Test {
protected:
    PlayLogTest()
        : logFile(home.configHome() / "Sonavell" / "playLog.txt")
        , log(logFile, clock)
    {
        log.setView(&pane);
    }

    // Declaration order matters: logFile is built from home, and log from logFile and clock, so
    // these must stay above the members that use them.
    test::TempHome home;
    // The quarter second never shows up in the expected lines: stamps stop at whole seconds,
    // 08:00:05.
    test::FakeClock clock {at(2014, 5, 6, 8, 0, 5, 250)};
    fs::path logFile;
    test::RecordingLogView pane;
    PlayLog log;
};

TEST_F(PlayLogTest, WritesExactLineBytesAndPaneRow)
{
    log.logOutcome(PlayOutcome::completed, u"早操", u"/srv/music", u"300 秒");
    // 61 seconds turn 08:00:05 into 08:01:06, so the second stamp differs in both minute and
    // second and a stale time would show.
    clock.advanceSeconds(61);
    log.logOutcome(PlayOutcome::contentNotFound, u"午休", u"/srv/gone");

    // Stamp, three spaces, category, eight spaces, message, CR LF. The message repeats the
    // category, and the not-found form joins the path with a full-width colon in place of the
    // diamond.
    EXPECT_EQ(test::readFile(logFile),
              "2014-05-06 08:00:05   成功完成        名称：早操 ◆ 成功完成 ◆ /srv/music ◆ 300 秒\r\n"
              "2014-05-06 08:01:06   找不到播放内容        名称：午休 ◆ 找不到播放内容：/srv/gone\r\n");
    ASSERT_EQ(pane.rows.size(), 2u);
    EXPECT_EQ(utf8(pane.rows[0].time), "2014-05-06 08:00:05");
    EXPECT_EQ(utf8(pane.rows[0].category), "成功完成");
    EXPECT_EQ(utf8(pane.rows[0].message), "名称：早操 ◆ 成功完成 ◆ /srv/music ◆ 300 秒");
}

TEST_F(PlayLogTest, LineBreaksInAFileNameStayOnTheLine)
{
    // Each line break character becomes one space, so "two\nlines\r.mp3" turns into "two lines
    // .mp3". Left as it was, one outcome would spread over several lines of the file. The pane
    // gets the same cleaned text.
    log.logOutcome(PlayOutcome::playFailed, u"早操", u"/srv/two\nlines\r.mp3", u"错误");

    EXPECT_EQ(test::readFile(logFile),
              "2014-05-06 08:00:05   播放失败        名称：早操 ◆ 播放失败 ◆ /srv/two lines .mp3 ◆ 错误\r\n");
    ASSERT_EQ(pane.rows.size(), 1u);
    EXPECT_EQ(utf8(pane.rows[0].message), "名称：早操 ◆ 播放失败 ◆ /srv/two lines .mp3 ◆ 错误");
}

TEST(PlayLogMessage, EveryOutcomeHasItsFormat)
{
    struct Case { PlayOutcome outcome; const char* message; const char* category; };
    // Path and detail are passed for each case, but three formats leave the detail out: not found,
    // stopped by the user and stopped by shutdown. The last entry shows that a value without a
    // format gives an empty message and an empty category.
    const Case cases[] = {
        {PlayOutcome::completed, "名称：N ◆ 成功完成 ◆ P ◆ D", "成功完成"},
        {PlayOutcome::contentNotFound, "名称：N ◆ 找不到播放内容：P", "找不到播放内容"},
        {PlayOutcome::userStopped, "名称：N ◆ 用户终止播放 ◆ P", "用户终止播放"},
        {PlayOutcome::playFailed, "名称：N ◆ 播放失败 ◆ P ◆ D", "播放失败"},
        {PlayOutcome::playError, "名称：N ◆ 播放异常 ◆ P ◆ D", "播放异常"},
        {PlayOutcome::shutdownStopped, "名称：N ◆ 关机终止播放 ◆ P", "关机终止播放"},
        {PlayOutcome::preempted, "名称：N ◆ 被优先播放终止 ◆ P ◆ D", "被优先播放终止"},
        {PlayOutcome::missed, "名称：N ◆ 错过播放 ◆ P ◆ D", "错过播放"},
        {PlayOutcome::emergencyStarted, "名称：N ◆ 紧急广播开始 ◆ P ◆ D", "紧急广播开始"},
        {PlayOutcome::emergencyEnded, "名称：N ◆ 紧急广播结束 ◆ P ◆ D", "紧急广播结束"},
        {PlayOutcome(10), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(PlayLog::messageText(c.outcome, u"N", u"P", u"D")), c.message);
        EXPECT_EQ(utf8(std::u16string(categoryText(c.outcome))), c.category);
    }
}

TEST_F(PlayLogTest, LongMessagesAreCutWithoutSplittingCharacters)
{
    // 3000 CJK characters: 2047 units in the message, and a file line cut at a character
    // boundary below 2048 bytes.
    const std::u16string name(3000, u'音');
    log.logOutcome(PlayOutcome::userStopped, name, u"/x");
    ASSERT_EQ(pane.rows.size(), 1u);
    EXPECT_EQ(pane.rows[0].message.size(), 2047u);

    const std::string line = test::readFile(logFile);
    // Guards the substr calls below: with fewer than two bytes, size() - 2 would wrap around and
    // substr would throw.
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const std::string body = line.substr(0, line.size() - 2);
    EXPECT_LE(body.size(), 2047u);
    // Together with the modulo check below this allows a single length. Before the name stand 57
    // bytes: 19 of stamp, 3 spaces, 18 of category, 8 spaces and 9 of label. The remaining 1990
    // hold 663 characters of three bytes, so the body ends at 2046.
    EXPECT_GT(body.size(), 2047u - 3);
    EXPECT_EQ(toUtf8(fromUtf8(body)), body); // still valid UTF-8
    EXPECT_EQ((body.size() - std::string("2014-05-06 08:00:05   用户终止播放        名称：").size()) % 3, 0u);

    // A character outside the basic plane is never cut in half.
    std::u16string wide(2046, u'a');
    wide += u"\U0001F514\U0001F514";
    // 2046 letters and two surrogate pairs make 2050 units. A plain cut at 2047 would keep half of
    // the first pair, so the text must stop at 2046. The entry is built by hand because append
    // takes a finished message and adds no name or path around it.
    LogEntry entry {clock.localTime(), PlayOutcome::completed, wide};
    log.append(entry);
    EXPECT_EQ(pane.rows.back().message, std::u16string(2046, u'a'));
}

TEST_F(PlayLogTest, PaneKeepsSixtyFiveRowsAndFileKeepsAll)
{
    // p0 to p65 are 66 rows, one more than the pane holds, so exactly one removal is expected and
    // p1 becomes the first row.
    for (int i = 0; i < 66; ++i)
        log.logOutcome(PlayOutcome::userStopped, u"p" + decimal(i), u"/x");
    EXPECT_EQ(pane.firstRowsRemoved, 1);
    ASSERT_EQ(pane.rows.size(), 65u);
    EXPECT_EQ(utf8(pane.rows.front().message), "名称：p1 ◆ 用户终止播放 ◆ /x");
    EXPECT_EQ(utf8(pane.rows.back().message), "名称：p65 ◆ 用户终止播放 ◆ /x");

    const std::string file = test::readFile(logFile);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 66);
}

TEST_F(PlayLogTest, RestartsAtFiveMebibytes)
{
    struct Case { std::uintmax_t size; bool restarted; };
    // The limit is 5 * 1024 * 1024 bytes and is compared with the size before the line is added.
    // At 5,242,880 the file starts over and holds the new line alone. One byte less and the line
    // is appended, so a file may end up past the limit.
    for (const Case c : {Case {5'242'880, true}, Case {5'242'879, false}}) {
        // The file is replaced behind the log's back between the two cases, so the log has to look
        // at its real size at each append.
        test::writeFile(logFile, std::string(c.size, 'x'));
        log.logOutcome(PlayOutcome::userStopped, u"n", u"/p");
        const std::string line = "2014-05-06 08:00:05   用户终止播放        名称：n ◆ 用户终止播放 ◆ /p\r\n";
        EXPECT_EQ(fs::file_size(logFile), (c.restarted ? 0 : c.size) + line.size()) << c.size;
        if (c.restarted) {
            EXPECT_EQ(test::readFile(logFile), line);
        }
    }
}

TEST_F(PlayLogTest, ReadOnlyLogIsMadeWritableAndAppended)
{
    test::writeFile(logFile, "old\r\n");
    fs::permissions(logFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    log.logOutcome(PlayOutcome::userStopped, u"n", u"/p");
    // Root can write whatever the mode bits say, so a successful append alone would prove little;
    // the owner's write bit is checked by itself.
    EXPECT_NE(fs::status(logFile).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(test::readFile(logFile).substr(0, 5), "old\r\n");
    EXPECT_GT(fs::file_size(logFile), 5u);
}

TEST_F(PlayLogTest, ObstaclesAreCleared)
{
    // A folder named playLog.txt, with contents.
    test::writeFile(logFile / "inner" / "file", "x");
    log.logOutcome(PlayOutcome::userStopped, u"n", u"/p");
    ASSERT_TRUE(fs::is_regular_file(logFile));
    // The stamp is 19 characters long. Finding it at offset 0 shows that the line opens a new
    // file.
    EXPECT_EQ(test::readFile(logFile).substr(0, 19), "2014-05-06 08:00:05");

    // A file where the folder must be, and missing parents.
    fs::remove_all(home.configHome());
    test::writeFile(home.configHome() / "Sonavell", "not a folder");
    log.logOutcome(PlayOutcome::userStopped, u"n", u"/p");
    EXPECT_TRUE(fs::is_directory(home.configHome() / "Sonavell"));
    EXPECT_TRUE(fs::is_regular_file(logFile));
}

TEST_F(PlayLogTest, FifoInPlaceOfTheLogNeitherBlocksNorIsWritten)
{
    fs::create_directories(logFile.parent_path());
    ASSERT_EQ(mkfifo(logFile.c_str(), 0600), 0);
    // Opening a FIFO for writing normally blocks until someone opens it for reading, so the append
    // runs on another thread and is given ten seconds.
    auto appended = std::async(std::launch::async, [&] { log.logOutcome(PlayOutcome::userStopped, u"n", u"/p"); });
    const bool finished = appended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // Release the blocked writer so that the test ends.
        const int reader = ::open(logFile.c_str(), O_RDONLY | O_NONBLOCK);
        // The non-blocking reader lets a writer stuck in open go on. It is closed only after the
        // wait, because writing to a pipe without a reader raises SIGPIPE and would end the test
        // program.
        appended.wait();
        ::close(reader);
    }
    EXPECT_TRUE(finished) << "appending to a FIFO blocked";
    EXPECT_EQ(pane.rows.size(), 1u);
}

TEST(PlayLogUnwritable, IsSilentAndStillAddsThePaneRow)
{
    // Nothing can be created below /proc, not even by root.
    test::FakeClock clock;
    test::RecordingLogView pane;
    PlayLog log("/proc/sonavell-no-such-folder/playLog.txt", clock);
    log.setView(&pane);
    log.logOutcome(PlayOutcome::playFailed, u"n", u"/p", u"e");
    EXPECT_FALSE(fs::exists("/proc/sonavell-no-such-folder"));
    ASSERT_EQ(pane.rows.size(), 1u);
    EXPECT_EQ(utf8(pane.rows[0].category), "播放失败");
}

// No view is set here, and the log must cope with that. The folder "log" does not exist beforehand
// either, so it has to be made by the append. The stamp shows the fake clock's starting time,
// 2024-03-04 08:00:00.
TEST(PlayLogWithoutPane, WritesTheFileOnly)
{
    test::TempHome home;
    test::FakeClock clock;
    PlayLog log(home.root() / "log" / "playLog.txt", clock);
    log.logOutcome(PlayOutcome::shutdownStopped, u"n", u"/p");
    EXPECT_EQ(test::readFile(home.root() / "log" / "playLog.txt"),
              "2024-03-04 08:00:00   关机终止播放        名称：n ◆ 关机终止播放 ◆ /p\r\n");
}

} // namespace
} // namespace sonavell

namespace sonavell {
namespace {

// A tmpfs of `bytes` mounted on a fresh folder for one test; root only.
class SmallDisk {
public:
    // A failed mount does not throw; tests ask mounted() and skip with the reason. Each test
    // declares the disk after its TempHome, so the unmount comes before the home folder is
    // destroyed.
    SmallDisk(const fs::path& folder, std::size_t bytes) : m_folder(folder)
    {
        fs::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        // errno is kept at once, since later calls may overwrite it before the skip message is
        // printed.
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallDisk()
    {
        // MNT_DETACH takes the mount out of the tree even if a file on it is still open, where a
        // plain unmount would fail as busy.
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

    // Writes a file until the disk is full.
    void fill(const fs::path& file) const
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        // The last write may be a short one; the loop ends with the next, which finds no room and
        // returns -1.
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

private:
    fs::path m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

// Each line of the log whole: a stamp at its start and CR LF at its end.
bool everyLineWhole(const std::string& text)
{
    // Steps from line start to line start. A torn tail has no CR LF, and a line glued to a
    // fragment does not begin with the year the test clock is set to; both give false. An empty
    // text passes.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos || text.compare(start, 5, "2014-") != 0)
            return false;
        start = end + 2;
    }
    return true;
}

// Flattens reports to short strings, so a test can compare a whole sequence, order included, in
// one expectation. A failure carries its error text, the other two kinds their line count.
std::vector<std::string> reportNames(const std::vector<LogWriteReport>& reports)
{
    std::vector<std::string> names;
    for (const LogWriteReport& report : reports) {
        switch (report.kind) {
        case LogWriteReport::Kind::failed: names.push_back("failed " + std::string(std::strerror(report.error))); break;
        case LogWriteReport::Kind::caughtUp: names.push_back("caught up " + std::to_string(report.lines)); break;
        case LogWriteReport::Kind::lost: names.push_back("lost " + std::to_string(report.lines)); break;
        }
    }
    return names;
}

TEST(PlayLogFullDisk, ARefusedLineWaitsWholeAndGoesInBeforeTheNextOnceThereIsRoom)
{
    test::TempHome home;
    SmallDisk disk(home.root() / "disk", 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(disk.error()) << "); run as root";
    const fs::path logFile = home.root() / "disk" / "playLog.txt";
    test::FakeClock clock {at(2014, 5, 6, 8, 0, 5, 250)};
    PlayLog log(logFile, clock);
    std::vector<LogWriteReport> reports;
    log.setWriteListener([&](const LogWriteReport& report) { reports.push_back(report); });
    const std::u16string longPath = u"/srv/" + std::u16string(1800, u'x') + u".mp3";

    log.logOutcome(PlayOutcome::completed, u"first", u"/p", u"1 秒");
    disk.fill(home.root() / "disk" / "filler");
    // Long lines until one does not fit: the first that fails is cut mid-line by the disk.
    std::uintmax_t sizeBefore = 0;
    // The filler takes the free pages, but the log's last page still has room. With 4 KiB pages
    // the first line uses 92 bytes and each long one 1894, so two fit (3880) and the third runs
    // out at 4096. An unchanged size afterwards means that the part already written was taken
    // back.
    for (int i = 0; i < 8; ++i) {
        sizeBefore = fs::file_size(logFile);
        log.logOutcome(PlayOutcome::playFailed, u"long", longPath, u"e");
        if (fs::file_size(logFile) == sizeBefore)
            break;
    }
    EXPECT_EQ(fs::file_size(logFile), sizeBefore) << "no line was refused by the full disk";
    EXPECT_TRUE(everyLineWhole(test::readFile(logFile)));
    EXPECT_EQ(reportNames(reports), std::vector<std::string> {"failed " + std::string(std::strerror(ENOSPC))});
    // Still full: the next line waits behind the first, and nothing is said again.
    log.logOutcome(PlayOutcome::contentNotFound, u"short", u"/q");
    // The short line needs only 98 bytes and would fit into the rest of that page. It waits all
    // the same, because going ahead would put it before the older long line.
    ASSERT_EQ(log.waitingLines().size(), 2u);
    EXPECT_EQ(utf8(log.waitingLines()[1]), "2014-05-06 08:00:05   找不到播放内容        名称：short ◆ 找不到播放内容：/q");
    EXPECT_EQ(reports.size(), 1u);

    fs::remove(home.root() / "disk" / "filler");
    log.logOutcome(PlayOutcome::userStopped, u"after", u"/p");
    const std::string text = test::readFile(logFile);
    EXPECT_TRUE(everyLineWhole(text));
    const std::string refused = toUtf8(PlayLog::messageText(PlayOutcome::playFailed, u"long", longPath, u"e"));
    EXPECT_EQ(text.substr(sizeBefore),
              "2014-05-06 08:00:05   播放失败        " + refused + "\r\n"
              "2014-05-06 08:00:05   找不到播放内容        名称：short ◆ 找不到播放内容：/q\r\n"
              "2014-05-06 08:00:05   用户终止播放        名称：after ◆ 用户终止播放 ◆ /p\r\n");
    EXPECT_TRUE(log.waitingLines().empty());
    // Three lines, not two: both waiting ones and the new one that went in with them.
    EXPECT_EQ(reportNames(reports)[1], "caught up 3");
}

TEST(PlayLogFullDisk, WaitingLinesWhosePlaceWasTakenAreGivenUpAndRetriesNeedNoNewLine)
{
    test::TempHome home;
    SmallDisk disk(home.root() / "disk", 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(disk.error()) << "); run as root";
    const fs::path logFile = home.root() / "disk" / "playLog.txt";
    test::FakeClock clock {at(2014, 5, 6, 8, 0, 5, 250)};
    // Declared outside the block because both logs' listeners write into it by reference; it must
    // outlive them.
    std::vector<LogWriteReport> reports;
    const fs::path filler = home.root() / "disk" / "filler";

    {
        // Room again: a retry alone writes what waited.
        PlayLog log(logFile, clock);
        log.setWriteListener([&](const LogWriteReport& report) { reports.push_back(report); });
        disk.fill(filler);
        log.logOutcome(PlayOutcome::shutdownStopped, u"waits", std::u16string(1500, u'w'));
        ASSERT_EQ(log.waitingLines().size(), 1u);
        fs::remove(filler);
        log.retryWaiting();
        EXPECT_TRUE(log.waitingLines().empty());
        EXPECT_TRUE(test::readFile(logFile).starts_with("2014-05-06 08:00:05   关机终止播放        名称：waits"));
    }
    reports.clear();
    // The second log starts on a missing file, so what it writes does not depend on the first
    // part.
    fs::remove(logFile);

    PlayLog log(logFile, clock);
    log.setWriteListener([&](const LogWriteReport& report) { reports.push_back(report); });
    log.logOutcome(PlayOutcome::completed, u"first", u"/p", u"1 秒");
    disk.fill(filler);
    // Long lines until the last page of the file has no room for one.
    for (int i = 0; i < 8 && log.waitingLines().empty(); ++i)
        log.logOutcome(PlayOutcome::playFailed, u"refused", std::u16string(1500, u'r'), u"e");
    // The loop ends as soon as one line waits. This makes sure that it ended for that reason and
    // not by running out of tries.
    ASSERT_EQ(log.waitingLines().size(), 1u);
    const std::string before = test::readFile(logFile);
    // Another writer's line lands meanwhile: the refused one would now come after a later one.
    fs::remove(filler);
    const std::string other = "2014-05-06 08:00:06   用户终止播放        名称：other ◆ 用户终止播放 ◆ /o\r\n";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the log looks at the file again.
    std::ofstream(logFile, std::ios::app | std::ios::binary) << other;
    log.logOutcome(PlayOutcome::userStopped, u"after", u"/p");
    const std::string text = test::readFile(logFile);
    EXPECT_EQ(text, before + other + "2014-05-06 08:00:05   用户终止播放        名称：after ◆ 用户终止播放 ◆ /p\r\n");
    EXPECT_TRUE(text.ends_with(other + "2014-05-06 08:00:05   用户终止播放        名称：after ◆ 用户终止播放 ◆ /p\r\n"));
    // The refused line is reported lost and does not count as caught up: the 1 is the new line
    // alone.
    EXPECT_EQ(reportNames(reports),
              (std::vector<std::string> {"failed " + std::string(std::strerror(ENOSPC)), "lost 1", "caught up 1"}));
}

TEST(NoticeLogFullDisk, TheRefusedNoticesWaitAndAreToldBeforeTheFailure)
{
    test::TempHome home;
    SmallDisk disk(home.root() / "disk", 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(disk.error()) << "); run as root";
    test::FakeClock clock {at(2014, 5, 6, 7, 59, 0)};
    NoticeLog notices(home.root() / "disk" / "noticeLog.txt", clock);
    std::vector<std::string> heard;
    notices.addListener([&](const Notice& notice) { heard.push_back(toUtf8(noticeCategoryText(notice.category))); });
    // Adds a notice from inside the log's own write report, so add must bear being re-entered.
    // Only a failure adds one, and the log stays quiet about further refusals while the first
    // lasts; otherwise each notice would bring forth the next.
    notices.setWriteListener([&](const LogWriteReport& report) {
        heard.push_back(reportNames({report})[0]);
        // What a player does with it: a notice of its own, which waits as well.
        Notice failure;
        failure.category = NoticeCategory::recordWriteFailed;
        failure.contentPath = u"/x/noticeLog.txt";
        failure.reason = writeFailureReason(report.error);
        if (report.kind == LogWriteReport::Kind::failed)
            notices.add(failure);
    });
    disk.fill(home.root() / "disk" / "filler");
    Notice missed;
    missed.category = NoticeCategory::missedPlay;
    missed.planName = u"早铃";
    missed.occurrence = at(2014, 5, 6, 7, 50);
    missed.contentPath = std::u16string(3000, u'm');
    missed.reason = std::u16string(noticeReason::notRunning);
    notices.add(missed);
    // The notice reaches its listeners before its failed write is reported, and the notice about
    // that failure comes last.
    EXPECT_EQ(heard, (std::vector<std::string> {"错过播放", "failed " + std::string(std::strerror(ENOSPC)), "日志写入失败"}));
    ASSERT_EQ(notices.waitingLines().size(), 2u);
    EXPECT_EQ(utf8(notices.waitingLines()[1]), "2014-05-06 07:59:00   日志写入失败        文件：/x/noticeLog.txt ◆ 磁盘空间不足");

    fs::remove(home.root() / "disk" / "filler");
    notices.retryWaiting();
    const std::string text = test::readFile(home.root() / "disk" / "noticeLog.txt");
    // The path of 3000 letters is too long to spell out, so only the two ends of the file are
    // compared; the CR LF before the second line shows that the first was closed properly.
    EXPECT_TRUE(text.starts_with("2014-05-06 07:59:00   错过播放        名称：早铃 ◆ 2014-05-06 07:50 ◆ mmm"));
    EXPECT_TRUE(text.ends_with("\r\n2014-05-06 07:59:00   日志写入失败        文件：/x/noticeLog.txt ◆ 磁盘空间不足\r\n"));
}

} // namespace
} // namespace sonavell
