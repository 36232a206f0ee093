/*
 * Checks how the count file and data file of one plan kind are judged together: absent, complete
 * or damaged. A real PlanStore saves twice, and the bytes of both saves are kept so that old and
 * new halves can be recombined into pairs no finished save leaves behind. The digest in the result
 * tells one complete pair from another, which the last check relies on.
 */
#include "plans/PlanPair.h"

#include "plans/PlanStore.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using State = PlanPair::State;

TEST(PlanPairTest, TellsCompleteFromHalfWrittenPairs)
{
    test::TempHome home;
    test::FakeClock clock;
    const std::filesystem::path folder = home.root() / "plans";
    const auto count = folder / "everyday_c";
    const auto data = folder / "everyday_d";

    // This has to come before the first save, while neither file exists.
    EXPECT_EQ(checkPlanPair(folder, PlanKind::everyday).state, State::absent);

    PlanStore store(folder, clock);
    test::fill(store, std::vector<EverydayPlan> {test::dailyPlan("A", 8, 0)});
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    const PlanPair first = checkPlanPair(folder, PlanKind::everyday);
    EXPECT_EQ(first.state, State::complete);
    // Both files are copied now because the next save replaces them.
    const std::string oldCount = test::readFile(count);
    const std::string oldData = test::readFile(data);

    // The same store still holds plan A, so the second save writes two records and changes both
    // files.
    store.append(test::dailyPlan("B", 9, 0));
    ASSERT_TRUE(store.save(PlanKind::everyday).ok);
    const std::string newCount = test::readFile(count);
    const std::string newData = test::readFile(data);
    const PlanPair second = checkPlanPair(folder, PlanKind::everyday);
    EXPECT_EQ(second.state, State::complete);
    EXPECT_NE(second.digest, first.digest);

    struct Case {
        const char* what;
        std::string countBytes; // empty: no file
        std::string dataBytes;
        State expected;
    };
    // In the first two rows each file is intact by itself and only the match between them is
    // broken. The short count keeps 10 bytes, which is less than a full count file.
    const Case cases[] = {
        {"new data, old count", oldCount, newData, State::damaged},
        {"old data, new count", newCount, oldData, State::damaged},
        {"data without count", "", newData, State::damaged},
        {"count without data", newCount, "", State::damaged},
        {"short count", newCount.substr(0, 10), newData, State::damaged},
    };
    for (const Case& c : cases) {
        // Both files go first, or a row that leaves one out would find the one written by the row
        // before.
        std::filesystem::remove(count);
        std::filesystem::remove(data);
        if (!c.countBytes.empty())
            test::writeFile(count, c.countBytes);
        if (!c.dataBytes.empty())
            test::writeFile(data, c.dataBytes);
        EXPECT_EQ(checkPlanPair(folder, PlanKind::everyday).state, c.expected) << c.what;
    }

    // A save cut off between its renames: the matching count file is still under its temporary
    // name, and the store loads that pair, so it is complete.
    test::writeFile(count, oldCount);
    // The last row left a truncated count file and the new data, so both files are written afresh
    // here.
    test::writeFile(data, newData);
    test::writeFile(folder / "everyday_c.4242-1.tmp", newCount);
    // Comparing with `second` also checks the digest, so the old count file under the permanent
    // name must not influence the result.
    EXPECT_EQ(checkPlanPair(folder, PlanKind::everyday), second);
}

} // namespace
} // namespace sonavell
