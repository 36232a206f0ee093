// The heap trim after a burst: memory freed but kept in the heap goes back to the system on the
// third tick after the queue has emptied, not before, and only once per burst.

#include "system/HeapTrimmer.h"

#include <QTest>

#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace sonavell;

namespace {

// Resident memory of this process, in MiB.
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// 64 MiB in small blocks, freed but for the last one, which pins the heap's top: the C
// library keeps all of it resident until it is trimmed.
std::unique_ptr<char[]> leaveFreedMemoryInTheHeap()
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64 * 1024; ++i) {
        blocks.emplace_back(new char[1000]);
        std::fill_n(blocks.back().get(), 1000, char(i));
    }
    std::unique_ptr<char[]> pin(new char[1000]);
    blocks.clear();
    return pin;
}

} // namespace

class HeapTrimmerTest : public QObject {
    Q_OBJECT
private slots:
    void freedMemoryGoesBackOnTheThirdEmptyTick()
    {
#ifndef __GLIBC__
        QSKIP("the heap trim needs the GNU C library");
#endif
        HeapTrimmer trimmer;
        trimmer.afterTick(0); // nothing was queued: nothing to do
        const auto pin = leaveFreedMemoryInTheHeap();
        const double kept = residentMiB();

        trimmer.afterTick(3);
        trimmer.afterTick(0);
        trimmer.afterTick(0);
        QVERIFY2(residentMiB() > kept - 16, "trimmed before the third empty tick");
        trimmer.afterTick(0);
        const double trimmed = residentMiB();
        QVERIFY2(trimmed < kept - 32, qPrintable(QStringLiteral("%1 -> %2 MiB").arg(kept).arg(trimmed)));

        // Once per burst: idle ticks after the trim do not trim again.
        const auto again = leaveFreedMemoryInTheHeap();
        const double keptAgain = residentMiB();
        for (int tick = 0; tick < 5; ++tick)
            trimmer.afterTick(0);
        QVERIFY(residentMiB() > keptAgain - 16);
    }
};

QTEST_GUILESS_MAIN(HeapTrimmerTest)
#include "HeapTrimmerTest.moc"
