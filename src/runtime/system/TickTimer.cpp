#include "system/TickTimer.h"

#include <algorithm>

namespace sonavell {

TickTimer::TickTimer(std::function<int()> msUntilNextTick, std::function<void()> tick, QObject* parent)
    : QObject(parent)
    , m_msUntilNextTick(std::move(msUntilNextTick))
    , m_tick(std::move(tick))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickTimer::onTimeout);
}

void TickTimer::start()
{
    m_running = true;
    arm();
}

void TickTimer::stop()
{
    m_running = false;
    m_timer.stop();
}

void TickTimer::arm()
{
    // Never long, whatever the clock says: a clock set back must not stall the ticks.
    m_timer.start(std::clamp(m_msUntilNextTick(), 0, kMaxWaitMs));
}

void TickTimer::onTimeout()
{
    m_tick();
    // Armed after the work, so that a long tick delays the next one instead of piling up.
    if (m_running)
        arm();
}

} // namespace sonavell
