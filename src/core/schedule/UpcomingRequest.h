#pragma once
// What the scheduler will queue first at a coming minute, as the lists stand now, so that
// playback can get that request's graph ready before the minute begins. It only reads.

#include "calendar/SystemTime.h"
#include "playback/PlayRequest.h"
#include "plans/PlanStore.h"

#include <optional>

namespace sonavell {

// The request of the first plan due at `minute` in the scheduler's order (one-time plans,
// then daily, weekly and monthly ones, each list in its order; periodic plans not on a
// holiday); none when no plan falls due then.
std::optional<PlayRequest> firstRequestDueAt(const PlanStore& plans, const SystemTime& minute);

} // namespace sonavell
