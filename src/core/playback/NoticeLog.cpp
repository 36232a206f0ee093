#include "playback/NoticeLog.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "text/Text.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {
namespace {

constexpr std::size_t kMaxMessageUnits = 2047;

// The line goes on in one write, or the file is cut back to where it was: a notice is a
// whole line or none, and the next one always starts on its own line.
void appendWholeLine(const std::filesystem::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW,
                          0666);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t before = info.st_size;
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        // Nothing more can be done about a file that can neither grow nor shrink.
        if (written != bytes.size())
            [[maybe_unused]] const int cut = ::ftruncate(fd, before);
    }
    ::close(fd);
}

} // namespace

std::u16string_view noticeCategoryText(NoticeCategory category)
{
    switch (category) {
    case NoticeCategory::preflightWarning: return u"预检警告";
    case NoticeCategory::preflightCleared: return u"预检恢复";
    case NoticeCategory::missedPlay: return u"错过播放";
    case NoticeCategory::clockUnsynced: return u"时钟未同步";
    case NoticeCategory::clockSynced: return u"时钟已同步";
    }
    return {};
}

NoticeLog::NoticeLog(std::filesystem::path logFile, const Clock& clock)
    : m_logFile(std::move(logFile))
    , m_clock(clock)
{
}

std::u16string NoticeLog::messageText(const Notice& notice)
{
    const std::u16string head = u"名称：" + notice.planName + u" ◆ " + formatDateTime(notice.occurrence) + u" ◆ "
        + notice.contentPath;
    std::u16string message;
    switch (notice.category) {
    case NoticeCategory::preflightWarning:
    case NoticeCategory::missedPlay: message = head + u" ◆ " + notice.reason; break;
    case NoticeCategory::preflightCleared: message = head; break;
    case NoticeCategory::clockUnsynced: message = u"系统时钟未与时间服务器同步"; break;
    case NoticeCategory::clockSynced: message = u"系统时钟已与时间服务器同步"; break;
    }
    // File names may hold line breaks; a notice stays one line.
    std::replace_if(message.begin(), message.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    if (message.size() > kMaxMessageUnits) {
        message.resize(kMaxMessageUnits);
        // Never the first half of a surrogate pair at the end.
        if (message.back() >= 0xD800 && message.back() <= 0xDBFF)
            message.pop_back();
    }
    return message;
}

std::u16string NoticeLog::lineText(const Notice& notice)
{
    return formatTimestamp(notice.time) + u"   " + std::u16string(noticeCategoryText(notice.category)) + u"        "
        + messageText(notice);
}

void NoticeLog::add(Notice notice)
{
    notice.time = m_clock.localTime();
    clearWayForFile(m_logFile);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(m_logFile, error);
    if (!error && size >= kRestartSize)
        std::filesystem::remove(m_logFile, error);
    appendWholeLine(m_logFile, toUtf8(lineText(notice)) + "\r\n");
    for (const auto& listener : m_listeners)
        listener(notice);
}

} // namespace sonavell
