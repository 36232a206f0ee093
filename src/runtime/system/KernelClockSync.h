#pragma once
// Whether the kernel keeps the system clock in step with a time server: adjtimex's status.
// A time service (chrony, ntpd, systemd-timesyncd) clears STA_UNSYNC while it disciplines
// the clock; no daemon of our own is needed to read it.

#include "schedule/ClockWatch.h"

namespace sonavell {

class KernelClockSync final : public ClockSyncSource {
public:
    std::optional<bool> isSynchronized() override;
};

} // namespace sonavell
