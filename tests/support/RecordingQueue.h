#pragma once
// Fakes for what the scheduler talks to: a queue that keeps every request handed to it, and
// a one-time page that records the rows it was told to drop.

#include "calendar/Calendar.h"
#include "calendar/Clock.h"
#include "text/Text.h"
#include "playback/PlayRequest.h"
#include "schedule/Scheduler.h"

#include <string>
#include <vector>

namespace sonavell::test {

class RecordingQueue final : public RequestQueue {
public:
    // With a clock, every request is also logged as "2024-03-04 08:00 name" at the minute it came.
    explicit RecordingQueue(const Clock* clock = nullptr) : m_clock(clock) {}

    void enqueue(PlayRequest request) override
    {
        if (m_clock)
            log.push_back(toUtf8(formatDateTime(m_clock->localTime())) + " " + toUtf8(request.planName));
        requests.push_back(std::move(request));
    }

    // The plan names of the requests so far, in queue order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const PlayRequest& request : requests)
            result.push_back(toUtf8(request.planName));
        return result;
    }

    std::vector<PlayRequest> requests;
    std::vector<std::string> log;

private:
    const Clock* m_clock;
};

class RecordingOncePage final : public OncePageView {
public:
    void removeOnceRow(int index) override { removedRows.push_back(index); }

    std::vector<int> removedRows;
};

} // namespace sonavell::test
