#pragma once
// What the program found out about bells that it did not play or may not play: pre-flight
// warnings and their clearing, missed plays and the state of the system clock. Each notice
// is a line of noticeLog.txt beside playLog.txt, in the play log's shape, and goes to every
// listener (the window, the alerts).

#include "calendar/Clock.h"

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
} // namespace noticeReason

struct Notice {
    SystemTime time; // when it was written
    NoticeCategory category = NoticeCategory::preflightWarning;
    // Of the occurrence it concerns; empty for the clock notices.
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
    void add(Notice notice);
    void addListener(std::function<void(const Notice&)> listener) { m_listeners.push_back(std::move(listener)); }

    // The message as the file shows it: "名称：…" with the fields joined by " ◆ ", or the
    // clock's sentence.
    static std::u16string messageText(const Notice& notice);
    // The whole line without its line end.
    static std::u16string lineText(const Notice& notice);

private:
    std::filesystem::path m_logFile;
    const Clock& m_clock;
    std::vector<std::function<void(const Notice&)>> m_listeners;
};

} // namespace sonavell
