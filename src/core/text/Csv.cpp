#include "text/Csv.h"

namespace sonavell {

std::u16string csvCell(std::u16string_view text)
{
    std::u16string cell;
    if (!text.empty() && std::u16string_view(u"=+-@\t\r").find(text.front()) != std::u16string_view::npos)
        cell += u'\'';
    cell += text;
    // An apostrophe in front is quoted too, so that no reader takes it for its own marker.
    const bool quoted = (!cell.empty() && cell.front() == u'\'') || cell.find_first_of(u",\"\n\r") != std::u16string::npos;
    if (!quoted)
        return cell;
    std::u16string out = u"\"";
    for (const char16_t unit : cell) {
        if (unit == u'"')
            out += u'"';
        out += unit;
    }
    out += u'"';
    return out;
}

std::u16string csvLine(std::span<const std::u16string> cells)
{
    std::u16string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += u',';
        line += csvCell(cells[i]);
    }
    line += u"\r\n";
    return line;
}

} // namespace sonavell
