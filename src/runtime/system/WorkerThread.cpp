/*
 * Queues work for a single thread and hands each finished task's answer to the poster. One mutex
 * guards both the queue and the stop flag, and the condition variable wakes the loop when either
 * changes.
 */
#include "system/WorkerThread.h"

namespace sonavell {

WorkerThread::WorkerThread(EventPoster& poster)
    : m_poster(poster)
{
}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::run(std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_tasks.emplace_back(std::move(work), std::move(done));
        // Started with the first task: a program whose checks are off never has the thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
    }
    m_wake.notify_one();
}

void WorkerThread::loop()
{
    for (;;) {
        std::pair<std::function<void()>, std::function<void()>> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            // Looked at before the queue, so that stopping wins over waiting tasks.
            if (m_stopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs with the mutex released, so that run() can queue more meanwhile, even from within
        // the task.
        task.first();
        if (task.second)
            m_poster.post(std::move(task.second));
    }
}

} // namespace sonavell
