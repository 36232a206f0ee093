#pragma once
// Every ending of a play request, written as a line of playLog.txt and a row of the log pane.

#include "calendar/Clock.h"
#include "playback/LogFileAppender.h"
#include "playback/LogView.h"
#include "playback/PlayOutcome.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sonavell {

struct LogEntry {
    SystemTime time;
    PlayOutcome category = PlayOutcome::completed;
    std::u16string text; // at most 2047 units
};

class PlayLog {
public:
    // The pane holds at most this many rows: the oldest goes when more are there before an insertion.
    static constexpr int kMaxPaneRows = 65;
    static constexpr std::uintmax_t kRestartSize = 5 * 1024 * 1024;

    PlayLog(std::filesystem::path logFile, const Clock& clock);

    // A new pane starts empty.
    void setView(LogView* view)
    {
        m_view = view;
        m_paneRows = 0;
    }
    const std::filesystem::path& logFile() const { return m_logFile; }

    // Told of every outcome logged, with the values of its message.
    using OutcomeListener = std::function<void(PlayOutcome outcome, const std::u16string& planName,
                                               const std::u16string& path, const std::u16string& detail)>;
    void setOutcomeListener(OutcomeListener listener) { m_outcomeListener = std::move(listener); }
    // Told, after the outcome's listener, when the file refuses lines and when it takes them
    // again: a refused line waits and goes in before the next one (LogFileAppender).
    void setWriteListener(std::function<void(const LogWriteReport&)> listener) { m_writeListener = std::move(listener); }
    // The waiting lines are tried again.
    void retryWaiting();
    // The lines not yet in the file, oldest first, without their line ends.
    std::vector<std::u16string> waitingLines() const;

    // The message of the outcome with its values, stamped with the current local time.
    // `detail` is the limit text, the error text, the pre-empting plan, the reason a play was
    // missed or who started or ended an emergency broadcast, where the message has a third field.
    void logOutcome(PlayOutcome outcome, const std::u16string& planName, const std::u16string& path,
                    const std::u16string& detail = {});
    void append(const LogEntry& entry);

    // The message text of an outcome, as the file and the pane show it.
    static std::u16string messageText(PlayOutcome outcome, const std::u16string& planName,
                                      const std::u16string& path, const std::u16string& detail);

private:
    void tell(const std::vector<LogWriteReport>& reports) const;

    std::filesystem::path m_logFile;
    const Clock& m_clock;
    LogFileAppender m_appender;
    LogView* m_view = nullptr;
    int m_paneRows = 0;
    OutcomeListener m_outcomeListener;
    std::function<void(const LogWriteReport&)> m_writeListener;
    // A logged outcome tells its listener first, then what became of its line.
    std::vector<LogWriteReport> m_untold;
    bool m_telling = true;
};

} // namespace sonavell
