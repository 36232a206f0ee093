#pragma once
// The clock seam: every "now" of the program is read through a Clock, so tests set the time.

#include "calendar/SystemTime.h"

namespace sonavell {

class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock time, milliseconds included.
    virtual SystemTime localTime() const = 0;
};

// The machine's local time (localtime_r).
class SystemClock final : public Clock {
public:
    SystemTime localTime() const override;
};

// The local time with second and milliseconds 0: the "now" of every firing decision.
SystemTime currentMinute(const Clock& clock);

} // namespace sonavell
