#pragma once
// An event poster whose tasks run only when the test says so, on the test's own thread: the
// stand-in for the user-interface thread's event loop. Any thread may post.

#include "playback/AudioGraph.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace sonavell::test {

class ManualEventPoster final : public EventPoster {
public:
    void post(std::function<void()> task) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_posted.notify_all();
    }

    // Waits up to `timeout` for a task, then runs every task posted so far; how many ran.
    int runPending(std::chrono::milliseconds timeout = std::chrono::milliseconds(0))
    {
        std::deque<std::function<void()>> tasks;
        {
            std::unique_lock lock(m_mutex);
            m_posted.wait_for(lock, timeout, [this] { return !m_tasks.empty(); });
            tasks.swap(m_tasks);
        }
        for (auto& task : tasks)
            task();
        return int(tasks.size());
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace sonavell::test
