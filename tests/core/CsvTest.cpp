// The run sheet's CSV cells: quoting as RFC 4180 has it, and no cell that a spreadsheet
// would run as a formula.

#include "text/Csv.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

TEST(Csv, CellsAreQuotedOnlyWhereTheyMustBeAndFormulasStayText)
{
    const struct {
        std::u16string_view text;
        std::u16string_view cell;
    } cases[] = {
        {u"", u""},
        {u"上课铃", u"上课铃"},
        {u"/music/a b.mp3", u"/music/a b.mp3"},
        {u"a,b", u"\"a,b\""},
        {u"say \"hi\"", u"\"say \"\"hi\"\"\""},
        {u"two\nlines", u"\"two\nlines\""},
        {u"cr\r", u"\"cr\r\""},
        {u"=HYPERLINK(\"x\")", u"\"'=HYPERLINK(\"\"x\"\")\""},
        {u"+1", u"\"'+1\""},
        {u"-2", u"\"'-2\""},
        {u"@SUM(A1)", u"\"'@SUM(A1)\""},
        {u"\tcmd", u"\"'\tcmd\""},
        {u"'quoted", u"\"'quoted\""},
        {u"a=b", u"a=b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvCell(c.text), c.cell) << std::string(c.text.begin(), c.text.end());
}

TEST(Csv, ALineEndsInCrLf)
{
    const std::u16string cells[] = {u"2024-03-04 08:00", u"每天", u"a,b"};
    EXPECT_EQ(csvLine(cells), u"2024-03-04 08:00,每天,\"a,b\"\r\n");
    EXPECT_EQ(csvLine({}), u"\r\n");
}

} // namespace
} // namespace sonavell
