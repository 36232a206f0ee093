#pragma once
// Memory for the blocks of the records' texts. malloc gives every block a header and rounds it
// to 16 bytes, which at a name of a few characters is half the block; the pool instead carves
// blocks of 4-byte steps out of large chunks and keeps the freed ones on a list per size, where
// the next block of that size takes them. A block is named by a 4-byte handle (its chunk and
// its place there), so that a record's text costs 4 bytes where a pointer costs 8. Chunks are
// kept for the program's life: the pool is as large as the most texts held at once, so
// reloading the same lists leaves it as it is. Thread-safe: records are made and dropped on
// worker threads too.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace sonavell {

class TextPool {
public:
    using Handle = std::uint32_t; // 0 names no block
    static constexpr std::size_t kGrainBytes = 4;
    // A path of 260 units with its 6-byte header.
    static constexpr std::size_t kLargestBlockBytes = 528;
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // 4 GiB of texts in all.
    static constexpr std::size_t kMaxChunks = std::size_t(1) << 16;

    // The one pool of the program; never destroyed, since records may outlive any static.
    static TextPool& shared();

    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // `bytes` a multiple of kGrainBytes, at most kLargestBlockBytes; the block is aligned to
    // 4 bytes. Throws std::bad_alloc when the pool is full.
    Handle allocate(std::size_t bytes);
    // `bytes` as given to allocate.
    void deallocate(Handle block, std::size_t bytes) noexcept;

    // Where a block lies; any thread that holds the handle may ask.
    static std::byte* address(Handle block) noexcept
    {
        return s_chunks[block >> kOffsetBits].load(std::memory_order_relaxed)
            + std::size_t(block & kOffsetMask) * kGrainBytes;
    }

    struct Usage {
        std::size_t chunkBytes = 0;  // taken from the heap for chunks
        std::size_t blocksInUse = 0; // blocks handed out and not given back
        std::size_t bytesInUse = 0;
    };
    Usage usage() const;

private:
    TextPool() = default;

    static constexpr unsigned kOffsetBits = 14; // grains in a chunk
    static constexpr Handle kOffsetMask = (Handle(1) << kOffsetBits) - 1;
    static constexpr std::size_t kClasses = kLargestBlockBytes / kGrainBytes + 1;
    static_assert(kChunkBytes / kGrainBytes == std::size_t(1) << kOffsetBits);

    void pushFree(Handle block, std::size_t bytes) noexcept;

    // Chunk 0 is never used, so that no block has the handle 0. Zero until a chunk is made,
    // and never changed after; static, so that the untouched part costs no memory.
    static std::array<std::atomic<std::byte*>, kMaxChunks> s_chunks;

    mutable std::mutex m_mutex;
    std::array<Handle, kClasses> m_free {}; // freed blocks of each size, linked through their first bytes
    std::size_t m_chunkCount = 1;
    Handle m_next = 0; // the unused rest of the newest chunk, in grains
    Handle m_end = 0;
    Usage m_usage;
};

} // namespace sonavell
