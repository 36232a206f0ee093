/*
 * Turns each notice into one line of text, hands it to the appender and then passes the notice to
 * the listeners in the order they were added. The time is stamped first, because the line and the
 * listeners both use it. Reports of refused, caught-up or lost lines go to a single write
 * listener, from add() and retryWaiting() alike. Nothing here takes a lock.
 */
#include "playback/NoticeLog.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "text/Text.h"

#include <algorithm>

namespace sonavell {
namespace {

constexpr std::size_t kMaxMessageUnits = 2047;

} // namespace

std::u16string_view noticeCategoryText(NoticeCategory category)
{
    switch (category) {
    case NoticeCategory::preflightWarning: return u"预检警告";
    case NoticeCategory::preflightCleared: return u"预检恢复";
    case NoticeCategory::missedPlay: return u"错过播放";
    case NoticeCategory::clockUnsynced: return u"时钟未同步";
    case NoticeCategory::clockSynced: return u"时钟已同步";
    case NoticeCategory::recordWriteFailed: return u"日志写入失败";
    }
    return {};
}

// The clock is held by reference and must outlive the log. m_appender is built from m_logFile, so
// m_logFile has to stay declared before it.
NoticeLog::NoticeLog(std::filesystem::path logFile, const Clock& clock)
    : m_logFile(std::move(logFile))
    , m_clock(clock)
    , m_appender(m_logFile, kRestartSize)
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
    case NoticeCategory::recordWriteFailed: message = u"文件：" + notice.contentPath + u" ◆ " + notice.reason; break;
    }
    // File names may hold line breaks; a notice stays one line.
    std::replace_if(message.begin(), message.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    if (message.size() > kMaxMessageUnits) {
        // If unit 2047 is the first half of a pair, it goes too and 2046 units remain.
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
    // The reports are held in a local list, so a write listener that calls add() does not disturb
    // the list being told.
    const std::vector<LogWriteReport> reports = m_appender.append(toUtf8(lineText(notice)) + "\r\n");
    for (const auto& listener : m_listeners)
        listener(notice);
    // After the notice itself: the report of a refused line may be a notice of its own.
    tell(reports);
}

void NoticeLog::retryWaiting()
{
    tell(m_appender.retryWaiting());
}

// add() ends each line with "\r\n", so cutting two bytes removes just the line end and the length
// cannot go below zero.
std::vector<std::u16string> NoticeLog::waitingLines() const
{
    std::vector<std::u16string> lines;
    for (const std::string& line : m_appender.waitingLines())
        lines.push_back(fromUtf8(std::string_view(line).substr(0, line.size() - 2)));
    return lines;
}

void NoticeLog::tell(const std::vector<LogWriteReport>& reports) const
{
    // Without a write listener the reports are dropped, not kept for a later one.
    if (!m_writeListener)
        return;
    for (const LogWriteReport& report : reports)
        m_writeListener(report);
}

} // namespace sonavell
