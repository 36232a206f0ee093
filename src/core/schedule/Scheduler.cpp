#include "schedule/Scheduler.h"

#include "calendar/Calendar.h"
#include "schedule/OccurrenceRules.h"

namespace sonavell {
namespace {

// The holiday test of one tick. It is made only once a periodic plan needs its answer: a
// tick in which no plan fires and no nextFireAt changes comes out the same on a holiday and
// on any other day, and most ticks are like that. At the largest lists that saves reading
// 51,000 holiday ranges every second.
class HolidayOfTick {
public:
    HolidayOfTick(const std::vector<HolidayRange>& holidays, const SystemTime& now)
        : m_holidays(holidays)
        , m_now(now)
    {
    }

    bool holds()
    {
        if (!m_known) {
            m_holiday = isHoliday(m_holidays, m_now);
            m_known = true;
        }
        return m_holiday;
    }

private:
    const std::vector<HolidayRange>& m_holidays;
    const SystemTime& m_now;
    bool m_known = false;
    bool m_holiday = false;
};

// False when a holiday ends the tick. Then no periodic plan has been touched, as the plans
// before the first one that needed the answer had nothing to change.
// Queues the request unless the gate says its occurrence has sounded already.
void fire(PlanKind kind, const SystemTime& now, PlayRequest request, RequestQueue& queue, OccurrenceGate* gate)
{
    if (!gate || gate->admit(kind, now, request))
        queue.enqueue(std::move(request));
}

template <typename Plan>
bool firePeriodicPlans(PlanKind kind, std::vector<Plan>& plans, const SystemTime& now, RequestQueue& queue,
                       HolidayOfTick& holiday, OccurrenceGate* gate)
{
    for (std::size_t i = 0; i < plans.size(); ++i) {
        Plan& plan = plans[i];
        SystemTime next;
        const PeriodicStep step = previewPeriodic(plan, now, next);
        if (step == PeriodicStep::none)
            continue;
        // A holiday suppresses every periodic plan for the whole day and leaves their
        // nextFireAt as it was.
        if (holiday.holds())
            return false;
        plan.nextFireAt = next;
        if (step != PeriodicStep::fire)
            continue;
        // The remaining ticks of this minute find the occurrence fired already.
        plan.lastFiredAt = plan.nextFireAt;
        fire(kind, now, makePlayRequest(plan.name, plan.content), queue, gate);
    }
    return true;
}

} // namespace

Scheduler::Scheduler(PlanStore& plans, RequestQueue& queue, const Clock& clock)
    : m_plans(plans)
    , m_queue(queue)
    , m_clock(clock)
{
}

void Scheduler::tick()
{
    // One-time plans first; holidays do not stop them. A plan that fires or whose minute
    // has gone leaves the list, without a log line in the second case: nothing was played.
    //
    // Each removal starts the walk again from the head with a fresh reading of the clock.
    // While the minute stays the same, every plan before the removed one is still waiting,
    // so the walk can go on where it was and compact the list in one sweep; only when the
    // minute turns does it really start over.
    SystemTime now = currentMinute(m_clock);
    if (m_checked && m_plans.changeCount() == m_checkedChangeCount && compareTimes(now, m_checkedMinute) == 0)
        return;

    std::vector<OncePlan>& once = m_plans.m_once;
    std::size_t kept = 0;
    std::size_t next = 0;
    while (next < once.size()) {
        const OncePlan& plan = once[next];
        const OnceState state = onceState(plan, now);
        if (state == OnceState::waiting) {
            if (kept != next)
                once[kept] = once[next];
            ++kept;
            ++next;
            continue;
        }
        if (state == OnceState::due)
            fire(PlanKind::once, now, makePlayRequest(plan.name, plan.content), m_queue, m_gate);
        ++next;
        // The plan is gone from the list; it was at position `kept` of the list as it now stands.
        if (m_oncePage)
            m_oncePage->removeOnceRow(int(kept));
        const SystemTime again = currentMinute(m_clock);
        if (compareTimes(again, now) != 0) {
            once.erase(once.begin() + std::ptrdiff_t(kept), once.begin() + std::ptrdiff_t(next));
            now = again;
            kept = 0;
            next = 0;
        }
    }
    once.resize(kept);

    // Then daily, weekly and monthly plans, each list in its order, unless today is a holiday.
    HolidayOfTick holiday(m_plans.m_holiday, now);
    firePeriodicPlans(PlanKind::everyday, m_plans.m_everyday, now, m_queue, holiday, m_gate)
        && firePeriodicPlans(PlanKind::everyweek, m_plans.m_everyweek, now, m_queue, holiday, m_gate)
        && firePeriodicPlans(PlanKind::everymonth, m_plans.m_everymonth, now, m_queue, holiday, m_gate);

    m_checked = true;
    m_checkedMinute = now;
    m_checkedChangeCount = m_plans.changeCount();
}

PlayRequest makePlayRequest(const char16_t (&name)[kNameUnits], const PlanContent& content)
{
    PlayRequest request;
    request.planName = textOf(name);
    request.isFolder = content.isFolder;
    request.contentPath = textOf(content.contentPath);
    request.limitByCount = content.limitByCount;
    request.limitValue = content.limitValue;
    request.randomOrder = content.randomOrder;
    return request;
}

} // namespace sonavell
