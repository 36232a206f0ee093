/*
 * Keeps a player's state as text lines of "<word> <value>", the value being all that follows the
 * first space. Reading goes through parseTime and parseWarning, which undo formatTime and
 * warningLine; a value they refuse is dropped and the rest of the file still counts. Writing
 * builds the whole text in memory and renames a finished file into place, so a reader meets either
 * the old state or the new one. The two directions share only this line format, so a change to one
 * needs its match in the other.
 */
#include "schedule/PlayerState.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {
namespace {

// Bounds the memory a read takes, since the buffer is made in the file's size; a larger file
// counts as unreadable.
constexpr std::size_t kMaxFileSize = 1024 * 1024;
constexpr std::size_t kMaxFired = 10000;

std::string formatTime(const SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year), unsigned(t.month),
                  unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return text;
}

// Takes digits only, with nothing before or after them. The limit is checked before the narrowing
// to 16 bits, where 65537 would turn into 1.
bool parseNumber(std::string_view text, std::uint16_t& value, unsigned limit)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number > limit)
        return false;
    value = std::uint16_t(number);
    return true;
}

// "YYYY-MM-DD HH:MM:SS" as formatTime writes it.
std::optional<SystemTime> parseTime(std::string_view text)
{
    // The length is tested first, so that the indexes and substrings below stay inside the text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    SystemTime t;
    // Only upper limits are checked: the zero time, written as "0000-00-00 00:00:00", must read
    // back as the mark that no player was alive yet.
    if (!parseNumber(text.substr(0, 4), t.year, 30827) || !parseNumber(text.substr(5, 2), t.month, 12)
        || !parseNumber(text.substr(8, 2), t.day, 31) || !parseNumber(text.substr(11, 2), t.hour, 23)
        || !parseNumber(text.substr(14, 2), t.minute, 59) || !parseNumber(text.substr(17, 2), t.second, 59))
        return std::nullopt;
    return t;
}

int writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so the loop goes on from what was taken; a call
        // interrupted before it wrote is repeated.
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        done += std::size_t(wrote);
    }
    return 0;
}

// Names and reasons may hold any character, spaces and line breaks included: written as the
// hex of their UTF-8.
std::string hexOf(const std::u16string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, because a byte above 127 in a signed char would give a negative index. The byte c3
    // becomes "c3".
    for (unsigned char byte : toUtf8(text)) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    // An empty text still needs a visible field between the separators; "-" is no hex digit, so it
    // cannot be mistaken for one.
    return hex.empty() ? "-" : hex;
}

std::optional<std::u16string> textOfHex(std::string_view hex)
{
    if (hex == "-")
        return std::u16string();
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no hex digit: "4g" yields 4 without an
        // error, and only the end position shows that a digit is missing.
        if (error != std::errc() || end != hex.data() + i + 2)
            return std::nullopt;
        bytes += char(value);
    }
    return fromUtf8(bytes);
}

// "<time> <name> <reason>,<reason>…", each text in hex.
std::string warningLine(const StandingWarning& warning)
{
    std::string line = formatTime(warning.occurrence) + " " + hexOf(warning.planName) + " ";
    for (std::size_t i = 0; i < warning.reasons.size(); ++i)
        line += (i ? "," : "") + hexOf(warning.reasons[i]);
    return line;
}

std::optional<StandingWarning> parseWarning(std::string_view text)
{
    // 19 characters of time, a space and at least one of the name. In "2024-05-06 08:00:00 41
    // 42,43" the name starts at 20 and reads "A", the reasons "B" and "C".
    if (text.size() < 21)
        return std::nullopt;
    const std::optional<SystemTime> at = parseTime(text.substr(0, 19));
    const std::size_t space = text.find(' ', 20);
    if (!at || text[19] != ' ' || space == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::u16string> name = textOfHex(text.substr(20, space - 20));
    if (!name)
        return std::nullopt;
    StandingWarning warning {*at, *name, {}};
    std::string_view reasons = text.substr(space + 1);
    while (!reasons.empty()) {
        const std::size_t comma = reasons.find(',');
        const std::optional<std::u16string> reason = textOfHex(reasons.substr(0, comma));
        if (!reason)
            return std::nullopt;
        warning.reasons.push_back(*reason);
        // Without a comma the rest must be emptied by hand: npos + 1 wraps to 0, and the last
        // reason would be read again without end.
        reasons = comma == std::string_view::npos ? std::string_view() : reasons.substr(comma + 1);
    }
    if (warning.reasons.empty())
        return std::nullopt;
    return warning;
}

} // namespace

bool StandingWarning::operator==(const StandingWarning& other) const
{
    return compareTimes(occurrence, other.occurrence) == 0 && planName == other.planName && reasons == other.reasons;
}

std::vector<StandingWarning> standingWarningsOf(const PlayerState& state, const SystemTime& now)
{
    constexpr std::uint32_t kFreshSeconds = 2 * 60;
    // Both ends count: at 08:10:00 a mark from 08:08:00 to 08:12:00 is fresh. One further ahead,
    // as after the clock was set back, is as stale as an old one.
    if (state.lastAlive.year == 0 || compareTimes(state.lastAlive, subtractSeconds(now, kFreshSeconds)) < 0
        || compareTimes(state.lastAlive, addSeconds(now, kFreshSeconds)) > 0)
        return {};
    return state.warnings;
}

std::filesystem::path playerStatePath(const std::filesystem::path& settingsFolder)
{
    return settingsFolder / PlayerState::kFileName;
}

std::optional<PlayerState> readPlayerState(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, and O_NOFOLLOW
    // refuses a symbolic link. The checks below then look at the opened file itself, not at the
    // name again.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > kMaxFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(std::size_t(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the file or an error: what was read so far is still used, and the resize
        // below cuts off the unfilled zeros.
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
    text.resize(done);

    PlayerState state;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        // Both views point into `line` and hold only until the next getline, so what is kept from
        // them is copied.
        const std::string_view name = std::string_view(line).substr(0, space);
        const std::string_view value = std::string_view(line).substr(space + 1);
        if (name == "lastAlive") {
            if (auto t = parseTime(value))
                state.lastAlive = *t;
        } else if (name == "minute") {
            if (auto t = parseTime(value))
                state.firedMinute = *t;
        } else if (name == "fired" && !value.empty() && state.fired.size() < kMaxFired) {
            state.fired.emplace_back(value);
        } else if (name == "warning" && state.warnings.size() < kMaxFired) {
            if (auto warning = parseWarning(value))
                state.warnings.push_back(std::move(*warning));
        }
    }
    return state;
}

int writePlayerState(const std::filesystem::path& file, const PlayerState& state)
{
    std::string text = "lastAlive " + formatTime(state.lastAlive) + "\n";
    text += "minute " + formatTime(state.firedMinute) + "\n";
    for (const std::string& key : state.fired)
        text += "fired " + key + "\n";
    for (const StandingWarning& warning : state.warnings)
        text += "warning " + warningLine(warning) + "\n";

    // mkstemp opens with O_EXCL: a link or file planted at the name makes it pick another.
    std::string temporary = file.string() + ".XXXXXX";
    // Replaces the X's in `temporary` itself, which from here on holds the real name for rename
    // and unlink. The same folder keeps the rename within one file system.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, text);
    // Synced before the rename, or a power cut could leave the new name on contents that never
    // reached the disk. `error` keeps the first failure; the later steps do not overwrite it.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

} // namespace sonavell
