/*
 * Gives tests a time that stands still until they set or move it. Moves go through ticks and back,
 * so they carry over minutes, days and months and keep dayOfWeek right.
 */
#pragma once
// A clock that tests set and advance by hand.

#include "calendar/Calendar.h"
#include "calendar/Clock.h"

namespace sonavell::test {

// 2024-03-04 08:00:00.000 style construction; dayOfWeek is filled in.
inline SystemTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    SystemTime t;
    t.year = std::uint16_t(year);
    t.month = std::uint16_t(month);
    t.day = std::uint16_t(day);
    t.hour = std::uint16_t(hour);
    t.minute = std::uint16_t(minute);
    t.second = std::uint16_t(second);
    t.milliseconds = std::uint16_t(ms);
    // A date that has no tick value gets no weekday, and its fields stay as given.
    if (auto ticks = toTicks(t))
        t.dayOfWeek = fromTicks(*ticks).dayOfWeek;
    return t;
}

class FakeClock final : public Clock {
public:
    explicit FakeClock(SystemTime now = at(2024, 3, 4, 8, 0, 0)) : m_now(now) {}
    SystemTime localTime() const override { return m_now; }
    void set(const SystemTime& now) { m_now = now; }
    void advanceSeconds(std::uint32_t seconds) { m_now = fromTicks(ticksOrZero(m_now) + seconds * kTicksPerSecond); }
    // 1500 ms are 15,000,000 ticks; widening first keeps the product from overflowing 32 bits.
    void advanceMs(std::uint32_t ms) { m_now = fromTicks(ticksOrZero(m_now) + std::uint64_t(ms) * 10'000); }
    void rewindSeconds(std::uint32_t seconds) { m_now = fromTicks(ticksOrZero(m_now) - seconds * kTicksPerSecond); }

private:
    SystemTime m_now;
};

} // namespace sonavell::test
