/*
 * Carves small blocks out of large chunks and recycles them through one free list per size.
 * allocate takes a freed block of the size first and cuts from the newest chunk otherwise;
 * deallocate puts the block back on its list. One mutex guards the lists, the chunk and the
 * figures.
 */
#include "plans/TextPool.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace sonavell {
namespace {

// The smallest block holds the link of the free list.
constexpr std::size_t kSmallestBlockBytes = 8;

} // namespace

TextPool& TextPool::shared()
{
    static TextPool* const pool = new TextPool;
    return *pool;
}

TextPool::~TextPool() = default;

void* TextPool::allocate(std::size_t bytes)
{
    assert(bytes % kGrainBytes == 0);
    // deallocate rounds up in the same way, so a block returns to the list it came from.
    bytes = std::max(bytes, kSmallestBlockBytes);
    if (bytes > kLargestBlockBytes)
        return ::operator new(bytes);
    const std::scoped_lock lock(m_mutex);
    std::byte*& free = m_free[bytes / kGrainBytes];
    std::byte* block = free;
    if (block) {
        // Takes the head off the list, 12-byte blocks being in m_free[3]. The link is copied
        // bytewise because blocks are aligned to 4 bytes only.
        std::memcpy(&free, block, sizeof free);
    } else {
        if (std::size_t(m_end - m_next) < bytes) {
            // The rest of the chunk serves a later block of its size.
            if (m_next && std::size_t(m_end - m_next) >= kSmallestBlockBytes)
                pushFree(m_next, std::size_t(m_end - m_next));
            m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(kChunkBytes));
            m_next = m_chunks.back().get();
            m_end = m_next + kChunkBytes;
            m_usage.chunkBytes += kChunkBytes;
        }
        block = m_next;
        m_next += bytes;
    }
    ++m_usage.blocksInUse;
    m_usage.bytesInUse += bytes;
    return block;
}

void TextPool::deallocate(void* block, std::size_t bytes) noexcept
{
    bytes = std::max(bytes, kSmallestBlockBytes);
    if (bytes > kLargestBlockBytes) {
        ::operator delete(block);
        return;
    }
    const std::scoped_lock lock(m_mutex);
    pushFree(static_cast<std::byte*>(block), bytes);
    --m_usage.blocksInUse;
    m_usage.bytesInUse -= bytes;
}

// The caller holds the mutex.
void TextPool::pushFree(std::byte* block, std::size_t bytes) noexcept
{
    std::byte*& free = m_free[bytes / kGrainBytes];
    std::memcpy(block, &free, sizeof free);
    free = block;
}

TextPool::Usage TextPool::usage() const
{
    const std::scoped_lock lock(m_mutex);
    return m_usage;
}

} // namespace sonavell
