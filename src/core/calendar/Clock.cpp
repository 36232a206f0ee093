/*
 * Breaks one reading of the system clock into local calendar fields, and offers the same value cut
 * to its minute.
 */
#include "calendar/Clock.h"

#include <chrono>
#include <ctime>

namespace sonavell {

SystemTime SystemClock::localTime() const
{
    // Read once, so that seconds and milliseconds belong to the same instant.
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = now.time_since_epoch();
    const std::time_t seconds = std::time_t(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;

    std::tm local {};
    localtime_r(&seconds, &local);

    SystemTime t;
    // std::tm counts years from 1900 and months from 0: 124 and 4 become 2024 and 5.
    t.year = std::uint16_t(local.tm_year + 1900);
    t.month = std::uint16_t(local.tm_mon + 1);
    t.dayOfWeek = std::uint16_t(local.tm_wday);
    t.day = std::uint16_t(local.tm_mday);
    t.hour = std::uint16_t(local.tm_hour);
    t.minute = std::uint16_t(local.tm_min);
    // A leap second reads as 60; the calendar has no room for it.
    t.second = std::uint16_t(local.tm_sec > 59 ? 59 : local.tm_sec);
    // Before 1970 the remainder is negative and would wrap in the unsigned field.
    t.milliseconds = std::uint16_t(ms < 0 ? 0 : ms);
    return t;
}

SystemTime currentMinute(const Clock& clock)
{
    SystemTime now = clock.localTime();
    now.second = 0;
    now.milliseconds = 0;
    return now;
}

} // namespace sonavell
