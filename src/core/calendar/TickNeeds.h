#pragma once
// The seconds in which a part of the player needs the once-a-second tick, so that a player
// with nothing to do can sleep through the others: every second while something is under
// way, otherwise only the seconds of the minute that the part names (the minute's first, the
// lead before it). Parts say theirs and the needs of all are joined with |.

#include <cstdint>

namespace sonavell {

struct TickNeeds {
    bool everySecond = false;
    std::uint64_t secondsOfMinute = 0; // bit s: second s of every minute

    static constexpr TickNeeds eachSecond() { return {true, 0}; }
    static constexpr TickNeeds minuteStart() { return {false, 1}; }
    // Seconds first to last (0 to 59) of every minute.
    static constexpr TickNeeds seconds(int first, int last)
    {
        TickNeeds needs;
        for (int s = first < 0 ? 0 : first; s <= last && s < 60; ++s)
            needs.secondsOfMinute |= std::uint64_t(1) << s;
        return needs;
    }

    constexpr bool needs(int secondOfMinute) const
    {
        if (everySecond)
            return true;
        return secondOfMinute >= 0 && secondOfMinute < 60 && ((secondsOfMinute >> secondOfMinute) & 1) != 0;
    }

    constexpr TickNeeds operator|(const TickNeeds& other) const
    {
        return {everySecond || other.everySecond, secondsOfMinute | other.secondsOfMinute};
    }
    constexpr TickNeeds& operator|=(const TickNeeds& other) { return *this = *this | other; }
    constexpr bool operator==(const TickNeeds&) const = default;
};

} // namespace sonavell
