#pragma once
// What the program found out about bells that it did not play or may not play: pre-flight
// warnings and their clearing, missed plays, the state of the system clock and records that
// could not be written. Each notice
// is a line of noticeLog.txt beside playLog.txt, in the play log's shape, and goes to every
// listener (the window, the alerts).

#include "calendar/Clock.h"
#include "playback/LogFileAppender.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

enum class NoticeCategory {
    preflightWarning, // "预检警告"
    preflightCleared, // "预检恢复"
    missedPlay,       // "错过播放"
    clockUnsynced,    // "时钟未同步"
    clockSynced,      // "时钟已同步"
    recordWriteFailed, // "日志写入失败": playLog.txt, noticeLog.txt or the state file
};

std::u16string_view noticeCategoryText(NoticeCategory category);

// The reasons a notice gives.
namespace noticeReason {
inline constexpr std::u16string_view contentMissing = u"找不到播放内容";
inline constexpr std::u16string_view notDecodable = u"文件无法解码";
inline constexpr std::u16string_view noOutputDevice = u"没有可用的音频输出设备";
// Followed by the name of a configured output that cannot be opened.
inline constexpr std::u16string_view outputMissingPrefix = u"找不到音频输出设备：";
inline constexpr std::u16string_view muted = u"已静音";
inline constexpr std::u16string_view volumeZero = u"音量为零";
inline constexpr std::u16string_view notRunning = u"程序未运行";
inline constexpr std::u16string_view clockJumped = u"时钟跳过了播放时刻";
inline constexpr std::u16string_view diskFull = u"磁盘空间不足";
inline constexpr std::u16string_view quotaFull = u"磁盘配额已用完";
inline constexpr std::u16string_view notWritable = u"没有写入权限";
// Followed by the system's own words for the error.
inline constexpr std::u16string_view writeError = u"写入出错：";
// Followed by the synthesizer's words; the plan's file plays instead.
inline constexpr std::u16string_view speechFailed = u"语音无法合成，将播放计划的文件：";
} // namespace noticeReason

struct Notice {
    SystemTime time; // when it was written
    NoticeCategory category = NoticeCategory::preflightWarning;
    // Of the occurrence it concerns; empty for the clock notices. A record that could not be
    // written has only the file, as its contentPath.
    std::u16string planName;
    SystemTime occurrence;
    std::u16string contentPath;
    std::u16string reason;
};

class NoticeLog {
public:
    static constexpr std::uintmax_t kRestartSize = 5 * 1024 * 1024;

    NoticeLog(std::filesystem::path logFile, const Clock& clock);

    const std::filesystem::path& logFile() const { return m_logFile; }

    // Stamps the notice with the current time, appends its line and tells the listeners.
    // A line the disk refuses waits and goes in before the next one (LogFileAppender).
    void add(Notice notice);
    void addListener(std::function<void(const Notice&)> listener) { m_listeners.push_back(std::move(listener)); }
    // Told, after the notice's own listeners, when the file refuses lines and when it takes
    // them again.
    void setWriteListener(std::function<void(const LogWriteReport&)> listener) { m_writeListener = std::move(listener); }
    // The waiting lines are tried again.
    void retryWaiting();
    // The lines not yet in the file, oldest first, without their line ends.
    std::vector<std::u16string> waitingLines() const;

    // The message as the file shows it: "名称：…" with the fields joined by " ◆ ", or the
    // clock's sentence.
    static std::u16string messageText(const Notice& notice);
    // The whole line without its line end.
    static std::u16string lineText(const Notice& notice);

private:
    void tell(const std::vector<LogWriteReport>& reports) const;

    std::filesystem::path m_logFile;
    const Clock& m_clock;
    LogFileAppender m_appender;
    std::vector<std::function<void(const Notice&)>> m_listeners;
    std::function<void(const LogWriteReport&)> m_writeListener;
};

} // namespace sonavell
