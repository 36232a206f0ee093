#pragma once
// Comma-separated values as the run sheet's exports write them (the window's and the web
// console's): RFC 4180 quoting, lines ended by CRLF. A cell that a spreadsheet would run as a
// formula (it starts with = + - @, a tab or a carriage return) is kept as text: it gains a
// leading apostrophe and is quoted.

#include <span>
#include <string>
#include <string_view>

namespace sonavell {

std::u16string csvCell(std::u16string_view text);
// The cells, each as csvCell writes it, apart by commas, with the CRLF that ends the line.
std::u16string csvLine(std::span<const std::u16string> cells);

} // namespace sonavell
