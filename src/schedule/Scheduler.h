#pragma once
// The once-a-second check that fires plans: every plan due in the current minute becomes a
// request in the play queue, and fired or expired one-time plans leave their list. It keeps
// no state of its own and plays nothing itself.

#include "calendar/Clock.h"
#include "playback/PlayRequest.h"
#include "plans/PlanStore.h"

namespace sonavell {

// The one-time page as the scheduler sees it.
class OncePageView {
public:
    virtual ~OncePageView() = default;
    // Called right after element `index` of the one-time list was erased: drop that row
    // and renumber the rest from 1.
    virtual void removeOnceRow(int index) = 0;
};

class Scheduler {
public:
    Scheduler(PlanStore& plans, RequestQueue& queue, const Clock& clock);

    void setOncePageView(OncePageView* view) { m_oncePage = view; }
    void tick();

private:
    PlanStore& m_plans;
    RequestQueue& m_queue;
    const Clock& m_clock;
    OncePageView* m_oncePage = nullptr;
};

// A request for a fired plan, as the scheduler hands it to the queue.
PlayRequest makePlayRequest(const char16_t (&name)[kNameUnits], const PlanContent& content);

} // namespace sonavell
