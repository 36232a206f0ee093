/*
 * Computes MD5 digests of data that may arrive in pieces of any size. Input goes through update,
 * which hands full 64-byte blocks to consumeBlock and keeps the remainder in m_pending;
 * consumeBlock runs the 64 steps and adds their outcome to m_state. finish sends the padding
 * through that same update and reads the digest out of m_state, so it has to come last. md5Hex
 * runs the whole sequence for bytes in memory and spells the digest as text.
 */
#include "plans/Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace sonavell {
namespace {

// Per-step left rotations and the constants floor(abs(sin(i + 1)) * 2^32).
constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

std::uint32_t littleEndianWord(const std::uint8_t* bytes)
{
    // Built by shifts, so the result does not depend on the host's byte order: bytes 01 02 03 04
    // give 0x04030201.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// Step `I` of the 64: a mixing function of b, c and d, a word of the block, a constant and a
// rotation, then the registers turn. The step number is a constant, so that every step
// compiles to straight code with its word, constant and rotation built in.
template <int I>
void step(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const std::uint32_t* words)
{
    std::uint32_t mix;
    // Each group of 16 steps uses every word of the block once, in an order of its own: step 17
    // takes word (5 * 17 + 1) % 16 = 6, step 32 takes word (3 * 32 + 5) % 16 = 5.
    constexpr int word = I < 16 ? I : I < 32 ? (5 * I + 1) % 16 : I < 48 ? (3 * I + 5) % 16 : (7 * I) % 16;
    if constexpr (I < 16)
        mix = (b & c) | (~b & d);
    else if constexpr (I < 32)
        mix = (d & b) | (~d & c);
    else if constexpr (I < 48)
        mix = b ^ c ^ d;
    else
        mix = c ^ (b | ~d);
    const std::uint32_t rotated = std::rotl(a + mix + kSine[I] + words[word], kShift[I]);
    // b changes last because c takes its old value; the old a is already contained in rotated.
    a = d;
    d = c;
    c = b;
    b += rotated;
}

template <std::size_t... I>
void allSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const std::uint32_t* words,
              std::index_sequence<I...>)
{
    (step<int(I)>(a, b, c, d, words), ...);
}

} // namespace

void Md5::consumeBlock(const std::uint8_t* block)
{
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = littleEndianWord(block + 4 * i);

    // The steps work on copies, since the state from before the block is added to their result
    // afterwards, modulo 2^32.
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    allSteps(a, b, c, d, words, std::make_index_sequence<64>());
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::update(std::span<const std::byte> bytes)
{
    if (bytes.empty())
        return; // an empty span may carry no pointer at all
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t size = bytes.size();
    m_totalBytes += size;
    // Older bytes must be hashed first, so a started block is topped up before new data is read
    // directly. With 60 bytes pending and 10 arriving, 4 complete the block and 6 are left for the
    // end.
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(size, m_pending.size() - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, data, take);
        m_pendingSize += take;
        data += take;
        size -= take;
        if (m_pendingSize < m_pending.size())
            return;
        consumeBlock(m_pending.data());
        m_pendingSize = 0;
    }
    for (; size >= 64; data += 64, size -= 64)
        consumeBlock(data);
    // No bytes are pending here and fewer than 64 remain, so the rest fits at the front of the
    // buffer.
    std::memcpy(m_pending.data(), data, size);
    m_pendingSize = size;
}

Md5Digest Md5::finish()
{
    // Taken before the padding goes through update, which adds to m_totalBytes as well.
    const std::uint64_t bitCount = m_totalBytes * 8;
    std::uint8_t tail[72] = {0x80};
    // Pad with 0x80 and zeros to 56 bytes past a block boundary, then the bit count.
    const std::size_t padding = (m_pendingSize < 56 ? 56 : 120) - m_pendingSize;
    for (int i = 0; i < 8; ++i)
        tail[padding + i] = std::uint8_t(bitCount >> (8 * i));
    // Padding and length always end on a block boundary, so nothing stays pending: 3 pending bytes
    // get 53 + 8, making 64, and 60 get 60 + 8, making 128. The longest tail, with 56 pending, is
    // 64 + 8 and just fills the array.
    update(std::as_bytes(std::span(tail, padding + 8)));

    Md5Digest digest {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = std::uint8_t(m_state[i] >> (8 * j));
    }
    return digest;
}

std::u16string md5Hex(std::span<const std::byte> bytes)
{
    Md5 md5;
    md5.update(bytes);
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string hex;
    for (std::uint8_t byte : md5.finish()) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

} // namespace sonavell
