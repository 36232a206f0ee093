#pragma once
// Runs the once-a-second work of the program, the scheduler's tick and then the playback
// tick, just after each second of the local clock begins. A single-shot timer is armed anew
// after every tick, so that the ticks stay on the second however long one of them took.

#include <QObject>
#include <QTimer>

#include <functional>

namespace sonavell {

class TickTimer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaitMs = 2000;

    // `msUntilNextTick` tells how long to wait for the next tick; `tick` does the work.
    TickTimer(std::function<int()> msUntilNextTick, std::function<void()> tick, QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_running; }

private:
    void onTimeout();
    void arm();

    std::function<int()> m_msUntilNextTick;
    std::function<void()> m_tick;
    QTimer m_timer;
    bool m_running = false;
};

} // namespace sonavell
