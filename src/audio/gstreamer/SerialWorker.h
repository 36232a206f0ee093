#pragma once
// Runs tasks one after another, in the order posted, on a thread pool that every worker
// shares: the GStreamer calls of one graph that may wait (opening the sound server's
// stream, changing state, seeking) never run on the caller's thread, and never out of order.
// A task posted before the worker goes still runs.

#include <chrono>
#include <functional>
#include <memory>

namespace sonavell::gstaudio {

class SerialWorker {
public:
    SerialWorker();
    void post(std::function<void()> task);

    struct Queue;

private:
    std::shared_ptr<Queue> m_queue;
};

// Waits until no worker has a task left, at most `bound`; false when some still have. For
// the end of the program, so that graphs released last are set free before it exits; a
// sound server that does not answer costs the bound, not a hang.
bool waitForIdleWorkers(std::chrono::milliseconds bound);

// Runs the task once the delay has passed, on the thread of GStreamer's system clock, which
// nothing of ours blocks. Keep the task short: post what it has to say.
void runAfter(std::chrono::milliseconds delay, std::function<void()> task);

} // namespace sonavell::gstaudio
