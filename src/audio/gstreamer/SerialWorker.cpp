/*
 * Gives each worker its own queue and lets at most one pool thread drain it, which keeps the tasks
 * in order while different workers run in parallel. The first post to a resting queue counts it as
 * busy and pushes it to the pool; later posts only append. The draining thread gives the queue up
 * once it is empty.
 */
#include "gstreamer/SerialWorker.h"

#include "gstreamer/GstHandles.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace sonavell::gstaudio {

struct SerialWorker::Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool draining = false; // a pool thread is running this queue's tasks
};

namespace {

using Queue = SerialWorker::Queue;

// How many queues have a pool thread draining them.
std::mutex g_busyMutex;
std::condition_variable g_idle;
int g_busyQueues = 0;

void queueStopped()
{
    {
        std::lock_guard lock(g_busyMutex);
        --g_busyQueues;
    }
    g_idle.notify_all();
}

void drainQueue(gpointer data, gpointer)
{
    // Owns the reference made in post, so the queue outlives its worker. Declared before the lock,
    // it is released after the mutex is unlocked.
    std::unique_ptr<std::shared_ptr<Queue>> holder(static_cast<std::shared_ptr<Queue>*>(data));
    Queue& queue = **holder;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(queue.mutex);
            // The empty check and the reset of draining share one lock; otherwise a task posted
            // between them would see draining set and never be run.
            if (queue.tasks.empty()) {
                queue.draining = false;
                queueStopped();
                return;
            }
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        // Runs without the lock, so a task may post to its own worker.
        task();
    }
}

// Threads are made as tasks need them: a task that waits on a stalled sound server holds
// its thread, never another graph's.
GThreadPool* sharedPool()
{
    static GThreadPool* pool = g_thread_pool_new(drainQueue, nullptr, -1, FALSE, nullptr);
    return pool;
}

} // namespace

SerialWorker::SerialWorker()
    : m_queue(std::make_shared<Queue>())
{
}

void SerialWorker::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->tasks.push_back(std::move(task));
        if (m_queue->draining)
            return;
        m_queue->draining = true;
    }
    {
        // Counted before the push, so the drain's decrement cannot come first.
        std::lock_guard lock(g_busyMutex);
        ++g_busyQueues;
    }
    g_thread_pool_push(sharedPool(), new std::shared_ptr<Queue>(m_queue), nullptr);
}

bool waitForIdleWorkers(std::chrono::milliseconds bound)
{
    std::unique_lock lock(g_busyMutex);
    return g_idle.wait_for(lock, bound, [] { return g_busyQueues == 0; });
}

void runAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    const ClockPtr clock(gst_system_clock_obtain());
    const GstClockTime at = gst_clock_get_time(clock.get()) + GstClockTime(delay.count()) * GST_MSECOND;
    GstClockID id = gst_clock_new_single_shot_id(clock.get(), at);
    using Task = std::function<void()>;
    // The clock entry owns the heap copy of the task and deletes it through the last callback.
    gst_clock_id_wait_async(
        id,
        [](GstClock*, GstClockTime, GstClockID, gpointer data) -> gboolean {
            (*static_cast<Task*>(data))();
            return TRUE;
        },
        new Task(std::move(task)), [](gpointer data) { delete static_cast<Task*>(data); });
    gst_clock_id_unref(id); // the clock holds the entry until it fires
}

} // namespace sonavell::gstaudio
