/*
 * Builds and frees the one heap block that copies of a text share.
 */
#include "plans/SharedText.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sonavell {

SharedText::SharedText(std::u16string_view text)
{
    const std::size_t length = std::min(text.size(), kMaxUnits);
    if (length == 0)
        return;
    // At least one unit follows the 6-byte offset, so this is never less than the 8 bytes of
    // Block.
    void* memory = ::operator new(kUnitsOffset + length * sizeof(char16_t));
    Block* block = new (memory) Block {{1}, std::uint16_t(length)};
    std::memcpy(static_cast<std::byte*>(memory) + kUnitsOffset, text.data(), length * sizeof(char16_t));
    m_block = block;
}

void SharedText::destroy(Block* block) noexcept
{
    block->~Block();
    ::operator delete(block);
}

} // namespace sonavell
