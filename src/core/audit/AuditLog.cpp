/*
 * Writes who did what as tab-separated lines and reads them back in pages. record() stamps an
 * entry, lineText() cleans and joins its fields, and the appender takes the UTF-8 line;
 * newestFirst() gathers the lines of the file and those still waiting, and parseLine() splits them
 * again. Splitting works because cleanField() leaves no tab or line break inside a field. The
 * clock is held by reference and must outlive the log.
 */
#include "audit/AuditLog.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include <fstream>
#include <iterator>

namespace sonavell {
namespace {

constexpr char16_t kSeparator = u'\t';
// 10 MiB, twice the default restart size, which leaves room for a file that has grown past it.
constexpr std::size_t kMaxReadBytes = 2 * AuditLog::kRestartSize;

std::u16string cleanField(std::u16string_view field)
{
    std::u16string clean(field.substr(0, AuditLog::kMaxFieldUnits));
    // Never the first half of a surrogate pair at the end.
    if (clean.size() == AuditLog::kMaxFieldUnits && clean.back() >= 0xD800 && clean.back() <= 0xDBFF)
        clean.pop_back();
    for (char16_t& c : clean) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return clean;
}

} // namespace

AuditLog::AuditLog(std::filesystem::path logFile, const Clock& clock, std::uintmax_t restartSize)
    : m_logFile(std::move(logFile))
    , m_clock(clock)
    , m_appender(m_logFile, restartSize)
{
}

void AuditLog::record(std::u16string_view actor, std::u16string_view action, std::u16string_view detail)
{
    AuditEntry entry {formatTimestamp(m_clock.localTime()), std::u16string(actor), std::u16string(action),
                      std::u16string(detail)};
    // newestFirst() cuts exactly these two bytes off a waiting line, so the line end must stay the
    // same in both places.
    m_appender.append(toUtf8(lineText(entry)) + "\r\n");
}

std::u16string AuditLog::change(std::u16string_view before, std::u16string_view after)
{
    return std::u16string(before) + u" → " + std::u16string(after);
}

std::u16string AuditLog::lineText(const AuditEntry& entry)
{
    std::u16string line = cleanField(entry.time);
    for (const std::u16string* field : {&entry.actor, &entry.action, &entry.detail})
        line += kSeparator + cleanField(*field);
    return line;
}

AuditEntry AuditLog::parseLine(std::u16string_view line)
{
    AuditEntry entry;
    std::u16string* fields[] = {&entry.time, &entry.actor, &entry.action, &entry.detail};
    std::size_t start = 0;
    // The fourth field takes the rest of the line, tabs included. A line with fewer fields leaves
    // the others empty: "time, who, what" gives an empty detail.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t end = k == 3 ? std::u16string_view::npos : line.find(kSeparator, start);
        *fields[k] = std::u16string(line.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    return entry;
}

std::vector<AuditEntry> AuditLog::newestFirst(std::size_t skip, std::size_t count, bool* more) const
{
    std::vector<std::string> lines;
    std::ifstream in(m_logFile, std::ios::binary);
    // A file that can't be opened is no error; the waiting lines are still shown.
    if (in) {
        std::string bytes;
        bytes.resize(kMaxReadBytes);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        bytes.resize(std::size_t(in.gcount()));
        std::size_t start = 0;
        // Text after the last line break is left out, so a half-written line never shows as an
        // entry.
        for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
            std::size_t length = end - start;
            if (length > 0 && bytes[end - 1] == '\r')
                --length;
            if (length > 0)
                lines.push_back(bytes.substr(start, length));
        }
    }
    // Waiting lines are newer than those in the file, so they go after them.
    for (const std::string& waiting : m_appender.waitingLines())
        lines.push_back(waiting.substr(0, waiting.size() - 2));

    std::vector<AuditEntry> page;
    std::size_t index = 0;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it, ++index) {
        if (index < skip)
            continue;
        if (page.size() == count) {
            if (more)
                *more = true;
            return page;
        }
        page.push_back(parseLine(fromUtf8(*it)));
    }
    if (more)
        *more = false;
    return page;
}

} // namespace sonavell
