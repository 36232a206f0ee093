/*
 * Turns the first occurrence due at a minute into a play request, found by a fresh walk or kept
 * from an earlier call until the minute or a revision changes.
 */
#include "schedule/UpcomingRequest.h"

#include "schedule/Scheduler.h"
#include "schedule/SchoolCalendar.h"

namespace sonavell {
namespace {

PlayRequest requestOf(const PlanStore& plans, const Occurrence& due)
{
    return plans.visit(due.kind, [&](const auto& list) -> PlayRequest {
        // Chosen at compile time by what the list's items offer: a plan key, content alone, or
        // neither, which gives an empty request.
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
    Occurrences occurrences(plans, days);
    const std::optional<Occurrence> due = occurrences.firstAt(minute);
    if (!due)
        return std::nullopt;
    return requestOf(plans, *due);
}

std::optional<PlayRequest> UpcomingRequests::firstDueAt(const SystemTime& minute)
{
    const std::uint64_t daysRevision = m_days ? m_days->revision() : 0;
    // The kept index fits only the lists it was found in, so a new revision means a new walk.
    // m_revision starts empty, which equals no number, so the first call walks too.
    if (m_revision != m_plans.revision() || m_daysRevision != daysRevision || m_minute != minute) {
        m_due = m_occurrences.firstAt(minute);
        m_revision = m_plans.revision();
        m_daysRevision = daysRevision;
        m_minute = minute;
    }
    if (!m_due)
        return std::nullopt;
    return requestOf(m_plans, *m_due);
}

} // namespace sonavell
