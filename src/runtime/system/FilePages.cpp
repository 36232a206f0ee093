/*
 * Reads the kernel's per-mapping memory report and hands matching file mappings back with madvise.
 * A header line opens a mapping, the field lines after it fill in its sizes, and the next header
 * or the end of the input decides whether it is kept. Releasing starts once the whole report has
 * been read. Outside Linux the result is just zero counts.
 */
#include "system/FilePages.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sonavell {

#ifdef __linux__
namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool candidate = false; // private, not writable, file-backed, named
    std::size_t residentKiB = 0;
    std::size_t ownKiB = 0; // copied-on-write pages, resident or swapped: the mapping's own, not the file's
};

std::size_t kibOf(std::string_view line)
{
    // "Rss:                 132 kB"
    const auto digits = line.find_first_of("0123456789");
    // Stays 0 when the line holds no digit.
    std::size_t value = 0;
    if (digits != std::string_view::npos)
        std::from_chars(line.data() + digits, line.data() + line.size(), value);
    return value;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "7f12a000-7f12c000 r--p 00000000 fe:00 1234    /usr/lib/libQt6Widgets.so.6"
bool parseHeader(std::string_view line, std::span<const std::string_view> nameParts, Mapping& mapping)
{
    // The address range comes first, so its dash must stand before the first space; other lines
    // are refused here.
    const auto dash = line.find('-');
    const auto space = line.find(' ');
    if (dash == std::string_view::npos || space == std::string_view::npos || dash > space)
        return false;
    const auto hex = [](std::string_view text, std::uintptr_t& out) {
        return std::from_chars(text.data(), text.data() + text.size(), out, 16).ec == std::errc {};
    };
    if (!hex(line.substr(0, dash), mapping.start) || !hex(line.substr(dash + 1, space - dash - 1), mapping.end))
        return false;
    // In "r--p" index 1 is the write flag and index 3 tells private ("p") from shared ("s").
    const std::string_view perms = line.substr(space + 1, 4);
    const auto slash = line.find('/');
    const std::string_view path = slash == std::string_view::npos ? std::string_view {} : line.substr(slash);
    // Without a slash the path is empty and rfind gives npos, which plus 1 wraps to 0; the name is
    // then empty and the mapping, such as "[heap]", is no candidate.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    mapping.candidate = perms.size() == 4 && perms[1] == '-' && perms[3] == 'p' && !name.empty()
        && std::any_of(nameParts.begin(), nameParts.end(),
            [&](std::string_view part) { return name.find(part) != std::string_view::npos; });
    return true;
}

} // namespace

ReleasedFilePages releaseFilePages(std::span<const std::string_view> nameParts)
{
    std::ifstream smaps("/proc/self/smaps");
    std::vector<Mapping> releasable;
    Mapping current;
    bool inMapping = false;
    const auto finish = [&] {
        // MADV_DONTNEED discards copied-on-write pages of a private mapping for good, so a single
        // KiB of them rules the mapping out.
        if (inMapping && current.candidate && current.ownKiB == 0 && current.residentKiB > 0)
            releasable.push_back(current);
    };
    std::string line;
    while (std::getline(smaps, line)) {
        Mapping header;
        // Field lines start with a capitalised key; a header starts with a hexadecimal address.
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || (line[0] >= 'a' && line[0] <= 'f'))
            && parseHeader(line, nameParts, header)) {
            finish();
            // Replaces the whole record, so the sizes start again from 0 for the sum below.
            current = header;
            inMapping = true;
        } else if (startsWith(line, "Rss:")) {
            current.residentKiB = kibOf(line);
        } else if (startsWith(line, "Anonymous:") || startsWith(line, "Swap:")) {
            // The colon in the prefixes keeps "SwapPss:" out of the sum.
            current.ownKiB += kibOf(line);
        }
    }
    // The last mapping has no header after it to finish it.
    finish();

    ReleasedFilePages released;
    for (const Mapping& mapping : releasable) {
        // A mapping the kernel refuses is skipped and not counted.
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) != 0)
            continue;
        ++released.mappings;
        released.residentBytes += mapping.residentKiB * 1024;
    }
    return released;
}

#else

ReleasedFilePages releaseFilePages(std::span<const std::string_view>)
{
    return {};
}

#endif

} // namespace sonavell
