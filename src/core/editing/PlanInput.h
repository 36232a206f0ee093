#pragma once
// How the edit dialogs read what the user typed: numbers the way a dialog reads an unsigned
// integer from an edit, texts cut to the room the dialog gives them, and the silent
// corrections that bring numbers into range.

#include "text/Text.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonavell {

// Room the dialogs give when they read a name or a path; longer text is cut there.
inline constexpr std::size_t kNameInputChars = 62;
inline constexpr std::size_t kPathInputChars = 258;

// Leading blanks are skipped; anything but a plain run of decimal digits after them (a sign,
// a trailing blank, any other character, no digit at all) reads as 0. Values from
// 2,147,483,648 to 4,294,967,295 come back as the negative numbers of the same 32 bits;
// larger values read as 0.
std::int32_t readUnsignedNumber(std::u16string_view text);

// The first `maxChars` UTF-16 units of `text`, one fewer when the cut would split a
// surrogate pair.
std::u16string cutText(std::u16string_view text, std::size_t maxChars);

// Day of the month: 0 or above 31 becomes 31, negative becomes 1.
std::int32_t correctDayOfMonth(std::int32_t day);
// 0..23: above becomes 23, negative 0.
std::int32_t correctHour(std::int32_t hour);
// 0..59: above becomes 59, negative 0.
std::int32_t correctMinute(std::int32_t minute);
// Below 1 becomes 120 seconds, or 1 play when limiting by plays.
std::int32_t correctLimitValue(std::int32_t value, bool limitByCount);

// hasMp3Extension, how every drop target tells an MP3 file, is in text/Text.h.

} // namespace sonavell
