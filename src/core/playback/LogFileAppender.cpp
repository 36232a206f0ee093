#include "playback/LogFileAppender.h"

#include "playback/NoticeLog.h"
#include "plans/Folders.h"
#include "plans/LineAppender.h"
#include "text/Text.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace sonavell {

LogFileAppender::LogFileAppender(std::filesystem::path file, std::uintmax_t restartSize)
    : m_file(std::move(file))
    , m_restartSize(restartSize)
{
}

std::vector<LogWriteReport> LogFileAppender::append(std::string line)
{
    m_waiting.push_back(std::move(line));
    if (m_waiting.size() > kMaxWaitingLines) {
        m_waiting.pop_front();
        ++m_lostWhileFailing;
    }
    return writeWaiting(1);
}

std::vector<LogWriteReport> LogFileAppender::retryWaiting()
{
    if (m_waiting.empty())
        return {};
    return writeWaiting(0);
}

std::vector<LogWriteReport> LogFileAppender::writeWaiting(std::size_t fresh)
{
    std::vector<LogWriteReport> reports;
    // Whatever stands in the way of the log is cleared, so that a damaged settings folder
    // never costs a record.
    clearWayForFile(m_file);
    std::error_code error;
    // A link there is replaced by the log itself, never written through.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(m_file, error)))
        std::filesystem::remove(m_file, error);
    std::uintmax_t size = std::filesystem::file_size(m_file, error);
    if (error)
        size = 0;

    if (m_failing && size != m_placeEnd && m_waiting.size() > fresh) {
        // Someone else wrote to the file meanwhile, or emptied it: late lines would land out of
        // their order.
        const std::size_t late = m_waiting.size() - fresh;
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + std::ptrdiff_t(late));
        reports.push_back({LogWriteReport::Kind::lost, 0, late + std::exchange(m_lostWhileFailing, 0)});
    }
    if (size >= m_restartSize) {
        std::filesystem::remove(m_file, error);
        size = 0;
    }

    std::string bytes;
    for (const std::string& line : m_waiting)
        bytes += line;
    const int failure = appendWhole(m_file, bytes);
    if (failure == 0) {
        if (m_failing) {
            reports.push_back({LogWriteReport::Kind::caughtUp, 0, m_waiting.size()});
            if (m_lostWhileFailing > 0)
                reports.push_back({LogWriteReport::Kind::lost, 0, std::exchange(m_lostWhileFailing, 0)});
        }
        m_waiting.clear();
        m_failing = false;
        return reports;
    }
    if (!m_failing)
        reports.push_back({LogWriteReport::Kind::failed, failure, 0});
    m_failing = true;
    // appendWhole cut the file back to where it ended.
    m_placeEnd = size;
    return reports;
}

std::u16string writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC: return std::u16string(noticeReason::diskFull);
    case EDQUOT: return std::u16string(noticeReason::quotaFull);
    case EACCES:
    case EPERM:
    case EROFS: return std::u16string(noticeReason::notWritable);
    default: return std::u16string(noticeReason::writeError) + fromUtf8(std::strerror(error));
    }
}

} // namespace sonavell
