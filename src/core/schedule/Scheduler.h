#pragma once
// The once-a-second check that fires plans: every plan due in the current minute becomes a
// request in the play queue, and fired or expired one-time plans leave their list. It plays
// nothing itself. All it remembers is the minute it last checked and the store's change
// count then: a second check in the same minute of lists that have not changed finds
// nothing new, so it is skipped (at the largest lists a check reads some 40 MB).

#include "calendar/Clock.h"
#include "playback/PlayRequest.h"
#include "plans/PlanStore.h"
#include "schedule/OccurrenceGate.h"

namespace sonavell {

// The one-time page as the scheduler sees it.
class OncePageView {
public:
    virtual ~OncePageView() = default;
    // Element `index` of the one-time list, counted as the rows now stand, has left it: drop
    // that row and renumber the rest from 1. The sweep that removes fired plans erases them
    // from the list in one go afterwards, so the list may still hold the record meanwhile.
    virtual void removeOnceRow(int index) = 0;
};

class Scheduler {
public:
    Scheduler(PlanStore& plans, RequestQueue& queue, const Clock& clock);

    void setOncePageView(OncePageView* view) { m_oncePage = view; }
    // Asked before each fired plan is queued; without one every fired plan is queued.
    void setOccurrenceGate(OccurrenceGate* gate) { m_gate = gate; }
    void tick();

private:
    PlanStore& m_plans;
    RequestQueue& m_queue;
    const Clock& m_clock;
    OncePageView* m_oncePage = nullptr;
    OccurrenceGate* m_gate = nullptr;
    bool m_checked = false;
    SystemTime m_checkedMinute;
    std::uint64_t m_checkedChangeCount = 0;
};

// A request for a fired plan, as the scheduler hands it to the queue.
PlayRequest makePlayRequest(const char16_t (&name)[kNameUnits], const PlanContent& content);

} // namespace sonavell
