#pragma once
// An immutable UTF-16 text that copies share, as QString's implicit sharing does: one heap
// block holding a reference count, the length and the units, so that copying a record costs
// a count increment and records of the same text can hold one block. Empty texts hold no
// block. Copies may be made and dropped on any thread. No state outside the value: a block
// made in one copy of the core and freed in another is an ordinary heap block.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace sonavell {

class SharedText {
public:
    // The longest text; longer ones are cut.
    static constexpr std::size_t kMaxUnits = 65'535;

    SharedText() = default;
    explicit SharedText(std::u16string_view text);
    SharedText(const SharedText& other) noexcept
        : m_block(other.m_block)
    {
        if (m_block)
            m_block->references.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr))
    {
    }
    SharedText& operator=(const SharedText& other) noexcept
    {
        SharedText(other).swap(*this);
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept
    {
        SharedText(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedText()
    {
        // The last holder frees the block; acquire so that no other holder's read of it
        // can come after the free.
        if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy(m_block);
    }

    void swap(SharedText& other) noexcept { std::swap(m_block, other.m_block); }

    std::u16string_view view() const noexcept
    {
        return m_block ? std::u16string_view(unitsOf(m_block), m_block->length) : std::u16string_view();
    }
    std::size_t size() const noexcept { return m_block ? m_block->length : 0; }
    bool empty() const noexcept { return !m_block; }
    // The same block, not merely the same text.
    bool sharesBlockWith(const SharedText& other) const noexcept { return m_block == other.m_block; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept
    {
        return a.m_block == b.m_block || a.view() == b.view();
    }

private:
    struct Block {
        std::atomic<std::uint32_t> references;
        std::uint16_t length;
        // The units follow from here, `length` of them, with no terminator.
    };
    static constexpr std::size_t kUnitsOffset = sizeof(std::atomic<std::uint32_t>) + sizeof(std::uint16_t);
    static_assert(sizeof(Block) == 8 && alignof(Block) == 4, "a 6-byte header before the units");

    static const char16_t* unitsOf(const Block* block) noexcept
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const std::byte*>(block) + kUnitsOffset);
    }
    static void destroy(Block* block) noexcept;

    Block* m_block = nullptr;
};

} // namespace sonavell
