#pragma once
// Equal texts as one block while lists are read: a schedule repeats its texts a lot (a
// school's bells play one or two files), so the loader hands every record of the same text
// the same SharedText. Lives only for a load; its table holds a reference to each text.

#include "plans/SharedText.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace sonavell {

class TextSharing {
public:
    TextSharing();

    // Room for `texts` distinct texts in all before the table grows again.
    void reserve(std::size_t texts);

    // The block already held for this text, else a new one that later calls share.
    SharedText share(std::u16string_view text);
    // Offers `text` to later calls, as the texts of the lists already in memory.
    void add(const SharedText& text);

    std::size_t size() const { return m_used; }

private:
    struct Slot {
        SharedText text;
        std::size_t hash = 0;
    };

    Slot& slotFor(std::u16string_view text, std::size_t hash);
    void growIfFull();
    void rehash(std::size_t slots);

    std::vector<Slot> m_slots; // open addressing, a power of two, at most half full
    std::size_t m_used = 0;
    SharedText m_lastAdded;    // lists repeat a block record after record: those are passed over
};

} // namespace sonavell
