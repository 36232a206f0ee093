#include "plans/TextPool.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace sonavell {
namespace {

// The smallest block holds the link of the free list.
constexpr std::size_t kSmallestBlockBytes = sizeof(TextPool::Handle);

} // namespace

constinit std::array<std::atomic<std::byte*>, TextPool::kMaxChunks> TextPool::s_chunks {};

TextPool& TextPool::shared()
{
    static TextPool* const pool = new TextPool;
    return *pool;
}

TextPool::Handle TextPool::allocate(std::size_t bytes)
{
    assert(bytes % kGrainBytes == 0 && bytes <= kLargestBlockBytes);
    bytes = std::max(bytes, kSmallestBlockBytes);
    const Handle grains = Handle(bytes / kGrainBytes);
    const std::scoped_lock lock(m_mutex);
    Handle& free = m_free[grains];
    Handle block = free;
    if (block) {
        std::memcpy(&free, address(block), sizeof free);
    } else {
        if (m_end - m_next < grains) {
            if (m_chunkCount == kMaxChunks)
                throw std::bad_alloc();
            // The rest of the chunk serves a later block of its size.
            if (m_next != m_end)
                pushFree(m_next, std::size_t(m_end - m_next) * kGrainBytes);
            auto* chunk = static_cast<std::byte*>(::operator new(kChunkBytes));
            s_chunks[m_chunkCount].store(chunk, std::memory_order_relaxed);
            m_next = Handle(m_chunkCount) << kOffsetBits;
            m_end = m_next + Handle(kChunkBytes / kGrainBytes);
            ++m_chunkCount;
            m_usage.chunkBytes += kChunkBytes;
        }
        block = m_next;
        m_next += grains;
    }
    ++m_usage.blocksInUse;
    m_usage.bytesInUse += bytes;
    return block;
}

void TextPool::deallocate(Handle block, std::size_t bytes) noexcept
{
    bytes = std::max(bytes, kSmallestBlockBytes);
    const std::scoped_lock lock(m_mutex);
    pushFree(block, bytes);
    --m_usage.blocksInUse;
    m_usage.bytesInUse -= bytes;
}

void TextPool::pushFree(Handle block, std::size_t bytes) noexcept
{
    Handle& free = m_free[bytes / kGrainBytes];
    std::memcpy(address(block), &free, sizeof free);
    free = block;
}

TextPool::Usage TextPool::usage() const
{
    const std::scoped_lock lock(m_mutex);
    return m_usage;
}

} // namespace sonavell
