/*
 * Keeps one SharedText per distinct text in an open-addressed hash table, so that equal texts can
 * share a block. Both share and add grow the table first, then probe for the text and fill the
 * free slot if it is new. Empty texts are never stored, because an empty text marks a free slot.
 */
#include "plans/TextSharing.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace sonavell {
namespace {

std::size_t hashOf(std::u16string_view text)
{
    return std::hash<std::u16string_view> {}(text);
}

} // namespace

TextSharing::TextSharing()
    : m_slots(16)
{
}

void TextSharing::reserve(std::size_t texts)
{
    // The mask needs a power of two: 100 texts give 200, rounded up to 256.
    const std::size_t slots = std::bit_ceil(texts * 2);
    if (slots > m_slots.size())
        rehash(slots);
}

TextSharing::Slot& TextSharing::slotFor(std::u16string_view text, std::size_t hash)
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        // At least half the slots stay free, so the probe always ends.
        if (slot.text.empty() || (slot.hash == hash && slot.text.view() == text))
            return slot;
    }
}

void TextSharing::growIfFull()
{
    // Done before the probe, since a rehash invalidates slot references; with 8 of 16 slots used,
    // 18 exceeds 16 and the table doubles.
    if ((m_used + 1) * 2 > m_slots.size())
        rehash(m_slots.size() * 2);
}

void TextSharing::rehash(std::size_t slots)
{
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    for (Slot& slot : old) {
        if (!slot.text.empty())
            slotFor(slot.text.view(), slot.hash) = std::move(slot);
    }
}

SharedText TextSharing::share(std::u16string_view text)
{
    if (text.empty())
        return {};
    growIfFull();
    const std::size_t hash = hashOf(text);
    Slot& slot = slotFor(text, hash);
    if (slot.text.empty()) {
        slot.text = SharedText(text);
        slot.hash = hash;
        ++m_used;
    }
    return slot.text;
}

void TextSharing::add(const SharedText& text)
{
    if (text.empty() || text.sharesBlockWith(m_lastAdded))
        return;
    m_lastAdded = text;
    growIfFull();
    const std::size_t hash = hashOf(text.view());
    Slot& slot = slotFor(text.view(), hash);
    if (slot.text.empty()) {
        slot.text = text;
        slot.hash = hash;
        ++m_used;
    }
}

} // namespace sonavell
