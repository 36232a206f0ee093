#pragma once
// A SystemTime held in 8 bytes, for the times of the records kept in the lists. A value whose
// fields fit their natural widths is packed by shifts alone; any other value (which only a
// damaged or hand-made plan file holds) is kept exactly in a small table of the process, so
// that every record is written back byte for byte. The rest of the program computes with
// SystemTime: a PackedTime converts to and from it implicitly.

#include "calendar/SystemTime.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace sonavell {

class PackedTime {
public:
    constexpr PackedTime() = default;
    PackedTime(const SystemTime& t)
        : m_bits(fitsFields(t) ? packFields(t) : spill(t))
    {
    }

    SystemTime value() const { return isSpilled() ? spilledValue() : unpackFields(m_bits); }
    operator SystemTime() const { return value(); }

    // Single fields, read without building the whole value: loops over long lists read these.
    std::uint16_t year() const { return isSpilled() ? spilledValue().wYear : field(39, 16); }
    std::uint16_t month() const { return isSpilled() ? spilledValue().wMonth : field(35, 4); }
    std::uint16_t dayOfWeek() const { return isSpilled() ? spilledValue().wDayOfWeek : field(32, 3); }
    std::uint16_t day() const { return isSpilled() ? spilledValue().wDay : field(27, 5); }
    std::uint16_t hour() const { return isSpilled() ? spilledValue().wHour : field(22, 5); }
    std::uint16_t minute() const { return isSpilled() ? spilledValue().wMinute : field(16, 6); }
    std::uint16_t second() const { return isSpilled() ? spilledValue().wSecond : field(10, 6); }
    std::uint16_t milliseconds() const { return isSpilled() ? spilledValue().wMilliseconds : field(0, 10); }

    // Held in the table rather than in the bits themselves.
    bool isSpilled() const { return (m_bits & kSpilledFlag) != 0; }

    // Every value has one form, so equal bits are equal values.
    friend bool operator==(const PackedTime&, const PackedTime&) = default;
    friend bool operator==(const PackedTime& a, const SystemTime& b)
    {
        return fitsFields(b) ? a.m_bits == packFields(b) : a.value() == b;
    }

    // The number of distinct values the table holds; it never shrinks.
    static std::size_t spilledCount();

private:
    // Bits from the lowest: milliseconds 10, second 6, minute 6, hour 5, day 5, day of week 3,
    // month 4, year 16; the top bit marks an index into the table.
    static constexpr std::uint64_t kSpilledFlag = std::uint64_t(1) << 63;

    // The fields as two little-endian words: year, month, day of week, day; hour, minute,
    // second, milliseconds. A value fits when no field has a bit above its width.
    static constexpr std::uint64_t kDateOverflow = 0xFFE0'FFF8'FFF0'0000u;
    static constexpr std::uint64_t kTimeOverflow = 0xFC00'FFC0'FFC0'FFE0u;
    static constexpr bool fitsFields(const SystemTime& t)
    {
        const auto [date, time] = std::bit_cast<std::array<std::uint64_t, 2>>(t);
        return ((date & kDateOverflow) | (time & kTimeOverflow)) == 0;
    }
    // Word by word rather than field by field: a time just stored as a whole is read back
    // without a stall.
    static constexpr std::uint64_t packFields(const SystemTime& t)
    {
        const auto [date, time] = std::bit_cast<std::array<std::uint64_t, 2>>(t);
        return (date & 0xFFFF) << 39 | (date >> 16 & 0xF) << 35 | (date >> 32 & 0x7) << 32 | (date >> 48 & 0x1F) << 27
            | (time & 0x1F) << 22 | (time >> 16 & 0x3F) << 16 | (time >> 32 & 0x3F) << 10 | (time >> 48 & 0x3FF);
    }
    static constexpr std::uint16_t fieldOf(std::uint64_t bits, int shift, int width)
    {
        return std::uint16_t((bits >> shift) & ((1u << width) - 1));
    }
    constexpr std::uint16_t field(int shift, int width) const { return fieldOf(m_bits, shift, width); }
    static constexpr SystemTime unpackFields(std::uint64_t bits)
    {
        const std::uint64_t date = std::uint64_t(fieldOf(bits, 39, 16)) | std::uint64_t(fieldOf(bits, 35, 4)) << 16
            | std::uint64_t(fieldOf(bits, 32, 3)) << 32 | std::uint64_t(fieldOf(bits, 27, 5)) << 48;
        const std::uint64_t time = std::uint64_t(fieldOf(bits, 22, 5)) | std::uint64_t(fieldOf(bits, 16, 6)) << 16
            | std::uint64_t(fieldOf(bits, 10, 6)) << 32 | std::uint64_t(fieldOf(bits, 0, 10)) << 48;
        return std::bit_cast<SystemTime>(std::array {date, time});
    }
    static std::uint64_t spill(const SystemTime& t);
    SystemTime spilledValue() const;

    std::uint64_t m_bits = 0;
};
static_assert(sizeof(PackedTime) == 8);
static_assert(std::endian::native == std::endian::little, "fitsFields reads the fields as little-endian words");

// The DateRange of a record, in two PackedTimes.
struct PackedDateRange {
    PackedTime start;
    PackedTime end;

    PackedDateRange() = default;
    PackedDateRange(const SystemTime& first, const SystemTime& last)
        : start(first)
        , end(last)
    {
    }
    PackedDateRange(const DateRange& range)
        : PackedDateRange(range.start, range.end)
    {
    }
    DateRange value() const { return {start, end}; }
    operator DateRange() const { return value(); }

    friend bool operator==(const PackedDateRange&, const PackedDateRange&) = default;
    friend bool operator==(const PackedDateRange& a, const DateRange& b) { return a.value() == b; }
};
static_assert(sizeof(PackedDateRange) == 16);

} // namespace sonavell
