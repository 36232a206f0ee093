#pragma once
// Asked by the scheduler before it queues a fired plan: may this occurrence sound? A player
// that remembers what it sounded this minute answers no for an occurrence already played
// before a reload of its list or a restart of the program.

#include "calendar/SystemTime.h"
#include "playback/PlayRequest.h"
#include "plans/PlanKind.h"

namespace sonavell {

class OccurrenceGate {
public:
    virtual ~OccurrenceGate() = default;
    // True when the plan's occurrence in `minute` is to be queued now; the gate then counts it
    // as sounded. False when it sounded already: the scheduler treats it as fired all the same.
    virtual bool admit(PlanKind kind, const SystemTime& minute, const PlayRequest& request) = 0;
};

} // namespace sonavell
