#pragma once
// Memory for the blocks of the records' texts. malloc gives every block a header and rounds it
// to 16 bytes, which at a name of a few characters is half the block; the pool instead carves
// blocks of 4-byte steps out of large chunks and keeps the freed ones on a list per size, where
// the next block of that size takes them. Chunks are kept for the program's life: the pool is
// as large as the most texts held at once, so reloading the same lists leaves it as it is.
// Thread-safe: records are made and dropped on worker threads too. A loadable module that
// links a core of its own has a pool of its own: a block made in one and freed in the other
// only moves to the other's free list, so the figures of usage() hold for one pool alone.

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace sonavell {

class TextPool {
public:
    static constexpr std::size_t kGrainBytes = 4;
    // A path of 260 units with its 6-byte header; larger blocks come from the heap.
    static constexpr std::size_t kLargestBlockBytes = 528;
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    // The pool of the whole program; never destroyed, since records may outlive any static.
    static TextPool& shared();

    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    ~TextPool();

    // `bytes` a multiple of kGrainBytes; the block is aligned to 4 bytes.
    void* allocate(std::size_t bytes);
    // `bytes` as given to allocate.
    void deallocate(void* block, std::size_t bytes) noexcept;

    struct Usage {
        std::size_t chunkBytes = 0;  // taken from the heap for chunks
        std::size_t blocksInUse = 0; // pool blocks handed out and not given back
        std::size_t bytesInUse = 0;
    };
    Usage usage() const;

private:
    static constexpr std::size_t kClasses = kLargestBlockBytes / kGrainBytes + 1;

    void pushFree(std::byte* block, std::size_t bytes) noexcept;

    mutable std::mutex m_mutex;
    std::array<std::byte*, kClasses> m_free {}; // freed blocks of each size, linked through their first bytes
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_next = nullptr; // the unused rest of the newest chunk
    std::byte* m_end = nullptr;
    Usage m_usage;
};

} // namespace sonavell
