#pragma once
// The text of a record's name or path, held at its real length: one pointer, and no
// allocation at all when empty. `Units` is the size of the field's buffer in the files;
// a text never holds more units than that.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace sonavell {

template <std::size_t Units>
class RecordText {
    static_assert(Units < 65'536, "the length is held in one unit");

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
    RecordText(const RecordText& other) { assign(other.view()); }
    RecordText(RecordText&&) noexcept = default;
    RecordText& operator=(const RecordText& other)
    {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    RecordText& operator=(RecordText&&) noexcept = default;

    // Cut to the buffer's units.
    void assign(std::u16string_view text)
    {
        const std::size_t length = std::min(text.size(), Units);
        if (length == 0) {
            m_block.reset();
            return;
        }
        // The first unit holds the length; the text follows, without a terminator.
        auto block = std::make_unique_for_overwrite<char16_t[]>(length + 1);
        block[0] = char16_t(length);
        std::memcpy(block.get() + 1, text.data(), length * sizeof(char16_t));
        m_block = std::move(block);
    }

    std::u16string_view view() const
    {
        return m_block ? std::u16string_view(m_block.get() + 1, m_block[0]) : std::u16string_view();
    }
    std::u16string str() const { return std::u16string(view()); }
    operator std::u16string_view() const { return view(); }
    std::size_t size() const { return m_block ? std::size_t(m_block[0]) : 0; }
    bool empty() const { return !m_block; }

    friend bool operator==(const RecordText& a, const RecordText& b) { return a.view() == b.view(); }
    friend bool operator==(const RecordText& a, std::u16string_view b) { return a.view() == b; }

private:
    std::unique_ptr<char16_t[]> m_block;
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
