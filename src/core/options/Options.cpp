#include "options/Options.h"

#include "text/Text.h"
#include "plans/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace sonavell {
namespace {

constexpr std::string_view kSection = "options";
constexpr std::string_view kTabIndexKey = "tab_index";
constexpr std::string_view kVolumeKey = "volume";
constexpr std::string_view kMuteKey = "bMute";
constexpr std::size_t kMessageUnits = 2047;

std::u16string systemErrorText(int error)
{
    return fromUtf8(std::generic_category().message(error));
}

std::u16string fileMessage(std::u16string_view format, const std::filesystem::path& path, int error)
{
    std::u16string message(format);
    message += fromPath(path);
    message += u"\n\n";
    message += systemErrorText(error);
    if (message.size() > kMessageUnits)
        message.resize(kMessageUnits);
    return message;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text of a file as UTF-8: a UTF-8 byte-order mark is dropped, and a file saved as
// UTF-16 (as Windows editors may have left it) is converted.
std::string asUtf8(std::string bytes)
{
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return bytes.substr(3);
    const bool littleEndian = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool bigEndian = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (!littleEndian && !bigEndian)
        return bytes;
    std::u16string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
    }
    return toUtf8(units);
}

// The value of the first `key` of a section named "options", as the profile format has it:
// "[section]" lines, "key=value" lines, names compared without regard to case, blanks
// around names and values dropped, one pair of quotes around a value removed. Lines may
// end with LF or CR LF; other sections, other keys and lines without "=" are passed over.
std::optional<std::string> profileValue(std::string_view text, std::string_view key)
{
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            inSection = equalsIgnoringAsciiCase(trimmed(name), kSection);
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !equalsIgnoringAsciiCase(trimmed(line.substr(0, equals)), key))
            continue;
        std::string_view value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

// The integer of a key, read the way the platform's profile reader reads it: a missing key
// or an empty value gives the default; otherwise leading blanks, an optional sign and the
// decimal digits that follow make the number, reading stops at the first other character
// ("12abc" is 12), text without digits is 0, and digits beyond 32 bits wrap around.
int profileInt(std::string_view text, std::string_view key, int defaultValue)
{
    const std::optional<std::string> value = profileValue(text, key);
    if (!value || value->empty())
        return defaultValue;
    std::string_view digits = *value;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + std::uint32_t(c - '0');
    }
    if (negative)
        number = 0u - number;
    return static_cast<int>(number);
}

} // namespace

Options::Options(std::filesystem::path folder, FileWriter& writer)
    : m_folder(std::move(folder))
    , m_writer(&writer)
{
}

std::u16string Options::load()
{
    const std::filesystem::path path = filePath();
    std::error_code ec;
    std::u16string message;

    // A file this large is no options file of ours; it goes, and the defaults apply.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size >= kMaxFileSize) {
            makeWritable(path);
            std::filesystem::remove(path, ec);
        }
    }

    std::string text;
    if (!std::filesystem::is_directory(status)) {
        int error = 0;
        if (std::optional<std::string> bytes = readFileStart(path, kMaxFileSize, error))
            text = asUtf8(std::move(*bytes));
        else if (error != ENOENT && std::filesystem::exists(path, ec))
            message = fileMessage(u"读文件失败：\n", path, error);
    }

    tabIndex = profileInt(text, kTabIndexKey, kDefaultTabIndex);
    const int storedVolume = profileInt(text, kVolumeKey, kDefaultStoredVolume);
    mute = profileInt(text, kMuteKey, 0);

    // Stored 0..10000 is -10000 (silent) .. 0 (full); anything else is the default.
    volume = storedVolume >= 0 && storedVolume <= 10000 ? storedVolume - 10000 : kDefaultStoredVolume - 10000;
    // The holiday tab (4) is never restored.
    if (tabIndex < 0 || tabIndex > 3)
        tabIndex = kDefaultTabIndex;

    // The play log exists from the first start on, empty until a request ends.
    const std::filesystem::path log = logFilePath();
    if (!std::filesystem::exists(log, ec)) {
        createParentFolders(log, false);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
        if (fd >= 0)
            ::close(fd);
    }
    return message;
}

std::u16string Options::save() const
{
    const std::filesystem::path path = filePath();
    clearWayForFile(path);

    // The file holds these three keys and nothing else: whatever else it held is dropped.
    std::string text = "[options]\n";
    text += std::string(kTabIndexKey) + "=" + std::to_string(tabIndex) + "\n";
    text += std::string(kVolumeKey) + "=" + std::to_string(std::int64_t(volume) + 10000) + "\n";
    text += std::string(kMuteKey) + "=" + std::to_string(mute) + "\n";

    // All or nothing: a new file beside the old one, synced to the disk, then renamed over
    // it, so that a crash or a full disk leaves the old options or the new ones, never an
    // empty or half-written file. The temporary name is the process's own, as two running
    // copies of the program share the file.
    const std::filesystem::path temporary = m_folder / ("options.ini." + std::to_string(::getpid()) + ".tmp");
    // One of this process's id is stale (an earlier process of the same id, or a failed
    // save); the write creates its file anew and never opens what stands at that name.
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    int error = m_writer->writeFile(temporary, std::as_bytes(std::span(text.data(), text.size())));
    if (error == 0)
        error = m_writer->replaceFile(temporary, path);
    if (error != 0) {
        std::filesystem::remove(temporary, ignored);
        return fileMessage(u"写文件失败：\n", path, error);
    }
    m_writer->syncFolder(m_folder);
    return {};
}

void Options::removeStaleTemporaries() const
{
    constexpr std::string_view prefix = "options.ini.";
    constexpr std::string_view suffix = ".tmp";
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(m_folder, ignored); it != std::filesystem::directory_iterator();
         it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = pid_t(std::stol(digits));
        const bool running = pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
        if (!running)
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace sonavell
