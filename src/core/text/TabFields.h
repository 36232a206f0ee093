#pragma once
// The line format of the program's own side files (the school calendar, the plans' sounds):
// fields apart by tabs, with '%', tab and line breaks inside a field written as %25, %09,
// %0A and %0D.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell {

std::string escapedField(std::string_view field);
// Also takes %2C for a comma; nullopt for any other code or a '%' cut short.
std::optional<std::string> unescapedField(std::string_view field);
// The fields of one line, as they stand (still escaped).
std::vector<std::string_view> tabFields(std::string_view line);

} // namespace sonavell
