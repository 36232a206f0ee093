#pragma once
// An EventPoster for tests: posted tasks wait in a queue until the test runs them on its own
// thread, standing for the user-interface thread's event loop.

#include "playback/AudioGraph.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace sonavell::test {

class QueuedEventPoster final : public EventPoster {
public:
    void post(std::function<void()> task) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_posted.notify_all();
    }

    // Waits up to `bound` until a task waits; true when one does. Runs nothing.
    bool waitForTask(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_mutex);
        return m_posted.wait_for(lock, bound, [this] { return !m_tasks.empty(); });
    }

    // Runs the waiting tasks on the calling thread, including tasks they post; the count run.
    int drain()
    {
        int count = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty())
                    return count;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            ++count;
        }
    }

    // Waits up to `bound` for a task, then drains.
    int drainWithin(std::chrono::milliseconds bound)
    {
        waitForTask(bound);
        return drain();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace sonavell::test
