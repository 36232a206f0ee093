/*
 * Turns records into their fixed-size file images and back. The public overloads hand over to the
 * templates decode and encode, which set an ImageReader or an ImageWriter on the bytes and pass it
 * to fields, the one list of fields for both directions. Reader and writer offer the same method
 * names, and each call moves a running offset, so the order of the calls is the layout. Swapping
 * two calls changes the format for reading and writing alike, and files already saved would then
 * be misread.
 */
#include "plans/RecordCodec.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace sonavell {
namespace {

// Numbers and times are copied as raw memory with no byte swapping, so a big-endian build would
// read and write different values.
static_assert(std::endian::native == std::endian::little, "the images are little-endian, as this machine");

// Reads fields one after the other from an image.
class ImageReader {
public:
    ImageReader(std::span<const std::byte> image, RecordTextSharing* sharing)
        : m_image(image)
        , m_sharing(sharing)
    {
    }

    void number(std::int32_t& value) { take(&value, sizeof value); }
    void flag(bool& value)
    {
        // A flag takes four bytes in the image, so it goes through an integer. Any nonzero value
        // reads as true: a stored 5 is written back as 1.
        std::int32_t stored = 0;
        number(stored);
        value = stored != 0;
    }
    void time(PackedTime& value)
    {
        SystemTime stored;
        take(&stored, sizeof stored);
        value = stored;
    }
    void range(PackedDateRange& value)
    {
        time(value.start);
        time(value.end);
    }
    void weekdays(WeekdayFlags& days)
    {
        for (bool& day : days)
            flag(day);
    }
    template <std::size_t Units>
    void text(RecordText<Units>& value)
    {
        char16_t units[Units];
        // The whole buffer is consumed whatever the text's length, so that the next field is found
        // at its fixed offset.
        take(units, sizeof units);
        // Units behind the first zero are dropped: a buffer starting with a, b, 0, c gives "ab".
        const std::size_t length = std::u16string_view(units, Units).find(u'\0');
        const std::u16string_view text(units, length == std::u16string_view::npos ? Units : length);
        // The buffer's size alone tells paths from names, so a name field of kPathUnits units
        // would be shared among the paths.
        if (m_sharing)
            value.assign(text, Units == kPathUnits ? m_sharing->paths : m_sharing->names);
        else
            value.assign(text);
    }

    std::size_t used() const { return m_used; }

private:
    // Does no bounds check of its own: the image must hold every field asked for, which decode
    // asserts before the first read.
    void take(void* out, std::size_t size)
    {
        std::memcpy(out, m_image.data() + m_used, size);
        m_used += size;
    }

    std::span<const std::byte> m_image;
    RecordTextSharing* m_sharing;
    std::size_t m_used = 0;
};

// Writes fields one after the other into an image.
class ImageWriter {
public:
    explicit ImageWriter(std::span<std::byte> image)
        : m_image(image)
    {
    }

    void number(const std::int32_t& value) { put(&value, sizeof value); }
    void flag(const bool& value) { number(value ? 1 : 0); }
    void time(const PackedTime& value)
    {
        const SystemTime stored = value;
        put(&stored, sizeof stored);
    }
    void range(const PackedDateRange& value)
    {
        time(value.start);
        time(value.end);
    }
    void weekdays(const WeekdayFlags& days)
    {
        for (const bool& day : days)
            flag(day);
    }
    template <std::size_t Units>
    void text(const RecordText<Units>& value)
    {
        // Zeroed first, so that the units behind a short text are written as zeros and equal texts
        // give equal bytes.
        char16_t units[Units] {};
        const std::u16string_view text = value.view();
        // A text of exactly Units units fills the buffer and leaves no terminator; the reader
        // takes such a buffer whole.
        text.copy(units, Units);
        put(units, sizeof units);
    }

    std::size_t used() const { return m_used; }

private:
    void put(const void* in, std::size_t size)
    {
        std::memcpy(m_image.data() + m_used, in, size);
        m_used += size;
    }

    std::span<std::byte> m_image;
    std::size_t m_used = 0;
};

// The layouts, each written once for both directions: `Plan` is const when writing.

template <class Io, class Content>
void contentFields(Io& io, Content& content)
{
    io.flag(content.isFolder);
    io.text(content.contentPath);
    io.flag(content.limitByCount);
    io.number(content.limitValue);
    io.flag(content.randomOrder);
}

template <class Io, class Plan>
void periodicTail(Io& io, Plan& plan)
{
    contentFields(io, plan.content);
    io.flag(plan.limitDateRange);
    io.range(plan.dateRange);
    io.time(plan.lastFiredAt);
    io.time(plan.nextFireAt);
}

// When encode calls, Plan is deduced as a const type. Without stripping the const, none of the
// type tests would match and every record would fall into the periodic branch.
template <class Io, class Plan>
void fields(Io& io, Plan& plan)
{
    using Record = std::remove_const_t<Plan>;
    io.text(plan.name);
    io.flag(plan.disabled);
    if constexpr (std::is_same_v<Record, OncePlan>) {
        io.time(plan.fireAt);
        contentFields(io, plan.content);
    } else if constexpr (std::is_same_v<Record, HolidayRange>) {
        io.range(plan.dateRange);
    } else {
        // The periodic layouts differ only here. The weekday flags make EveryweekPlan's image 772
        // - 744 = 28 bytes longer than EverydayPlan's, seven flags of 4 bytes; the day of the
        // month makes EverymonthPlan's 4 bytes longer.
        if constexpr (std::is_same_v<Record, EveryweekPlan>)
            io.weekdays(plan.weekdays);
        if constexpr (std::is_same_v<Record, EverymonthPlan>)
            io.number(plan.dayOfMonth);
        io.number(plan.hour);
        io.number(plan.minute);
        periodicTail(io, plan);
    }
}

template <class Record>
void decode(std::span<const std::byte> image, Record& record, RecordTextSharing* sharing)
{
    assert(image.size() >= kImageSize<Record>);
    ImageReader reader(image, sharing);
    fields(reader, record);
    // Catches a field added to fields or dropped from it without the matching change of
    // kImageSize.
    assert(reader.used() == kImageSize<Record>);
}

template <class Record>
void encode(const Record& record, std::span<std::byte> image)
{
    assert(image.size() >= kImageSize<Record>);
    ImageWriter writer(image);
    fields(writer, record);
    assert(writer.used() == kImageSize<Record>);
}

} // namespace

// With no sharing given, each text that is not empty gets a block of its own.
void decodeRecord(std::span<const std::byte> image, OncePlan& record) { decode(image, record, nullptr); }
void decodeRecord(std::span<const std::byte> image, EverydayPlan& record) { decode(image, record, nullptr); }
void decodeRecord(std::span<const std::byte> image, EveryweekPlan& record) { decode(image, record, nullptr); }
void decodeRecord(std::span<const std::byte> image, EverymonthPlan& record) { decode(image, record, nullptr); }
void decodeRecord(std::span<const std::byte> image, HolidayRange& record) { decode(image, record, nullptr); }
void decodeRecord(std::span<const std::byte> image, OncePlan& record, RecordTextSharing& sharing)
{
    decode(image, record, &sharing);
}
void decodeRecord(std::span<const std::byte> image, EverydayPlan& record, RecordTextSharing& sharing)
{
    decode(image, record, &sharing);
}
void decodeRecord(std::span<const std::byte> image, EveryweekPlan& record, RecordTextSharing& sharing)
{
    decode(image, record, &sharing);
}
void decodeRecord(std::span<const std::byte> image, EverymonthPlan& record, RecordTextSharing& sharing)
{
    decode(image, record, &sharing);
}
void decodeRecord(std::span<const std::byte> image, HolidayRange& record, RecordTextSharing& sharing)
{
    decode(image, record, &sharing);
}

void encodeRecord(const OncePlan& record, std::span<std::byte> image) { encode(record, image); }
void encodeRecord(const EverydayPlan& record, std::span<std::byte> image) { encode(record, image); }
void encodeRecord(const EveryweekPlan& record, std::span<std::byte> image) { encode(record, image); }
void encodeRecord(const EverymonthPlan& record, std::span<std::byte> image) { encode(record, image); }
void encodeRecord(const HolidayRange& record, std::span<std::byte> image) { encode(record, image); }

} // namespace sonavell
