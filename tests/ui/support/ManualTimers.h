#pragma once
// One-shot timers that wait on a test's fake clock: advance() moves the clock on and runs,
// in order and each at its own time, every handler that falls due on the way. No real time
// passes.

#include "FakeClock.h"
#include "system/OneShotTimer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace sonavell::test {

class ManualTimers {
public:
    explicit ManualTimers(FakeClock& clock) : m_state(std::make_shared<State>(clock)) {}

    OneShotTimers factory()
    {
        return [state = m_state] { return std::make_unique<Timer>(state); };
    }

    void advance(int ms)
    {
        const std::int64_t end = m_state->nowMs + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : m_state->timers) {
                if (timer->active && timer->dueMs <= end && (!next || timer->dueMs < next->dueMs))
                    next = timer;
            }
            if (!next)
                break;
            m_state->moveTo(std::max(next->dueMs, m_state->nowMs));
            next->active = false;
            next->run();
        }
        m_state->moveTo(end);
    }

    // How many times any of the timers was started: a test waits for a start that an event
    // of the event loop makes.
    int starts() const { return m_state->starts; }

private:
    struct Timer;
    struct State {
        explicit State(FakeClock& clock) : clock(clock) {}
        void moveTo(std::int64_t ms)
        {
            clock.advanceMs(std::uint32_t(ms - nowMs));
            nowMs = ms;
        }
        FakeClock& clock;
        std::int64_t nowMs = 0;
        int starts = 0;
        std::vector<Timer*> timers;
    };
    struct Timer final : OneShotTimer {
        explicit Timer(std::shared_ptr<State> state) : state(std::move(state)) { this->state->timers.push_back(this); }
        ~Timer() override { std::erase(state->timers, this); }
        void start(int ms) override
        {
            active = true;
            dueMs = state->nowMs + std::max(ms, 0);
            ++state->starts;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }
        void run() { fire(); }

        std::shared_ptr<State> state;
        bool active = false;
        std::int64_t dueMs = 0;
    };

    std::shared_ptr<State> m_state;
};

} // namespace sonavell::test
