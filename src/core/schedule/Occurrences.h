#pragma once
// The occurrences of a stretch of time as the scheduler would queue them, for views that
// show what is going to play (a run sheet) without touching the lists.

#include "calendar/SystemTime.h"
#include "plans/PlanStore.h"

#include <cstddef>
#include <vector>

namespace sonavell {

struct Occurrence {
    SystemTime at;     // the minute, seconds 0, weekday filled in
    PlanKind kind;     // never holiday
    std::size_t index; // the plan's position in its list

    bool operator==(const Occurrence&) const = default;
};

// Every occurrence in the minutes [from, to), in the order the scheduler queues them:
// minute by minute, within a minute the one-time plans, then the daily, weekly and monthly
// plans, each in list order. Left out, as the scheduler leaves them out: disabled plans,
// one-time plans whose fireAt is not a whole minute, periodic occurrences on a holiday,
// outside a plan's dates when it is limited to them, or equal to its lastFiredAt.
// `from` and `to` are truncated to their minutes; values that do not convert give nothing.
std::vector<Occurrence> occurrencesBetween(const PlanStore& plans, const SystemTime& from, const SystemTime& to);

} // namespace sonavell
