/*
 * Checks the fixed-size plan records and their byte images. The first two tests work on records in
 * memory: how text fits the name and path buffers, and what equality looks at. The other two go
 * through the codec, one from record to bytes and back, the other from hand-built bytes to a
 * record and back to bytes.
 */
#include "plans/PlanRecords.h"
#include "plans/RecordCodec.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "PlanFixtures.h"

#include <gtest/gtest.h>

namespace sonavell {
namespace {

using test::at;
using test::setField;

TEST(PlanRecords, TextsAreCutToTheirBuffers)
{
    OncePlan plan {};
    EXPECT_TRUE(plan.name.empty());
    const std::u16string sixtyThree(63, u'名');
    setText(plan.name, sixtyThree);
    EXPECT_EQ(textOf(plan.name), sixtyThree);

    // setText leaves room for the terminator; a plain assignment keeps what a buffer without
    // one holds.
    setText(plan.name, std::u16string(100, u'x'));
    EXPECT_EQ(textOf(plan.name), std::u16string(63, u'x'));
    plan.name = std::u16string(100, u'x');
    EXPECT_EQ(plan.name.size(), kNameUnits);
    // The path buffer keeps 259 of the 300 units, plus the terminator.
    setText(plan.content.contentPath, std::u16string(300, u'p'));
    EXPECT_EQ(plan.content.contentPath.size(), 259u);

    setText(plan.name, u"abcdef", 3);
    EXPECT_EQ(textOf(plan.name), u"abc");
    plan.name = u"";
    EXPECT_TRUE(plan.name.empty());
}

TEST(PlanRecords, ValuesCompareFieldByFieldAndCopiesAreIndependent)
{
    EveryweekPlan a = test::sampleRecord<EveryweekPlan>(u"早操", 3);
    EveryweekPlan b = a;
    EXPECT_EQ(a, b);
    b.name = u"晚操";
    EXPECT_NE(a, b);
    EXPECT_EQ(textOf(a.name), u"早操");
    b = a;
    // Flipped rather than set, so the two differ whatever the sample holds on that day.
    b.weekdays[0] = !b.weekdays[0];
    EXPECT_NE(a, b);
    b = a;
    setField(b.nextFireAt, &SystemTime::dayOfWeek, 6);
    EXPECT_NE(a, b) << "the stored weekday is part of the value";
}

// Every kind through its image and back, with every field set to something of its own.
template <class Record>
void expectRoundTrip(const Record& record)
{
    const std::string image = test::imageOf(std::vector<Record> {record});
    // A wrong size ends only this helper; the calling test goes on with its next kind.
    ASSERT_EQ(image.size(), kImageSize<Record>);
    // A field the codec skipped would keep its fresh value here, so it is caught only where
    // `record` holds something else.
    Record decoded;
    decodeRecord(std::as_bytes(std::span(image.data(), image.size())), decoded);
    EXPECT_EQ(decoded, record);
}

TEST(PlanRecords, CodecGivesBackEveryField)
{
    expectRoundTrip(test::sampleRecord<OncePlan>(u"一次", 7));
    expectRoundTrip(test::sampleRecord<EverydayPlan>(u"每天", 8));
    EveryweekPlan weekly = test::sampleRecord<EveryweekPlan>(u"每周", 9);
    weekly.disabled = true;
    weekly.limitDateRange = true;
    weekly.nextFireAt = at(2024, 3, 5, 7, 9);
    weekly.content.limitByCount = true;
    expectRoundTrip(weekly);
    expectRoundTrip(test::sampleRecord<EverymonthPlan>(u"每月", 10));
    expectRoundTrip(test::sampleRecord<HolidayRange>(u"假日", 11));
}

TEST(PlanRecords, FlagsAreWrittenAsZeroOrOne)
{
    // Readers take any non-zero flag as set; the records write it back as 1.
    const std::string stored = test::ByteBuilder().text(u"h", 64).i32(7).time(2024, 10, 2, 1).time(2024, 10, 1, 7).bytes();
    HolidayRange range;
    decodeRecord(std::as_bytes(std::span(stored.data(), stored.size())), range);
    EXPECT_TRUE(range.disabled);
    // Only the flag changes on the way through, 7 in and 1 out; the name and both times must come
    // back byte for byte.
    EXPECT_EQ(test::imageOf(std::vector {range}),
              test::ByteBuilder().text(u"h", 64).i32(1).time(2024, 10, 2, 1).time(2024, 10, 1, 7).bytes());
}

} // namespace
} // namespace sonavell
