/*
 * Checks that equal texts in plan records share one block of storage, and that a change to one
 * record does not show in another. The tests start with plain copies of a record, go on to plans
 * that a PlanStore saves and loads, then use the TextSharing table directly, and end with many
 * threads copying and dropping the same records. Sharing is judged by block identity, apart from
 * equality, because equal texts may also sit in separate blocks.
 */
#include "plans/SharedText.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "PlanFixtures.h"
#include "TempHome.h"
#include "plans/Folders.h"
#include "plans/PlanStore.h"
#include "plans/TextSharing.h"
#include "text/Text.h"

#include <gtest/gtest.h>

#include <thread>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::at;

bool sameBlock(const PlanPath& a, const PlanPath& b)
{
    return a.shared().sharesBlockWith(b.shared());
}

TEST(SharedText, CopiesShareOneBlockAndChangingOneLeavesTheOther)
{
    EverydayPlan bell = test::dailyPlan("bell", 8, 0);
    EverydayPlan copy = bell;
    EXPECT_TRUE(sameBlock(copy.content.contentPath, bell.content.contentPath));

    // The copy has to leave the shared block here; a write into it would turn bell's path into
    // other.mp3 too.
    setText(copy.content.contentPath, u"/music/other.mp3");
    copy.name = u"other";
    EXPECT_EQ(textOf(bell.content.contentPath), u"/music/bell.mp3");
    EXPECT_EQ(textOf(bell.name), u"bell");
    EXPECT_EQ(textOf(copy.content.contentPath), u"/music/other.mp3");
    EXPECT_NE(copy, bell);
}

template <class Record>
Record playing(Record plan, std::u16string_view path)
{
    setText(plan.content.contentPath, path);
    return plan;
}

TEST(SharedText, EqualTextsLoadedTogetherShareOneBlock)
{
    test::TempHome home;
    const test::FakeClock clock(at(2024, 3, 4, 8, 0));
    {
        // The writer ends with this scope, so the stores below get their texts from the saved
        // files.
        PlanStore writer(planFolder(), clock);
        writer.append(playing(test::dailyPlan("first", 8, 0), u"/music/bell.mp3"));
        writer.append(playing(test::dailyPlan("second", 9, 0), u"/music/bell.mp3"));
        writer.append(playing(test::dailyPlan("third", 10, 0), u"/music/other.mp3"));
        writer.append(playing(test::weeklyPlan("weekly", {1}, 8, 0), u"/music/bell.mp3"));
        ASSERT_TRUE(writer.save(PlanKind::everyday).ok);
        ASSERT_TRUE(writer.save(PlanKind::everyweek).ok);
    }

    PlanStore byKind(planFolder(), clock);
    byKind.load(PlanKind::everyday);
    byKind.load(PlanKind::everyweek);
    const std::vector<EverydayPlan>& daily = byKind.everyday();
    ASSERT_EQ(daily.size(), 3u);
    EXPECT_TRUE(sameBlock(daily[0].content.contentPath, daily[1].content.contentPath));
    EXPECT_FALSE(sameBlock(daily[0].content.contentPath, daily[2].content.contentPath));
    // The weekly plan has the same path text as daily[0], but it came in through a load call of
    // its own.
    EXPECT_FALSE(sameBlock(daily[0].content.contentPath, byKind.everyweek()[0].content.contentPath))
        << "loads of one kind each share within their list";

    PlanStore together(planFolder(), clock);
    // One call for all kinds lets the daily and the weekly bell.mp3 path meet in one block.
    together.load(kAllPlanKinds);
    ASSERT_EQ(together.everyweek().size(), 1u);
    EXPECT_TRUE(sameBlock(together.everyday()[0].content.contentPath, together.everyweek()[0].content.contentPath));

    // A change of one plan's path is its own.
    EverydayPlan changed = together.everyday()[1];
    setText(changed.content.contentPath, u"/music/changed.mp3");
    together.replace(1, changed);
    EXPECT_EQ(textOf(together.everyday()[0].content.contentPath), u"/music/bell.mp3");
    EXPECT_EQ(textOf(together.everyweek()[0].content.contentPath), u"/music/bell.mp3");
    EXPECT_EQ(textOf(together.everyday()[1].content.contentPath), u"/music/changed.mp3");
    // daily was loaded by the other store, so these records have to be equal by content, whatever
    // blocks hold their texts.
    EXPECT_EQ(together.everyday(), (std::vector {daily[0], changed, daily[2]}));
}

TEST(SharedText, SharingTableKeepsItsTextsAcrossGrowth)
{
    TextSharing sharing;
    std::vector<SharedText> first;
    for (int i = 0; i < 1000; ++i)
        first.push_back(sharing.share(u"text " + decimal(i)));
    EXPECT_EQ(sharing.size(), 1000u);
    // The handles in first are the reference: after the table has grown to 1000 texts, asking for
    // "text 7" again must return the block of first[7], not a new one.
    for (int i = 0; i < 1000; ++i) {
        const SharedText again = sharing.share(u"text " + decimal(i));
        ASSERT_TRUE(again.sharesBlockWith(first[std::size_t(i)])) << i;
        EXPECT_EQ(again.view(), u"text " + decimal(i));
    }
    // add brings in a text that already has a block, and a later share of equal characters must
    // return that block.
    const SharedText offered(u"offered");
    sharing.add(offered);
    EXPECT_TRUE(sharing.share(u"offered").sharesBlockWith(offered));
    EXPECT_TRUE(sharing.share(u"").empty());
}

// Records copied and dropped on many threads at once, while others make and drop texts of
// their own: every count must hold (and, under the sanitizers, no block leaks or is freed twice).
TEST(SharedText, CopiesAndNewTextsOnManyThreadsAtOnce)
{
    const std::vector<EverydayPlan> shared = test::sampleList<EverydayPlan>(u"shared ", 64);
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    std::atomic<int> wrong {0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads start; the rest is by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<EverydayPlan> copies = shared;
                const std::u16string own = u"thread " + decimal(t) + u" round " + decimal(round % 97);
                copies[std::size_t(round % 64)].name = own;
                // Name and path change in neighbouring records: round 63 renames record 63 and
                // gives record 0 a new path. The modulo matches the 64 records of the list.
                setText(copies[std::size_t((round + 1) % 64)].content.contentPath, own + u".mp3");
                if (copies[std::size_t(round % 64)].name.view() != own || copies[0] == EverydayPlan {})
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(textOf(shared[5].name), u"shared 5");
}

} // namespace
} // namespace sonavell
