/*
 * Asks the kernel through adjtimex on each call; a failed query gives no answer instead of "not
 * synchronized".
 */
#include "system/KernelClockSync.h"

#include <sys/timex.h>

namespace sonavell {

std::optional<bool> KernelClockSync::isSynchronized()
{
    timex status {};
    // modes 0 only reads.
    const int state = ::adjtimex(&status);
    if (state < 0)
        return std::nullopt;
    return state != TIME_ERROR && (status.status & STA_UNSYNC) == 0;
}

} // namespace sonavell
