#include "plans/PlanRecords.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

TEST(PlanRecords, SetTextCutsToTheBufferAndTextOfStopsAtTheTerminator)
{
    OncePlan plan {};
    const std::u16string sixtyThree(63, u'名');
    setText(plan.name, sixtyThree);
    EXPECT_EQ(textOf(plan.name), sixtyThree);
    EXPECT_EQ(plan.name[63], 0);

    setText(plan.name, std::u16string(100, u'x'));
    EXPECT_EQ(textOf(plan.name), std::u16string(63, u'x'));

    setText(plan.content.contentPath, std::u16string(300, u'p'));
    EXPECT_EQ(textOf(plan.content.contentPath).size(), 259u);

    // A shorter name leaves the old units behind the terminator; readers ignore them.
    setText(plan.name, u"Bell");
    EXPECT_EQ(textOf(plan.name), u"Bell");
    EXPECT_EQ(plan.name[5], u'x');

    setText(plan.name, u"abcdef", 3);
    EXPECT_EQ(textOf(plan.name), u"abc");

    // A buffer without a terminator reads as the whole buffer, never beyond it.
    for (char16_t& unit : plan.name)
        unit = u'z';
    EXPECT_EQ(textOf(plan.name), std::u16string(64, u'z'));
}

TEST(PlanRecords, NewRecordsAreZeroFilled)
{
    const EveryweekPlan plan {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&plan);
    for (std::size_t i = 0; i < sizeof plan; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

} // namespace
} // namespace sonavell
