#include "plans/SharedText.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sonavell {

std::size_t SharedText::blockBytes(std::size_t units) noexcept
{
    const std::size_t bytes = kUnitsOffset + units * sizeof(char16_t);
    return (bytes + TextPool::kGrainBytes - 1) / TextPool::kGrainBytes * TextPool::kGrainBytes;
}

SharedText::SharedText(std::u16string_view text)
{
    const std::size_t length = std::min(text.size(), kMaxUnits);
    if (length == 0)
        return;
    const TextPool::Handle handle = TextPool::shared().allocate(blockBytes(length));
    std::byte* memory = TextPool::address(handle);
    new (memory) Block {{1}, std::uint16_t(length)};
    std::memcpy(memory + kUnitsOffset, text.data(), length * sizeof(char16_t));
    m_block = handle;
}

void SharedText::destroy(TextPool::Handle handle) noexcept
{
    Block* block = blockOf(handle);
    const std::size_t bytes = blockBytes(block->length);
    block->~Block();
    TextPool::shared().deallocate(handle, bytes);
}

} // namespace sonavell
