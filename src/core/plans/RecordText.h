#pragma once
// The text of a record's name or path, held at its real length in a block that copies share
// (plans/SharedText): one pointer, and no block at all when empty. `Units` is the size of the
// field's buffer in the files; a text never holds more units than that.

#include "plans/SharedText.h"
#include "plans/TextSharing.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace sonavell {

template <std::size_t Units>
class RecordText {
    static_assert(Units <= SharedText::kMaxUnits, "the length is held in one unit");

public:
    static constexpr std::size_t kUnits = Units;

    RecordText() = default;
    RecordText(std::u16string_view text) { assign(text); }
    RecordText(const char16_t* text)
        : RecordText(std::u16string_view(text))
    {
    }
    RecordText(const std::u16string& text)
        : RecordText(std::u16string_view(text))
    {
    }

    // Cut to the buffer's units.
    void assign(std::u16string_view text) { m_text = SharedText(cut(text)); }
    // The same, holding the block that `sharing` has for an equal text.
    void assign(std::u16string_view text, TextSharing& sharing) { m_text = sharing.share(cut(text)); }

    std::u16string_view view() const { return m_text.view(); }
    std::u16string str() const { return std::u16string(view()); }
    operator std::u16string_view() const { return view(); }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    const SharedText& shared() const { return m_text; }

    friend bool operator==(const RecordText& a, const RecordText& b) { return a.m_text == b.m_text; }
    friend bool operator==(const RecordText& a, std::u16string_view b) { return a.view() == b; }

private:
    static std::u16string_view cut(std::u16string_view text) { return text.substr(0, std::min(text.size(), Units)); }

    SharedText m_text;
};

// The text as a string; a name or path as the rest of the program handles it.
template <std::size_t Units>
std::u16string textOf(const RecordText<Units>& text)
{
    return text.str();
}

// Stores text cut to maxChars and to what the file's buffer holds with its terminator.
template <std::size_t Units>
void setText(RecordText<Units>& field, std::u16string_view text, std::size_t maxChars = Units - 1)
{
    field.assign(text.substr(0, std::min(maxChars, Units - 1)));
}

} // namespace sonavell
