#include "schedule/UpcomingRequest.h"

#include "schedule/OccurrenceRules.h"
#include "schedule/Scheduler.h"
#include "schedule/SchoolCalendar.h"

namespace sonavell {
namespace {

using DuePlan = UpcomingRequests::DuePlan;

template <typename Plan>
std::optional<std::size_t> firstPeriodicDue(const std::vector<Plan>& plans, const SystemTime& minute,
                                            const SchoolDays* days, const DayResolution* day)
{
    // Only a plan whose occurrences lie at this minute of the day can fire in it; the test of
    // two numbers spares the rules for all the others.
    const int minuteOfTheDay = minute.wHour * 60 + minute.wMinute;
    const RuleMinute at(minute);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (minuteOfDay(plans[i]) != minuteOfTheDay)
            continue;
        SystemTime next;
        const PeriodicStep step = day ? previewOnDay(*days, plans[i], at, *day, next) : previewPeriodic(plans[i], at, next);
        if (step == PeriodicStep::fire)
            return i;
    }
    return std::nullopt;
}

std::optional<DuePlan> firstPlanDueAt(const PlanStore& plans, const SystemTime& minute, const SchoolDays* days,
                                      ResolvedDays& resolved)
{
    const std::vector<OncePlan>& once = plans.once();
    for (std::size_t i = 0; i < once.size(); ++i) {
        // A plan set to another minute (its fields differ, for a valid minute the only form of
        // that instant) is passed over without the conversion to ticks.
        const PackedTime& at = once[i].fireAt;
        if (at.minute() != minute.wMinute || at.hour() != minute.wHour || at.day() != minute.wDay
            || at.month() != minute.wMonth || at.year() != minute.wYear)
            continue;
        if (onceState(once[i], minute) == OnceState::due)
            return DuePlan {PlanKind::once, i};
    }
    // A silent day stops every periodic plan of the day: a holiday, unless the school's
    // calendar overrides it.
    const DayResolution* day = resolved.resolve(days, plans, minute);
    if (day && day->silent())
        return std::nullopt;
    std::optional<DuePlan> due;
    if (const auto i = firstPeriodicDue(plans.everyday(), minute, days, day))
        due = DuePlan {PlanKind::everyday, *i};
    else if (const auto i = firstPeriodicDue(plans.everyweek(), minute, days, day))
        due = DuePlan {PlanKind::everyweek, *i};
    else if (const auto i = firstPeriodicDue(plans.everymonth(), minute, days, day))
        due = DuePlan {PlanKind::everymonth, *i};
    if (due && !day && isHoliday(plans.holiday(), minute))
        return std::nullopt;
    return due;
}

PlayRequest requestOf(const PlanStore& plans, const DuePlan& due)
{
    return plans.visit(due.kind, [&](const auto& list) -> PlayRequest {
        if constexpr (requires { planKey(due.kind, list[due.index]); }) {
            // As the scheduler fires it: the prepared request must match the queued one.
            PlayRequest request = makePlayRequest(list[due.index].name, list[due.index].content);
            request.planKey = planKey(due.kind, list[due.index]);
            return request;
        } else if constexpr (requires { list[due.index].content; })
            return makePlayRequest(list[due.index].name, list[due.index].content);
        else
            return {};
    });
}

} // namespace

std::optional<PlayRequest> firstRequestDueAt(const PlanStore& plans, const SystemTime& minute, const SchoolDays* days)
{
    ResolvedDays resolved;
    const std::optional<DuePlan> due = firstPlanDueAt(plans, minute, days, resolved);
    if (!due)
        return std::nullopt;
    return requestOf(plans, *due);
}

std::optional<PlayRequest> UpcomingRequests::firstDueAt(const SystemTime& minute)
{
    const std::uint64_t daysRevision = m_days ? m_days->revision() : 0;
    if (m_revision != m_plans.revision() || m_daysRevision != daysRevision || m_minute != minute) {
        m_due = firstPlanDueAt(m_plans, minute, m_days, m_resolved);
        m_revision = m_plans.revision();
        m_daysRevision = daysRevision;
        m_minute = minute;
    }
    if (!m_due)
        return std::nullopt;
    return requestOf(m_plans, *m_due);
}

} // namespace sonavell
