#pragma once
// Conversions between the program's UTF-16 texts and the UTF-8 of paths and of Qt's edges.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sonavell {

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

std::filesystem::path toPath(std::u16string_view text);
std::u16string fromPath(const std::filesystem::path& path);

// Decimal text of a number, as "%d" writes it.
std::u16string decimal(std::int64_t value);
// Zero-padded to at least `width` digits, as "%.2d" writes it; never truncates.
std::u16string decimalPadded(std::int64_t value, int width);

// A..Z as a..z; every other unit as it is.
template <class Char>
constexpr Char foldAsciiCase(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

// Case-insensitive comparison of ASCII letters only, as file extensions and INI keys are compared.
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The path ends in ".mp3" in any case: the extension of its last component, as the shell
// finds it, is that of an MP3 file.
bool hasMp3Extension(std::u16string_view path);

} // namespace sonavell
