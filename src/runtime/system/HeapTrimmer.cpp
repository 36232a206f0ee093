#include "system/HeapTrimmer.h"

// Any C library header defines __GLIBC__; without one the test below would always fail.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sonavell {

void HeapTrimmer::afterTick(int queuedRequests)
{
    if (queuedRequests > 0) {
        m_pending = true;
        m_emptyTicks = 0;
        return;
    }
    if (!m_pending || ++m_emptyTicks < kEmptyTicksBeforeTrim)
        return;
    m_pending = false;
    trim();
}

void HeapTrimmer::trim()
{
#ifdef __GLIBC__
    // Trims every arena, not only the main heap, and releases free pages inside them too.
    malloc_trim(0);
#endif
}

void HeapTrimmer::configureForLongRuns()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace sonavell
