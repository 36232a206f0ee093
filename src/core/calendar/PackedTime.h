#pragma once
// A SystemTime held in 8 bytes, for the times of the records kept in the lists. A value whose
// fields fit their natural widths is packed by shifts alone; any other value (which only a
// damaged or hand-made plan file holds) is kept whole in a heap block that this value owns,
// so that every record is written back byte for byte. The rest of the program computes with
// SystemTime: a PackedTime converts to and from it implicitly.

#include "calendar/SystemTime.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace sonavell {

class PackedTime {
public:
    constexpr PackedTime() = default;
    PackedTime(const SystemTime& t)
        : m_bits(fitsFields(t) ? packFields(t) : holdApart(t))
    {
    }
    PackedTime(const PackedTime& other)
        : m_bits(other.isHeldApart() ? holdApart(*other.apart()) : other.m_bits)
    {
    }
    PackedTime(PackedTime&& other) noexcept
        : m_bits(std::exchange(other.m_bits, 0))
    {
    }
    PackedTime& operator=(const PackedTime& other)
    {
        PackedTime(other).swap(*this);
        return *this;
    }
    PackedTime& operator=(PackedTime&& other) noexcept
    {
        PackedTime(std::move(other)).swap(*this);
        return *this;
    }
    ~PackedTime()
    {
        if (isHeldApart())
            delete apart();
    }
    void swap(PackedTime& other) noexcept { std::swap(m_bits, other.m_bits); }

    SystemTime value() const { return isHeldApart() ? *apart() : unpackFields(m_bits); }
    operator SystemTime() const { return value(); }

    // Single fields, read without building the whole value: loops over long lists read these.
    std::uint16_t year() const { return isHeldApart() ? apart()->year : field(39, 16); }
    std::uint16_t month() const { return isHeldApart() ? apart()->month : field(35, 4); }
    std::uint16_t dayOfWeek() const { return isHeldApart() ? apart()->dayOfWeek : field(32, 3); }
    std::uint16_t day() const { return isHeldApart() ? apart()->day : field(27, 5); }
    std::uint16_t hour() const { return isHeldApart() ? apart()->hour : field(22, 5); }
    std::uint16_t minute() const { return isHeldApart() ? apart()->minute : field(16, 6); }
    std::uint16_t second() const { return isHeldApart() ? apart()->second : field(10, 6); }
    std::uint16_t milliseconds() const { return isHeldApart() ? apart()->milliseconds : field(0, 10); }

    // Held whole in a block of its own rather than in the bits.
    bool isHeldApart() const { return (m_bits & kApartFlag) != 0; }

    // Every value has one form (a value that packs is never held apart), so equal bits are
    // equal values.
    friend bool operator==(const PackedTime& a, const PackedTime& b)
    {
        if (a.isHeldApart() && b.isHeldApart())
            return *a.apart() == *b.apart();
        return a.m_bits == b.m_bits;
    }
    friend bool operator==(const PackedTime& a, const SystemTime& b)
    {
        return fitsFields(b) ? a.m_bits == packFields(b) : a.value() == b;
    }

private:
    // Bits from the lowest: milliseconds 10, second 6, minute 6, hour 5, day 5, day of week 3,
    // month 4, year 16; the top bit marks the address of a block that holds the value whole
    // (user-space addresses never reach it).
    static constexpr std::uint64_t kApartFlag = std::uint64_t(1) << 63;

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
    static std::uint64_t holdApart(const SystemTime& t)
    {
        return kApartFlag | std::uint64_t(reinterpret_cast<std::uintptr_t>(new SystemTime(t)));
    }
    const SystemTime* apart() const { return reinterpret_cast<const SystemTime*>(std::uintptr_t(m_bits & ~kApartFlag)); }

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
