#include "system/TickTimer.h"

#include <QAbstractEventDispatcher>

#include <algorithm>

namespace sonavell {
namespace {

using Clock = std::chrono::steady_clock;

// A wait armed within this of the newly asked one is left as it is: both aim at one second.
constexpr std::chrono::milliseconds kSameDue {5};

} // namespace

TickTimer::TickTimer(std::function<int()> msUntilNextTick, std::function<void()> tick, QObject* parent)
    : QObject(parent)
    , m_msUntilNextTick(std::move(msUntilNextTick))
    , m_tick(std::move(tick))
{
    connect(&m_timer, &WakeTimer::timeout, this, &TickTimer::onTimeout);
}

void TickTimer::setRestingWait(std::function<int()> msUntilNeededTick)
{
    const bool first = !m_msUntilNeededTick;
    m_msUntilNeededTick = std::move(msUntilNeededTick);
    if (!first || !rests())
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TickTimer::reconsider);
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

int TickTimer::waitMs() const
{
    if (rests())
        return std::clamp(m_msUntilNeededTick(), 0, kMaxRestMs);
    // Never long, whatever the clock says: a clock set back must not stall the ticks.
    return std::clamp(m_msUntilNextTick(), 0, kMaxWaitMs);
}

void TickTimer::arm()
{
    const int wait = waitMs();
    m_due = Clock::now() + std::chrono::milliseconds(wait);
    m_timer.start(wait);
}

void TickTimer::reconsider()
{
    // Within a tick (a nested event loop) the tick arms the timer itself when it is done. A
    // timer due within the second is as early as any need can make it.
    if (!m_running || m_ticking || !rests())
        return;
    const Clock::time_point now = Clock::now();
    if (m_due - now <= std::chrono::seconds(1))
        return;
    const int wait = waitMs();
    const Clock::time_point due = now + std::chrono::milliseconds(wait);
    if (due + kSameDue >= m_due)
        return;
    m_due = due;
    m_timer.start(wait);
}

void TickTimer::onTimeout()
{
    m_ticking = true;
    m_tick();
    m_ticking = false;
    // Armed after the work, so that a long tick delays the next one instead of piling up.
    if (m_running)
        arm();
}

} // namespace sonavell
