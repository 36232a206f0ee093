#pragma once
// What the scheduler will queue first at a coming minute, as the lists stand now, so that
// playback can get that request's graph ready before the minute begins. It only reads.

#include "calendar/SystemTime.h"
#include "playback/PlayRequest.h"
#include "plans/PlanStore.h"
#include "schedule/Occurrences.h"
#include "schedule/SchoolDays.h"

#include <cstdint>
#include <optional>

namespace sonavell {

// The request of the first plan due at `minute` in the scheduler's order (one-time plans,
// then daily, weekly and monthly ones, each list in its order; periodic plans not on a
// holiday, and only those of the day's type where the school uses a calendar); none when no
// plan falls due then.
std::optional<PlayRequest> firstRequestDueAt(const PlanStore& plans, const SystemTime& minute,
                                             const SchoolDays* days = nullptr);

// firstRequestDueAt, worked out once for a minute while the lists stay as they are: the play
// queue asks in each of the lead seconds before every minute, and at the largest lists a
// walk of every list is most of the player's work while it waits.
class UpcomingRequests {
public:
    explicit UpcomingRequests(const PlanStore& plans, const SchoolDays* days = nullptr)
        : m_plans(plans)
        , m_days(days)
        , m_occurrences(plans, days)
    {
    }

    std::optional<PlayRequest> firstDueAt(const SystemTime& minute);

private:
    const PlanStore& m_plans;
    const SchoolDays* m_days;
    Occurrences m_occurrences;
    std::optional<std::uint64_t> m_revision; // of the lists when the answer was worked out
    std::uint64_t m_daysRevision = 0;
    SystemTime m_minute;
    std::optional<Occurrence> m_due;
};

} // namespace sonavell
