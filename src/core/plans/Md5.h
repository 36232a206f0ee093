#pragma once
// MD5 (RFC 1321), the digest that a count file holds of its data file. Our own small
// implementation, so that the core needs no cryptographic library for one checksum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sonavell {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
public:
    void update(std::span<const std::byte> bytes);
    // The digest of everything given so far; the object is spent afterwards.
    Md5Digest finish();

private:
    void consumeBlock(const std::uint8_t* block);

    std::array<std::uint32_t, 4> m_state {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::array<std::uint8_t, 64> m_pending {};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_totalBytes = 0;
};

// The digest of `bytes` in 32 lowercase hexadecimal digits.
std::u16string md5Hex(std::span<const std::byte> bytes);

} // namespace sonavell
