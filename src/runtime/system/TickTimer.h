#pragma once
// Runs the once-a-second work of the program, the scheduler's tick and then the playback
// tick, just after each second of the local clock begins. A single-shot timer is armed anew
// after every tick, so that the ticks stay on the second however long one of them took.
// Given a resting wait, it sleeps through the seconds that nothing needs, where its timer sees
// a set clock and a resume at once; elsewhere it ticks every second.

#include "system/WakeTimer.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace sonavell {

class TickTimer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaitMs = 2000;
    // A resting player still wakes once a minute, whatever its parts say.
    static constexpr int kMaxRestMs = 61'000;

    // `msUntilNextTick` tells how long to wait for the next tick; `tick` does the work.
    TickTimer(std::function<int()> msUntilNextTick, std::function<void()> tick, QObject* parent = nullptr);

    // How long to wait for the next tick that is needed. It is asked after each tick and
    // again whenever the event loop is about to sleep, so that whatever an event queued,
    // started or changed brings the next tick forward.
    void setRestingWait(std::function<int()> msUntilNeededTick);
    // Whether it sleeps through the seconds that nothing needs.
    bool rests() const { return m_msUntilNeededTick && m_timer.seesClockChanges(); }

    void start();
    void stop();
    bool isActive() const { return m_running; }

private:
    void onTimeout();
    void arm();
    int waitMs() const;
    // Before the event loop sleeps: arms the timer earlier when a tick is now needed sooner.
    void reconsider();

    std::function<int()> m_msUntilNextTick;
    std::function<int()> m_msUntilNeededTick;
    std::function<void()> m_tick;
    WakeTimer m_timer;
    std::chrono::steady_clock::time_point m_due;
    bool m_running = false;
    bool m_ticking = false;
};

} // namespace sonavell
