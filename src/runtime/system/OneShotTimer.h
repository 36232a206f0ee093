#pragma once
// A single-shot wait of some milliseconds on the event loop, behind an interface of its own,
// so that a part that waits (the plan reloader's settling and retries) runs on a test's
// timers and clock as it runs on Qt's.

#include <functional>
#include <memory>

namespace sonavell {

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;

    // The handler runs once, `ms` milliseconds from now; a running wait is replaced.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void fire()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

// Makes the timers of one part.
using OneShotTimers = std::function<std::unique_ptr<OneShotTimer>()>;

// Qt's timers, on the event loop of the thread that starts them.
OneShotTimers qtOneShotTimers();

} // namespace sonavell
