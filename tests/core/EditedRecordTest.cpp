// How an accepted record enters its kind's list.

#include "editing/EditedRecord.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

TEST(EditedRecord, GoesIntoTheListOfItsKindOnly)
{
    test::FakeClock clock;
    // The folder need not exist, because the test neither loads nor saves.
    PlanStore plans("/nonexistent", clock);
    EverydayPlan first {};
    setText(first.name, u"first");
    HolidayRange holiday {};
    setText(holiday.name, u"holiday");

    storeNewRecord(plans, first);
    storeNewRecord(plans, holiday);
    EXPECT_EQ(kindOf(first), PlanKind::everyday);
    EXPECT_EQ(kindOf(holiday), PlanKind::holiday);
    ASSERT_EQ(plans.size(PlanKind::everyday), 1u);
    ASSERT_EQ(plans.size(PlanKind::holiday), 1u);
    // The sum is zero only if all three other lists stayed empty.
    EXPECT_EQ(plans.size(PlanKind::once) + plans.size(PlanKind::everyweek) + plans.size(PlanKind::everymonth), 0u);

    // A copy, so first keeps its old name and can serve as the rejected record below.
    EverydayPlan changed = first;
    setText(changed.name, u"changed");
    EXPECT_TRUE(storeChangedRecord(plans, 0, changed));
    EXPECT_EQ(textOf(std::as_const(plans).everyday()[0].name), u"changed");
    // Past the end nothing is written.
    EXPECT_FALSE(storeChangedRecord(plans, 1, first));
    // One record means index 0 is the only valid one. The unchanged size shows that the rejected
    // record was not appended instead.
    EXPECT_EQ(plans.size(PlanKind::everyday), 1u);
    EXPECT_EQ(textOf(std::as_const(plans).everyday()[0].name), u"changed");
}

} // namespace
} // namespace sonavell
