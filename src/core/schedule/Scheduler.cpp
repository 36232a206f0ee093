#include "schedule/Scheduler.h"

#include "calendar/Calendar.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/SchoolCalendar.h"

#include <algorithm>
#include <type_traits>

namespace sonavell {
namespace {

constexpr int kMinutesPerDay = 1440;

template <class Plan> constexpr std::size_t kPeriodicSlot = std::size_t(kKindOf<Plan>) - 1;

// Whole minutes from a to b, both whole minutes; nullopt when either does not convert.
std::optional<std::int64_t> minutesBetween(const SystemTime& a, const SystemTime& b)
{
    const std::optional<std::uint64_t> from = toTicks(a);
    const std::optional<std::uint64_t> to = toTicks(b);
    if (!from || !to)
        return std::nullopt;
    constexpr std::int64_t ticksPerMinute = 60 * std::int64_t(kTicksPerSecond);
    return (std::int64_t(*to) - std::int64_t(*from)) / ticksPerMinute;
}

// Queues the request unless the gate says its occurrence has sounded already.
void fire(PlanKind kind, const SystemTime& now, PlayRequest request, RequestQueue& queue, OccurrenceGate* gate)
{
    if (!gate || gate->admit(kind, now, request))
        queue.enqueue(std::move(request));
}

} // namespace

Scheduler::Scheduler(PlanStore& plans, RequestQueue& queue, const Clock& clock, const SchoolDays* days)
    : m_plans(plans)
    , m_queue(queue)
    , m_clock(clock)
    , m_days(days)
    , m_occurrences(plans, days)
{
}

void Scheduler::tick()
{
    SystemTime now = currentMinute(m_clock);
    // A second check in the same minute of lists that have not changed finds nothing new.
    if (m_checked && m_plans.revision() == m_checkedRevision && daysRevision() == m_checkedDaysRevision
        && compareTimes(now, m_checkedMinute) == 0)
        return;

    // One-time plans first; holidays do not stop them.
    checkOncePlans(now);
    // Then daily, weekly and monthly plans, each list in its order, unless today is a holiday.
    if (checkPeriodicPlans(now))
        m_periodicMinute = now;

    m_checked = true;
    m_checkedMinute = now;
    m_checkedRevision = m_plans.revision();
    m_checkedDaysRevision = daysRevision();
}

TickNeeds Scheduler::tickNeeds() const
{
    if (!m_checked || m_plans.revision() != m_checkedRevision || daysRevision() != m_checkedDaysRevision
        || compareTimes(currentMinute(m_clock), m_checkedMinute) != 0)
        return TickNeeds::eachSecond();
    return TickNeeds::minuteStart();
}

void Scheduler::checkOncePlans(SystemTime& now)
{
    const std::optional<std::uint64_t> nowTicks = toTicks(now);
    if (m_onceSweptRevision == m_plans.revision(PlanKind::once) && nowTicks
        && (!m_earliestOnce || *m_earliestOnce > *nowTicks))
        return;

    // A plan that fires or whose minute has gone leaves the list, without a log line in the
    // second case: nothing was played.
    //
    // Each removal starts the walk again from the head with a fresh reading of the clock.
    // While the minute stays the same, every plan before the removed one is still waiting,
    // so the walk can go on where it was and remove the plans in one sweep; only when the
    // minute turns does it really start over.
    std::vector<std::size_t> leaving;
    std::size_t next = 0;
    while (next < m_plans.once().size()) {
        const OncePlan& plan = m_plans.once()[next];
        const OnceState state = onceState(plan, now);
        if (state == OnceState::waiting) {
            ++next;
            continue;
        }
        if (state == OnceState::due)
            fire(PlanKind::once, now, makePlayRequest(plan.name, plan.content), m_queue, m_gate);
        // The plan is gone from the list; this is its position in the list as it now stands.
        const std::size_t row = next - leaving.size();
        leaving.push_back(next);
        ++next;
        if (m_oncePage)
            m_oncePage->removeOnceRow(int(row));
        const SystemTime again = currentMinute(m_clock);
        if (compareTimes(again, now) != 0) {
            m_plans.removeOncePlans(leaving);
            leaving.clear();
            now = again;
            next = 0;
        }
    }
    m_plans.removeOncePlans(leaving);

    m_earliestOnce.reset();
    for (const OncePlan& plan : m_plans.once()) {
        if (!plan.disabled)
            m_earliestOnce = std::min(m_earliestOnce.value_or(~std::uint64_t(0)), ticksOrZero(plan.fireAt));
    }
    m_onceSweptRevision = m_plans.revision(PlanKind::once);
}

bool Scheduler::checkPeriodicPlans(const SystemTime& now)
{
    Occurrences::Today today;
    const RuleMinute minute(now);
    return checkList<EverydayPlan>(minute, today) && checkList<EveryweekPlan>(minute, today)
        && checkList<EverymonthPlan>(minute, today);
}

// The positions, ascending, of the plans of a list whose step can be other than `none` now.
// A plan's next occurrence changes only when one of its occurrences lies between the last
// complete check and now, and it fires only when one lies at now; occurrences lie at the
// plan's minute of the day.
template <class Plan>
std::vector<std::uint32_t> Scheduler::candidates(const SystemTime& now)
{
    bool& checkWhole = m_checkWhole[kPeriodicSlot<Plan>];
    if (m_occurrences.refreshIndex<Plan>())
        checkWhole = true;
    const std::size_t size = m_plans.listOf<Plan>().size();
    const std::optional<std::int64_t> apart = m_periodicMinute ? minutesBetween(*m_periodicMinute, now) : std::nullopt;
    std::vector<std::uint32_t> positions;
    if (checkWhole || !apart || *apart >= kMinutesPerDay || *apart <= -kMinutesPerDay) {
        positions.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            positions[i] = std::uint32_t(i);
        return positions;
    }
    const int nowMinute = now.hour * 60 + now.minute;
    // The minutes from the earlier of the two up to, not including, the later; and now.
    const int span = int(*apart < 0 ? -*apart : *apart);
    const int from = *apart < 0 ? nowMinute : (nowMinute - span + kMinutesPerDay) % kMinutesPerDay;
    for (int k = 0; k < span; ++k)
        m_occurrences.appendPlansAt<Plan>((from + k) % kMinutesPerDay, positions);
    if (*apart >= 0 || span == 0)
        m_occurrences.appendPlansAt<Plan>(nowMinute, positions);
    if (span > 0)
        std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

template <class Plan>
bool Scheduler::checkList(const RuleMinute& minute, Occurrences::Today& today)
{
    const SystemTime& now = minute.now();
    for (const std::uint32_t i : candidates<Plan>(now)) {
        SystemTime next;
        const Occurrences::TickStep tick = m_occurrences.stepAt<Plan>(i, minute, today, next);
        // A holiday suppresses every periodic plan for the whole day and leaves their
        // nextFireAt as it was.
        if (tick.silenced)
            return false;
        if (tick.step == PeriodicStep::none)
            continue;
        if (tick.step == PeriodicStep::refresh) {
            m_plans.setNextFireAt<Plan>(i, next);
            continue;
        }
        // The remaining ticks of this minute find the occurrence fired already; a weekly plan
        // on a make-up day keeps that day as its lastFiredAt, which leaves its next week's
        // occurrence to fire as always.
        m_plans.markFired<Plan>(i, next);
        const Plan& plan = m_plans.listOf<Plan>()[i];
        PlayRequest request = makePlayRequest(plan.name, plan.content);
        request.planKey = planKey(kKindOf<Plan>, plan);
        fire(kKindOf<Plan>, now, std::move(request), m_queue, m_gate);
    }
    // Our own changes leave the index as it is.
    m_occurrences.keepIndex<Plan>();
    m_checkWhole[kPeriodicSlot<Plan>] = false;
    return true;
}

PlayRequest makePlayRequest(const PlanName& name, const PlanContent& content)
{
    PlayRequest request;
    request.planName = name.str();
    request.isFolder = content.isFolder;
    request.contentPath = content.contentPath.str();
    request.limitByCount = content.limitByCount;
    request.limitValue = content.limitValue;
    request.randomOrder = content.randomOrder;
    return request;
}

} // namespace sonavell
