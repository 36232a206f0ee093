/*
 * Lists the plan occurrences between two times by asking the same rules the scheduler uses.
 * occurrencesBetween turns both ends into ticks, then a Collector gathers the one-time plans
 * directly and walks each periodic list from one occurrence to the next. Matches go into one
 * shared list, which is sorted only at the end, so sorting must come after all the adding. The
 * plans are only read.
 */
#include "schedule/Occurrences.h"

#include "calendar/Calendar.h"
#include "schedule/OccurrenceRules.h"
#include "schedule/ScheduleIndex.h"

#include <algorithm>
#include <optional>

namespace sonavell {
namespace {

SystemTime wholeMinute(SystemTime t)
{
    t.wSecond = 0;
    t.wMilliseconds = 0;
    return t;
}

// One name for the three rules lets addPeriodicPlans pick the right one by plan type.
SystemTime nextOf(const EverydayPlan& plan, const SystemTime& t) { return nextDailyTime(plan, t); }
SystemTime nextOf(const EveryweekPlan& plan, const SystemTime& t) { return nextWeeklyTime(plan, t); }
SystemTime nextOf(const EverymonthPlan& plan, const SystemTime& t) { return nextMonthlyTime(plan, t); }

// Keeps the ticks beside the occurrence so that sorting compares integers first.
struct Keyed {
    std::uint64_t ticks;
    Occurrence occurrence;
};

class Collector {
public:
    Collector(const PlanStore& plans, std::uint64_t from, std::uint64_t to)
        : m_plans(plans)
        , m_from(from)
        , m_to(to)
        , m_holidays(plans.holiday())
    {
    }

    void addOncePlans()
    {
        const std::vector<OncePlan>& plans = m_plans.once();
        for (std::size_t i = 0; i < plans.size(); ++i) {
            const OncePlan& plan = plans[i];
            const std::optional<std::uint64_t> ticks = toTicks(plan.fireAt);
            // The scheduler checks whole minutes: a fireAt with seconds is never due.
            if (plan.disabled || !ticks || plan.fireAt != wholeMinute(plan.fireAt) || *ticks < m_from || *ticks >= m_to)
                continue;
            m_found.push_back({*ticks, {fromTicks(*ticks), PlanKind::once, i}});
        }
    }

    template <class Plan>
    void addPeriodicPlans()
    {
        const std::vector<Plan>& plans = m_plans.listOf<Plan>();
        for (std::size_t i = 0; i < plans.size(); ++i) {
            const Plan& plan = plans[i];
            // Skipped up front because a plan without a time of day has no occurrence to walk to.
            if (plan.disabled || !minuteOfDay(plan))
                continue;
            // For a daily plan at 08:00, Monday 07:30 to Wednesday 08:00 gives Monday and Tuesday;
            // Wednesday's equals m_to and ends the walk.
            for (std::uint64_t t = m_from; t < m_to;) {
                const SystemTime at = nextOf(plan, fromTicks(t));
                const std::optional<std::uint64_t> ticks = toTicks(at);
                if (!ticks || *ticks >= m_to)
                    break;
                // A rejected occurrence does not end the walk, since later ones may still be
                // queued.
                if (isQueued(plan, at))
                    m_found.push_back({*ticks, {at, kKindOf<Plan>, i}});
                // nextOf may return its own argument, so without this step of one minute the loop
                // would find the same occurrence forever.
                t = *ticks + 60 * kTicksPerSecond;
            }
        }
    }

    std::vector<Occurrence> inQueueOrder()
    {
        std::stable_sort(m_found.begin(), m_found.end(), [](const Keyed& a, const Keyed& b) {
            if (a.ticks != b.ticks)
                return a.ticks < b.ticks;
            // The order within a minute rests on the order of PlanKind's enumerators.
            if (a.occurrence.kind != b.occurrence.kind)
                return a.occurrence.kind < b.occurrence.kind;
            return a.occurrence.index < b.occurrence.index;
        });
        std::vector<Occurrence> occurrences;
        occurrences.reserve(m_found.size());
        for (const Keyed& keyed : m_found)
            occurrences.push_back(keyed.occurrence);
        return occurrences;
    }

private:
    template <class Plan>
    bool isQueued(const Plan& plan, const SystemTime& at) const
    {
        if (compareTimes(at, plan.lastFiredAt) == 0)
            return false;
        if (plan.limitDateRange && !dateWithin(plan.dateRange, at))
            return false;
        const std::optional<bool> holiday = m_holidays.contains(at);
        // Tests whether the calendar gave an answer, not what it was; without one, the holiday
        // list itself decides.
        return !(holiday ? *holiday : isHoliday(m_plans.holiday(), at));
    }

    const PlanStore& m_plans;
    std::uint64_t m_from;
    std::uint64_t m_to;
    HolidayCalendar m_holidays;
    std::vector<Keyed> m_found;
};

} // namespace

std::vector<Occurrence> occurrencesBetween(const PlanStore& plans, const SystemTime& from, const SystemTime& to)
{
    const std::optional<std::uint64_t> first = toTicks(wholeMinute(from));
    const std::optional<std::uint64_t> end = toTicks(wholeMinute(to));
    // 10:15:10 to 10:15:50 is empty, as both ends truncate to 10:15.
    if (!first || !end || *first >= *end)
        return {};
    Collector collector(plans, *first, *end);
    collector.addOncePlans();
    collector.addPeriodicPlans<EverydayPlan>();
    collector.addPeriodicPlans<EveryweekPlan>();
    collector.addPeriodicPlans<EverymonthPlan>();
    return collector.inQueueOrder();
}

} // namespace sonavell
