/*
 * Escapes fields so that a line can be split at raw tabs first and each piece unescaped after; the
 * other order would let %09 cut a field in two.
 */
#include "text/TabFields.h"

namespace sonavell {

std::string escapedField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        // Escaped too, so that a field holding the text %09 becomes %2509 and does not read back
        // as a tab.
        case '%': out += "%25"; break;
        case '\t': out += "%09"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> unescapedField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // In "a%2" i is 1, and 1 + 2 reaches the size 3: the code is cut short.
        if (i + 2 >= field.size())
            return std::nullopt;
        const std::string_view code = field.substr(i + 1, 2);
        if (code == "25")
            out += '%';
        else if (code == "09")
            out += '\t';
        else if (code == "0A")
            out += '\n';
        else if (code == "0D")
            out += '\r';
        else if (code == "2C")
            out += ',';
        else
            return std::nullopt;
        i += 2;
    }
    return out;
}

std::vector<std::string_view> tabFields(std::string_view line)
{
    // Views into the caller's line, which must outlive them; an empty line gives one empty field.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace sonavell
