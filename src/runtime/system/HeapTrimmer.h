#pragma once
// Hands the heap's free memory back to the system once the play queue has emptied. A burst of
// requests leaves megabytes freed but resident in the C library's heaps (one per thread that
// allocated, GStreamer's streaming threads among them); a program that runs for months
// should come back to where it was before the burst, not keep its largest burst's memory.

namespace sonavell {

class HeapTrimmer {
public:
    // Ticks the queue must stay empty before the trim: the last graph's teardown finishes
    // its frees on GStreamer's threads shortly after the request has ended.
    static constexpr int kEmptyTicksBeforeTrim = 3;

    // After each tick, with the number of requests the queue holds.
    void afterTick(int queuedRequests);
    // A trim is still to come: the ticks it counts must run, however little else is due.
    bool isPending() const { return m_pending; }

    // Returns the free memory of every heap to the system now.
    static void trim();

    // Before the program's first allocations of note. Large buffers (the plan lists, the
    // start-up's file reads) get mappings of their own, returned whole when freed: glibc's
    // adaptive threshold would move them into the heap after the first large free and leave
    // it fragmented for the run. At most two heaps serve every thread: each streaming thread
    // of a burst would otherwise get a heap of its own (up to eight a core), whose pieces
    // still in use after the burst keep it resident however often it is trimmed.
    static void configureForLongRuns();

private:
    int m_emptyTicks = 0;
    bool m_pending = false;
};

} // namespace sonavell
