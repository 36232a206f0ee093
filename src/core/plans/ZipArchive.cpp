/*
 * Writes and reads ZIP archives held whole in memory. Writing puts each entry's local header, name
 * and bytes into one string while gathering the matching central records in a second, which is
 * appended after the last entry and followed by the end record. Reading goes the other way: it
 * finds the end record from the back, walks the central records it points to, and follows each to
 * its local header and bytes. Every offset and length read is checked against the archive before
 * the bytes behind it are used, and the first failure drops all entries.
 */
#include "plans/ZipArchive.h"

#include <array>

namespace sonavell {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
// Version 1.0 of the format: stored entries, no extras.
constexpr std::uint16_t kVersionNeeded = 10;
// Made on Unix, so that the readers there give the files their permission bits.
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;
// The upper 16 bits hold the Unix mode: a regular file, read and write for its owner, read for
// others.
constexpr std::uint32_t kFileMode = 0100644u << 16;
constexpr std::uint16_t kFlagEncrypted = 1;
constexpr std::uint16_t kFlagUtf8Names = 1 << 11;

// Low byte first, as ZIP stores its numbers: 0x0403 goes out as 03 04. Bits above the lowest 16
// are dropped.
void put16(std::string& out, std::uint32_t value)
{
    out.push_back(char(value & 0xff));
    out.push_back(char((value >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// The caller makes sure that at + 1 is inside `in`. The cast to uint8_t keeps a byte of 0x80 or
// more from being sign-extended into the upper bits.
std::uint32_t get16(std::string_view in, std::size_t at)
{
    return std::uint32_t(std::uint8_t(in[at])) | std::uint32_t(std::uint8_t(in[at + 1])) << 8;
}

std::uint32_t get32(std::string_view in, std::size_t at)
{
    return get16(in, at) | get16(in, at + 2) << 16;
}

// The CRC of each byte value, worked out once on first use; a local static's initialisation is
// thread-safe. The polynomial is in its bit-reversed form, so bits leave at the low end.
const std::array<std::uint32_t, 256>& crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

// Each byte picks a table row through the low eight bits of the running value. Starting from all
// ones makes leading zero bytes count, and the final inversion gives 0 for empty input.
std::uint32_t zipCrc32(std::string_view bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = crcTable()[(crc ^ std::uint8_t(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

std::string writeZip(const std::vector<ZipEntry>& entries, const ZipStamp& stamp)
{
    // ZIP keeps seconds in steps of two: 13:45:30 becomes 13 << 11 | 45 << 5 | 15 = 28079, and
    // 13:45:31 gives the same.
    const std::uint32_t dosTime = std::uint32_t(stamp.hour << 11 | stamp.minute << 5 | stamp.second / 2);
    const std::uint32_t dosDate = std::uint32_t((stamp.year - 1980) << 9 | stamp.month << 5 | stamp.day);
    std::string out;
    std::string central;
    for (const ZipEntry& entry : entries) {
        // Taken before the header is written, since the central record must point at the header's
        // first byte.
        const std::uint32_t offset = std::uint32_t(out.size());
        const std::uint32_t crc = zipCrc32(entry.bytes);
        const auto size = std::uint32_t(entry.bytes.size());
        const auto nameLength = std::uint32_t(entry.name.size());
        put32(out, kLocalHeader);
        put16(out, kVersionNeeded);
        put16(out, kFlagUtf8Names);
        put16(out, 0); // stored
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        // Compressed size, then original size: equal because the entry is stored as it is.
        put32(out, size);
        put32(out, size);
        put16(out, nameLength);
        put16(out, 0);
        out += entry.name;
        out += entry.bytes;

        put32(central, kCentralHeader);
        put16(central, kVersionMadeBy);
        put16(central, kVersionNeeded);
        put16(central, kFlagUtf8Names);
        put16(central, 0);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, nameLength);
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, kFileMode);
        put32(central, offset);
        central += entry.name;
    }
    // The central records hold offsets into `out`, which stay right because they are appended
    // behind the entries.
    const auto centralOffset = std::uint32_t(out.size());
    out += central;
    put32(out, kEndRecord);
    put16(out, 0);
    put16(out, 0);
    // The entries on this disk, then in the whole archive: the same number for an archive in one
    // part.
    put16(out, std::uint32_t(entries.size()));
    put16(out, std::uint32_t(entries.size()));
    put32(out, std::uint32_t(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

ZipRead readZip(std::string_view archive)
{
    ZipRead result;
    // Entries read before the failure are dropped too, so a caller never gets part of an archive.
    auto fail = [&result](ZipRead::Error error) {
        result.error = error;
        result.entries.clear();
        return result;
    };
    // The end record sits at the very end, unless an archive comment follows it.
    if (archive.size() < kEndRecordSize)
        return fail(ZipRead::Error::notZip);
    std::size_t end = archive.size() - kEndRecordSize;
    // An archive comment is at most 65535 bytes long, so the search goes back no further; in a
    // smaller archive it stops at the first byte.
    const std::size_t earliest = archive.size() > kEndRecordSize + 0xffff ? archive.size() - kEndRecordSize - 0xffff : 0;
    while (get32(archive, end) != kEndRecord) {
        if (end == earliest)
            return fail(ZipRead::Error::notZip);
        --end;
    }
    const std::size_t count = get16(archive, end + 10);
    const std::size_t centralSize = get32(archive, end + 12);
    std::size_t at = get32(archive, end + 16);
    // `at > end` is tested first because `end - at` would wrap round to a huge number otherwise.
    if (at > end || centralSize > end - at)
        return fail(ZipRead::Error::notZip);

    std::size_t taken = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (at + kCentralHeaderSize > end || get32(archive, at) != kCentralHeader)
            return fail(ZipRead::Error::notZip);
        const std::uint32_t flags = get16(archive, at + 8);
        const std::uint32_t method = get16(archive, at + 10);
        const std::uint32_t crc = get32(archive, at + 16);
        const std::size_t storedSize = get32(archive, at + 20);
        const std::size_t size = get32(archive, at + 24);
        const std::size_t nameLength = get16(archive, at + 28);
        const std::size_t skipped = nameLength + get16(archive, at + 30) + get16(archive, at + 32);
        const std::size_t local = get32(archive, at + 42);
        if (at + kCentralHeaderSize + skipped > end)
            return fail(ZipRead::Error::notZip);
        std::string name(archive.substr(at + kCentralHeaderSize, nameLength));
        // Moved on before the checks below, so that the `continue` for a folder still reaches the
        // next record.
        at += kCentralHeaderSize + skipped;

        if (local + kLocalHeaderSize > archive.size() || get32(archive, local) != kLocalHeader)
            return fail(ZipRead::Error::notZip);
        // The local header has name and extra lengths of its own, and its extra field may differ
        // from the central one, so the data's start comes from these.
        const std::size_t data = local + kLocalHeaderSize + get16(archive, local + 26) + get16(archive, local + 28);
        if (data > archive.size() || storedSize > archive.size() - data)
            return fail(ZipRead::Error::notZip);
        // Folders are left out before the method and checksum tests, but after their offsets have
        // been checked.
        if (!name.empty() && name.back() == '/')
            continue;
        if (method != 0 || (flags & kFlagEncrypted))
            return fail(ZipRead::Error::compressed);
        const std::string_view bytes = archive.substr(data, storedSize);
        // Stored bytes must have equal sizes; the checksum then covers exactly the bytes that are
        // handed out.
        if (storedSize != size || zipCrc32(bytes) != crc)
            return fail(ZipRead::Error::damaged);
        // Entries that share their bytes (an archive made to be unpacked many times over its
        // size) are not what the backup writes.
        taken += storedSize;
        // Three entries that each point to the same 400 bytes of a 1000-byte archive pass the
        // range checks singly, but their sum of 1200 fails here.
        if (taken > archive.size())
            return fail(ZipRead::Error::notZip);
        result.entries.push_back({std::move(name), std::string(bytes)});
    }
    return result;
}

} // namespace sonavell
