#include "editing/PlanInput.h"

#include "text/Text.h"

namespace sonavell {

std::int32_t readUnsignedNumber(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i == text.size())
        return 0;

    constexpr std::uint64_t kLargest = 0xFFFF'FFFFull;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + std::uint64_t(c - u'0');
        // Stop before the 64-bit value could wrap: anything past 32 bits reads as 0 anyway.
        if (value > kLargest)
            return 0;
    }
    // The dialog hands back an unsigned 32-bit value that the program keeps in a signed one.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::u16string cutText(std::u16string_view text, std::size_t maxChars)
{
    if (text.size() <= maxChars)
        return std::u16string(text);
    std::size_t length = maxChars;
    // Half a character would turn into a replacement mark in a path or a name.
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return std::u16string(text.substr(0, length));
}

std::int32_t correctDayOfMonth(std::int32_t day)
{
    if (day < 0)
        return 1;
    if (day == 0 || day > 31)
        return 31;
    return day;
}

std::int32_t correctHour(std::int32_t hour)
{
    if (hour < 0)
        return 0;
    return hour > 23 ? 23 : hour;
}

std::int32_t correctMinute(std::int32_t minute)
{
    if (minute < 0)
        return 0;
    return minute > 59 ? 59 : minute;
}

std::int32_t correctLimitValue(std::int32_t value, bool limitByCount)
{
    if (value >= 1)
        return value;
    return limitByCount ? 1 : 120;
}

} // namespace sonavell
