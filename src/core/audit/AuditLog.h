#pragma once
// Who changed what: every command of a person or another program (the console's logins and
// stops, the bus's calls, the window's edits of plans and holidays) is a line of auditLog.txt
// beside playLog.txt, written through the play log's appender and bounded like it. A line is
// its time, who, what and the detail (before → after for an edit), separated by tabs.

#include "calendar/Clock.h"
#include "playback/LogFileAppender.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace sonavell {

// Who, where no person is named.
namespace auditActor {
inline constexpr std::u16string_view window = u"窗口程序";
inline constexpr std::u16string_view bus = u"总线";
} // namespace auditActor

struct AuditEntry {
    std::u16string time; // "2027-01-01 08:00:05"
    std::u16string actor;
    std::u16string action;
    std::u16string detail;
};

class AuditLog {
public:
    static constexpr std::uintmax_t kRestartSize = 5 * 1024 * 1024;
    static constexpr std::size_t kMaxFieldUnits = 1000;

    // The file starts anew once it has reached `restartSize`, as the play log does.
    AuditLog(std::filesystem::path logFile, const Clock& clock, std::uintmax_t restartSize = kRestartSize);

    const std::filesystem::path& logFile() const { return m_logFile; }

    // Stamps the entry with the current local time and appends its line. A line the disk
    // refuses waits and goes in before the next one.
    void record(std::u16string_view actor, std::u16string_view action, std::u16string_view detail = {});
    // "before → after".
    static std::u16string change(std::u16string_view before, std::u16string_view after);

    // The line as the file holds it, without its line end: tabs and line breaks inside a
    // field become spaces, and each field is cut at kMaxFieldUnits.
    static std::u16string lineText(const AuditEntry& entry);
    // A line of the file back into its fields; the detail is empty when the line has none.
    static AuditEntry parseLine(std::u16string_view line);

    // Lines of the file and those still waiting, newest first: `count` of them after skipping
    // `skip`. `more` is set when older ones remain.
    std::vector<AuditEntry> newestFirst(std::size_t skip, std::size_t count, bool* more = nullptr) const;

private:
    std::filesystem::path m_logFile;
    const Clock& m_clock;
    LogFileAppender m_appender;
};

} // namespace sonavell
