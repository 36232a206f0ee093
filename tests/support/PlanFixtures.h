#pragma once
// Fixtures for the plan files: a builder that writes little-endian bytes one field at a time
// (so expected file images never come from the record structs), valid sample records of
// every kind, and the images of lists and count files.

#include "FakeClock.h"
#include "text/Text.h"
#include "plans/Folders.h"
#include "plans/PlanKind.h"
#include "plans/RecordCodec.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sonavell::test {

class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t value)
    {
        m_bytes += char(value);
        return *this;
    }
    ByteBuilder& u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }
    ByteBuilder& i32(std::int32_t value)
    {
        const auto bits = std::uint32_t(value);
        return u16(bits & 0xFFFF).u16(bits >> 16);
    }
    // Eight 16-bit fields: year, month, day of week, day, hour, minute, second, milliseconds.
    ByteBuilder& time(int year, int month, int dayOfWeek, int day, int hour = 0, int minute = 0, int second = 0,
                      int ms = 0)
    {
        for (int field : {year, month, dayOfWeek, day, hour, minute, second, ms})
            u16(std::uint16_t(field));
        return *this;
    }
    // The units of `text` (which may hold zeros of its own), then zeros up to `units`.
    ByteBuilder& text(std::u16string_view text, std::size_t units)
    {
        for (std::size_t i = 0; i < units; ++i)
            u16(i < text.size() ? std::uint16_t(text[i]) : 0);
        return *this;
    }
    ByteBuilder& raw(std::string_view bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    ByteBuilder& zeros(std::size_t count)
    {
        m_bytes.append(count, '\0');
        return *this;
    }

    const std::string& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

// The 20-byte count file that matches `data`.
inline std::string countFileOf(std::int32_t count, const std::string& data)
{
    const Md5Digest digest = md5Of(std::as_bytes(std::span(data.data(), data.size())));
    ByteBuilder builder;
    builder.i32(count);
    for (std::uint8_t b : digest)
        builder.u8(b);
    return builder.bytes();
}

inline std::string hex(const Md5Digest& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The data-file image of a list: the records' images back to back.
template <class Record>
std::string imageOf(const std::vector<Record>& records)
{
    std::string image(records.size() * kImageSize<Record>, '\0');
    auto bytes = std::as_writable_bytes(std::span(image.data(), image.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        encodeRecord(records[i], bytes.subspan(i * kImageSize<Record>, kImageSize<Record>));
    return image;
}

template <class Record>
bool sameRecords(const std::vector<Record>& a, const std::vector<Record>& b)
{
    return a == b;
}

template <class Record>
std::vector<std::string> namesOf(const std::vector<Record>& records)
{
    std::vector<std::string> names;
    for (const Record& record : records)
        names.push_back(toUtf8(record.name.view()));
    return names;
}

// A valid record of the kind as a dialog would store it: enabled, a folder played in random
// order for 300 seconds, a date range of the year 2024; one-time plans fire in 2030.
template <class Record>
Record sampleRecord(std::u16string_view name, int variant = 0)
{
    Record record {};
    setText(record.name, name);
    if constexpr (std::is_same_v<Record, HolidayRange>) {
        record.dateRange = {at(2024, 10, 1), at(2024, 10, 7 + variant % 20)};
    } else {
        record.content.isFolder = true;
        setText(record.content.contentPath, u"/home/user/音乐/早操");
        record.content.limitValue = 300 + variant;
        record.content.randomOrder = true;
        if constexpr (std::is_same_v<Record, OncePlan>) {
            record.fireAt = at(2030, 9, 1, 7, variant % 60);
        } else {
            record.hour = 7;
            record.minute = variant % 60;
            record.dateRange = {at(2024, 1, 1), at(2024, 12, 31)};
            record.lastFiredAt = at(2023, 3, 4, 8, 0);
            if constexpr (std::is_same_v<Record, EveryweekPlan>)
                record.weekdays = {0, 1, 0, 1, 0, 1, 0};
            if constexpr (std::is_same_v<Record, EverymonthPlan>)
                record.dayOfMonth = 1 + variant % 31;
        }
    }
    return record;
}

template <class Record>
std::vector<Record> sampleList(std::u16string_view prefix, std::size_t count)
{
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(sampleRecord<Record>(std::u16string(prefix) + decimal(std::int64_t(i)), int(i)));
    return records;
}

} // namespace sonavell::test
