#include "playback/PlayLog.h"

#include "calendar/Calendar.h"
#include "text/Text.h"
#include "plans/Folders.h"
#include "plans/LineAppender.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace sonavell {

namespace {

// Messages are built in a buffer of 2048 UTF-16 units; file lines in one of 2048 bytes.
constexpr std::size_t kMaxMessageUnits = 2047;
constexpr std::size_t kMaxLineBytes = 2047;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Cut to at most `units`, never leaving the first half of a surrogate pair at the end.
std::u16string cutUnits(std::u16string text, std::size_t units)
{
    if (text.size() > units) {
        text.resize(units);
        if (!text.empty() && isHighSurrogate(text.back()))
            text.pop_back();
    }
    return text;
}

// Cut to at most `bytes` of UTF-8 without splitting a character.
void cutUtf8(std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return;
    std::size_t end = bytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

} // namespace

PlayLog::PlayLog(std::filesystem::path logFile, const Clock& clock)
    : m_logFile(std::move(logFile))
    , m_clock(clock)
    , m_appender(m_logFile, kRestartSize)
{
}

std::u16string PlayLog::messageText(PlayOutcome outcome, const std::u16string& planName,
                                    const std::u16string& path, const std::u16string& detail)
{
    const std::u16string head = u"名称：" + planName;
    std::u16string message;
    switch (outcome) {
    case PlayOutcome::completed:
        message = head + u" ◆ 成功完成 ◆ " + path + u" ◆ " + detail;
        break;
    case PlayOutcome::contentNotFound:
        message = head + u" ◆ 找不到播放内容：" + path;
        break;
    case PlayOutcome::userStopped:
        message = head + u" ◆ 用户终止播放 ◆ " + path;
        break;
    case PlayOutcome::playFailed:
        message = head + u" ◆ 播放失败 ◆ " + path + u" ◆ " + detail;
        break;
    case PlayOutcome::playError:
        message = head + u" ◆ 播放异常 ◆ " + path + u" ◆ " + detail;
        break;
    case PlayOutcome::shutdownStopped:
        message = head + u" ◆ 关机终止播放 ◆ " + path;
        break;
    // The detail: the plan that pre-empted it, why it was missed, who started or ended the broadcast.
    case PlayOutcome::preempted:
    case PlayOutcome::missed:
    case PlayOutcome::emergencyStarted:
    case PlayOutcome::emergencyEnded:
        message = head + u" ◆ " + std::u16string(categoryText(outcome)) + u" ◆ " + path + u" ◆ " + detail;
        break;
    }
    return cutUnits(std::move(message), kMaxMessageUnits);
}

void PlayLog::logOutcome(PlayOutcome outcome, const std::u16string& planName, const std::u16string& path,
                         const std::u16string& detail)
{
    LogEntry entry;
    entry.time = m_clock.localTime();
    entry.category = outcome;
    entry.text = messageText(outcome, planName, path, detail);
    m_telling = false;
    append(entry);
    m_telling = true;
    if (m_outcomeListener)
        m_outcomeListener(outcome, planName, path, detail);
    tell(std::exchange(m_untold, {}));
}

void PlayLog::retryWaiting()
{
    tell(m_appender.retryWaiting());
}

std::vector<std::u16string> PlayLog::waitingLines() const
{
    std::vector<std::u16string> lines;
    for (const std::string& line : m_appender.waitingLines())
        lines.push_back(fromUtf8(std::string_view(line).substr(0, line.size() - 2)));
    return lines;
}

void PlayLog::tell(const std::vector<LogWriteReport>& reports) const
{
    if (!m_writeListener)
        return;
    for (const LogWriteReport& report : reports)
        m_writeListener(report);
}

void PlayLog::append(const LogEntry& entry)
{
    const std::u16string time = formatTimestamp(entry.time);
    const std::u16string category(categoryText(entry.category));
    std::u16string message = cutUnits(entry.text, kMaxMessageUnits);
    // File names here may hold line breaks; the log stays one line per ended request.
    std::replace_if(message.begin(), message.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');

    std::string line = toUtf8(time + u"   " + category + u"        " + message);
    cutUtf8(line, kMaxLineBytes);
    line += "\r\n";
    // A line that does not fit on the disk waits whole for room; the pane shows it at once.
    std::vector<LogWriteReport> reports = m_appender.append(std::move(line));
    m_untold.insert(m_untold.end(), reports.begin(), reports.end());
    if (m_telling)
        tell(std::exchange(m_untold, {}));

    if (!m_view)
        return;
    if (m_paneRows > kMaxPaneRows - 1) {
        m_view->removeFirstRow();
        --m_paneRows;
    }
    m_view->appendRow(time, category, message);
    ++m_paneRows;
}

} // namespace sonavell
