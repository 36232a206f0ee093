#pragma once
// The appender of one text log (playLog.txt, noticeLog.txt). Each line goes on whole or not
// at all; a line the disk refuses waits in memory for its place at the end of the file and is
// written before the next one once there is room again, so the file keeps its order and its
// bytes. Lines whose place another writer has taken meanwhile are not written late.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace sonavell {

struct LogWriteReport {
    enum class Kind {
        failed,   // the first refused write after good ones; `error` says why
        caughtUp, // the waiting lines are in the file now; `lines` of them
        lost,     // `lines` waiting lines were given up: the queue was full, or their place was taken
    };
    Kind kind = Kind::failed;
    int error = 0;
    std::size_t lines = 0;
};

class LogFileAppender {
public:
    // A line is at most 2 KiB: this bounds the memory of a disk that stays full.
    static constexpr std::size_t kMaxWaitingLines = 256;

    // The file starts anew (removed first) once it has reached `restartSize`.
    LogFileAppender(std::filesystem::path file, std::uintmax_t restartSize);

    const std::filesystem::path& file() const { return m_file; }

    // Appends `line` (its line end included) after the lines still waiting. What happened
    // that the user must hear of, in order.
    std::vector<LogWriteReport> append(std::string line);
    // Tries the waiting lines again.
    std::vector<LogWriteReport> retryWaiting();

    // The lines not yet in the file, oldest first.
    const std::deque<std::string>& waitingLines() const { return m_waiting; }
    bool isFailing() const { return m_failing; }

private:
    // `fresh`: how many lines at the back of the queue were added by this call.
    std::vector<LogWriteReport> writeWaiting(std::size_t fresh);

    std::filesystem::path m_file;
    std::uintmax_t m_restartSize;
    std::deque<std::string> m_waiting;
    bool m_failing = false;
    // Where the file ended when the first waiting line was refused: their place.
    std::uintmax_t m_placeEnd = 0;
    std::size_t m_lostWhileFailing = 0;
};

// The reason a notice gives for a refused write of errno `error`.
std::u16string writeFailureReason(int error);

} // namespace sonavell
