/*
 * Converts text between UTF-16 and UTF-8 through ICU, formats numbers as UTF-16 digits and
 * compares text with only ASCII letters folded. The path conversions go through the UTF-8 ones,
 * and the extension test through the comparison. No state is kept between calls.
 */
#include "text/Text.h"

#include <unicode/ustring.h>

#include <algorithm>

namespace sonavell {

// Ill-formed input (a lone surrogate, a broken UTF-8 sequence) becomes U+FFFD, never an error.
constexpr UChar32 kReplacement = 0xFFFD;

std::string toUtf8(std::u16string_view text)
{
    // Three bytes per unit is the worst case: a surrogate pair needs four for its two units, and
    // U+FFFD needs three.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), int32_t(out.size()), &length, text.data(), int32_t(text.size()), kReplacement,
                       nullptr, &status);
    out.resize(U_SUCCESS(status) ? std::size_t(length) : 0);
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), int32_t(out.size()), &length, text.data(), int32_t(text.size()), kReplacement,
                         nullptr, &status);
    // A result that fills the buffer exactly, as "abc" does, gives only a missing-terminator
    // warning, which counts as success; a real error gives empty text.
    out.resize(U_SUCCESS(status) ? std::size_t(length) : 0);
    return out;
}

std::filesystem::path toPath(std::u16string_view text)
{
    return std::filesystem::path(toUtf8(text));
}

std::u16string fromPath(const std::filesystem::path& path)
{
    return fromUtf8(path.native());
}

std::u16string decimal(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string decimalPadded(std::int64_t value, int width)
{
    std::u16string digits = decimal(value < 0 ? -value : value);
    // The width counts digits without the sign: -5 at width 2 gives "-05".
    if (int(digits.size()) < width)
        digits.insert(0, std::size_t(width) - digits.size(), u'0');
    return value < 0 ? u"-" + digits : digits;
}

bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return foldAsciiCase(x) == foldAsciiCase(y); });
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return foldAsciiCase(x) == foldAsciiCase(y); });
}

bool hasMp3Extension(std::u16string_view path)
{
    constexpr std::u16string_view extension = u".mp3";
    // The length test comes first because the subtraction would wrap on a shorter path and substr
    // would throw.
    return path.size() >= extension.size() && equalsIgnoringAsciiCase(path.substr(path.size() - extension.size()), extension);
}

} // namespace sonavell
