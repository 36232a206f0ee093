#include "schedule/TickDriver.h"

#include "calendar/Calendar.h"

#include <utility>

namespace sonavell {

TickDriver::TickDriver(const Clock& clock, std::function<void()> schedulerTick, std::function<void()> playbackTick,
                       int offsetMs)
    : m_clock(clock)
    , m_schedulerTick(std::move(schedulerTick))
    , m_playbackTick(std::move(playbackTick))
    , m_offsetMs(offsetMs < 0 ? 0 : (offsetMs > 999 ? 999 : offsetMs))
{
}

std::uint64_t TickDriver::nowMs() const
{
    return ticksOrZero(m_clock.localTime()) / 10'000;
}

int TickDriver::msUntilNextTick() const
{
    return msUntilNeededTick(TickNeeds::eachSecond());
}

int TickDriver::msUntilNeededTick(const TickNeeds& needs) const
{
    const std::uint64_t ms = nowMs();
    const std::uint64_t second = ms / 1000;
    const int intoSecond = int(ms % 1000);
    // The count of local time starts at a minute, so the second's number modulo 60 is its
    // place in the minute.
    if (m_lastSecond != second && needs.needs(int(second % 60)))
        return intoSecond >= m_offsetMs ? 0 : m_offsetMs - intoSecond;
    int ahead = 1;
    while (ahead < 60 && !needs.needs(int((second + std::uint64_t(ahead)) % 60)))
        ++ahead;
    return ahead * 1000 - intoSecond + m_offsetMs;
}

bool TickDriver::runTick()
{
    // Seconds are told apart by the wall clock itself, not by counting timer events: a
    // clock set forward or back simply gives a second that has not had its tick.
    const std::uint64_t second = nowMs() / 1000;
    if (m_lastSecond == second)
        return false;
    m_lastSecond = second;
    // Plans fired in this second are queued before playback looks at the queue, so a plan
    // starts in the same second in which it fires.
    if (m_schedulerTick)
        m_schedulerTick();
    if (m_playbackTick)
        m_playbackTick();
    return true;
}

} // namespace sonavell
