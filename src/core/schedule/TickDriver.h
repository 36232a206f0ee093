#pragma once
// Says when the two one-second ticks run: the scheduler tick and then the playback tick, once
// in every wall-clock second, a small offset after the second begins. The player hangs a
// single-shot precise timer on it: arm it with msUntilNextTick(), call runTick() when it
// fires, arm it again. A timer that sees clock changes at once may instead sleep to
// msUntilNeededTick(), through the seconds that no part of the player needs. Everything is
// read from the Clock, so the ticks stay on the wall clock's seconds across clock changes and
// suspend, and tests drive it with a fake clock.

#include "calendar/Clock.h"
#include "calendar/TickNeeds.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace sonavell {

class TickDriver {
public:
    // As close after the second's start as the timer allows, so that a plan of 08:00 sounds
    // right after 08:00:00. A timer that fires a little early finds its second ticked
    // already and is armed again for a millisecond or two later: it costs no second.
    static constexpr int kDefaultOffsetMs = 0;

    TickDriver(const Clock& clock, std::function<void()> schedulerTick, std::function<void()> playbackTick,
               int offsetMs = kDefaultOffsetMs);

    // Milliseconds until the next tick is due: 0 when the current second has not had its
    // tick yet and its offset has passed; otherwise the time to the offset of the next
    // second that needs one. Never more than 1,000 plus the offset.
    int msUntilNextTick() const;
    // The same, for the next second that `needs` asks for: the seconds between pass without
    // a tick. Never more than a minute plus the offset (the same second of the next minute
    // when nothing is needed at all).
    int msUntilNeededTick(const TickNeeds& needs) const;

    // Runs the scheduler tick and then the playback tick, unless the current second has had
    // its tick already (a timer that fired early, or a clock set back by less than a second);
    // then it runs nothing and returns false. A timer that fires late ticks at once.
    bool runTick();

    int offsetMs() const { return m_offsetMs; }

private:
    std::uint64_t nowMs() const;

    const Clock& m_clock;
    std::function<void()> m_schedulerTick;
    std::function<void()> m_playbackTick;
    int m_offsetMs;
    std::optional<std::uint64_t> m_lastSecond; // the wall-clock second of the latest tick
};

} // namespace sonavell
