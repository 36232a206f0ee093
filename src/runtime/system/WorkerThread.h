#pragma once
// One thread for slow checks, so that the user-interface thread never waits for a file system
// or GStreamer: tasks run one after another in order, and each one's answer is posted back.

#include "playback/AudioGraph.h"
#include "schedule/Preflight.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace sonavell {

class WorkerThread final : public BackgroundRunner {
public:
    // `poster` brings `done` to the user-interface thread and must outlive the worker.
    explicit WorkerThread(EventPoster& poster);
    // Waits for the task that runs; the ones still waiting are dropped.
    ~WorkerThread() override;

    void run(std::function<void()> work, std::function<void()> done) override;

private:
    void loop();

    EventPoster& m_poster;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace sonavell
