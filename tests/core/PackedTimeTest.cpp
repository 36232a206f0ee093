#include "calendar/PackedTime.h"
#include "plans/RecordCodec.h"

#include "PlanFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonavell {
namespace {

struct PackingCase {
    const char* what;
    SystemTime value; // year, month, day of week, day, hour, minute, second, milliseconds
    bool packs;
};

// Every field at the top of its width packs; one more in any field, or a value no calendar
// has, is held exactly all the same.
const PackingCase kPackingCases[] = {
    {"zero", {}, true},
    {"a bell", {2024, 3, 1, 4, 8, 0, 0, 0}, true},
    {"the largest valid value", {30827, 12, 6, 31, 23, 59, 59, 999}, true},
    {"every field at the top of its width", {65535, 15, 7, 31, 31, 63, 63, 1023}, true},
    {"month 16", {2024, 16, 1, 4, 8, 0, 0, 0}, false},
    {"day of week 8", {2024, 3, 8, 4, 8, 0, 0, 0}, false},
    {"day 32", {2024, 3, 1, 32, 8, 0, 0, 0}, false},
    {"hour 32", {2024, 3, 1, 4, 32, 0, 0, 0}, false},
    {"minute 64", {2024, 3, 1, 4, 8, 64, 0, 0}, false},
    {"second 64", {2024, 3, 1, 4, 8, 0, 64, 0}, false},
    {"milliseconds 1024", {2024, 3, 1, 4, 8, 0, 0, 1024}, false},
    {"every bit set", {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535}, false},
};
constexpr SystemTime kBell {2024, 3, 1, 4, 8, 0, 0, 0};
constexpr SystemTime kNoCalendarValue {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};

std::span<const std::byte> bytesOf(const std::string& image)
{
    return std::as_bytes(std::span(image.data(), image.size()));
}

test::ByteBuilder& time(test::ByteBuilder& builder, const SystemTime& t)
{
    return builder.time(t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds);
}

// The file image decoded and encoded again: the same bytes.
template <class Record>
Record expectSameImage(const std::string& image, const char* what)
{
    Record record;
    decodeRecord(bytesOf(image), record);
    EXPECT_EQ(test::imageOf(std::vector {record}), image) << what;
    return record;
}

TEST(PackedTime, HoldsEveryValueExactly)
{
    for (const PackingCase& c : kPackingCases) {
        const PackedTime packed(c.value);
        EXPECT_EQ(packed.value(), c.value) << c.what;
        EXPECT_EQ(packed.isHeldApart(), !c.packs) << c.what;
        EXPECT_EQ(PackedTime(c.value), packed) << c.what << ": one form for every value";
    }
    EXPECT_NE(PackedTime(kBell), PackedTime(SystemTime {2024, 3, 1, 4, 8, 0, 0, 1}));
    EXPECT_NE(PackedTime(kNoCalendarValue), PackedTime(SystemTime {2024, 16, 1, 4, 8, 0, 0, 0}));
}

TEST(PackedTime, EveryValueGoesThroughTheCodecByteForByte)
{
    for (const PackingCase& c : kPackingCases) {
        test::ByteBuilder once;
        time(once.text(u"once", 64).i32(0), c.value).i32(0).text(u"/a.mp3", 260).i32(0).i32(60).i32(0);
        EXPECT_EQ(expectSameImage<OncePlan>(once.bytes(), c.what).fireAt, c.value) << c.what;

        // A different value in each slot, so that no two slots can be mixed up.
        const SystemTime other = c.packs ? kNoCalendarValue : kBell;
        test::ByteBuilder daily;
        daily.text(u"daily", 64).i32(0).i32(8).i32(0).i32(0).text(u"/a.mp3", 260).i32(0).i32(60).i32(0).i32(1);
        time(time(time(time(daily, c.value), other), c.value), other);
        const auto plan = expectSameImage<EverydayPlan>(daily.bytes(), c.what);
        EXPECT_EQ(plan.dateRange, (DateRange {c.value, other})) << c.what;
        EXPECT_EQ(plan.lastFiredAt, c.value) << c.what;
        EXPECT_EQ(plan.nextFireAt, other) << c.what;

        test::ByteBuilder holiday;
        time(time(holiday.text(u"holiday", 64).i32(0), other), c.value);
        EXPECT_EQ(expectSameImage<HolidayRange>(holiday.bytes(), c.what).dateRange, (DateRange {other, c.value}));
    }
}

// A value held apart belongs to its PackedTime alone: copies, moves and assignments each hold
// the same value, and none is changed or freed by what happens to another (the sanitizers
// see a block freed twice or lost).
TEST(PackedTime, ValuesHeldApartAreOwnedByEachCopy)
{
    const SystemTime odd {2024, 16, 1, 4, 8, 0, 0, 0};
    PackedTime first(odd);
    PackedTime copy = first;
    ASSERT_TRUE(copy.isHeldApart());
    EXPECT_EQ(copy, first);

    PackedTime moved = std::move(first);
    EXPECT_EQ(moved.value(), odd);
    first = kNoCalendarValue;
    EXPECT_EQ(first.value(), kNoCalendarValue);
    EXPECT_EQ(copy.value(), odd);

    copy = PackedTime(kBell);
    EXPECT_FALSE(copy.isHeldApart());
    copy = moved;
    copy = copy;
    EXPECT_EQ(copy.value(), odd);
    moved = PackedTime(kNoCalendarValue);
    EXPECT_EQ(copy.value(), odd);
    EXPECT_EQ(moved.year(), 65535);

    std::vector<PackedTime> many(1000, PackedTime(odd));
    many.resize(5000, PackedTime(kNoCalendarValue));
    EXPECT_EQ(many[999].value(), odd);
    EXPECT_EQ(many[4999].value(), kNoCalendarValue);
}

} // namespace
} // namespace sonavell
