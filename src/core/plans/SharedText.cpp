/*
 * Builds and frees the counted blocks behind SharedText, taking their memory from the shared
 * TextPool.
 */
#include "plans/SharedText.h"

#include "plans/TextPool.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sonavell {

std::size_t SharedText::blockBytes(std::size_t units) noexcept
{
    // Rounds up to the pool's grain: 4 units need 6 + 8 = 14 bytes and get 16.
    const std::size_t bytes = kUnitsOffset + units * sizeof(char16_t);
    return (bytes + TextPool::kGrainBytes - 1) / TextPool::kGrainBytes * TextPool::kGrainBytes;
}

SharedText::SharedText(std::u16string_view text)
{
    const std::size_t length = std::min(text.size(), kMaxUnits);
    if (length == 0)
        return;
    void* memory = TextPool::shared().allocate(blockBytes(length));
    Block* block = new (memory) Block {{1}, std::uint16_t(length)};
    // Must follow the construction of Block, whose 8 bytes overlap the first unit at offset 6.
    std::memcpy(static_cast<std::byte*>(memory) + kUnitsOffset, text.data(), length * sizeof(char16_t));
    m_block = block;
}

void SharedText::destroy(Block* block) noexcept
{
    const std::size_t bytes = blockBytes(block->length);
    block->~Block();
    TextPool::shared().deallocate(block, bytes);
}

} // namespace sonavell
