#pragma once
// A ZIP archive of a few small files, stored without compression: what the plan backup
// writes, and what it reads back. Every ZIP reader (Windows' file manager, unzip, a desktop's
// archive tool) opens it; reading takes stored entries only, as the backup writes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

struct ZipEntry {
    std::string name; // a relative path, '/' between folders
    std::string bytes;

    bool operator==(const ZipEntry&) const = default;
};

// The date and time each entry is stamped with, local time as ZIP keeps it.
struct ZipStamp {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

std::string writeZip(const std::vector<ZipEntry>& entries, const ZipStamp& stamp);

struct ZipRead {
    enum class Error {
        none,
        notZip,     // no end-of-archive record, or records that point outside the file
        compressed, // an entry compressed or encrypted: not one the backup wrote
        damaged,    // an entry's bytes do not match its checksum or its sizes
    };
    Error error = Error::none;
    std::vector<ZipEntry> entries; // empty on error
};

// Reads every file of the archive (folder entries are left out).
ZipRead readZip(std::string_view archive);

// The CRC-32 that ZIP stamps each entry with.
std::uint32_t zipCrc32(std::string_view bytes);

} // namespace sonavell
