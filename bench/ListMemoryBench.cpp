// Heap taken by the lists at their largest (12,264 one-time, 11,275 daily, 10,866 weekly,
// 11,214 monthly plans, 51,150 holidays), as malloc counts it (mallinfo2's bytes in use,
// mapped blocks included) around loading all five kinds into a store, and the time of that
// load. Two schedules: every plan with a name and a path of its own (no path the same in two
// kinds), and every plan playing the same file, as a school's bells do. Each is measured in a
// child process of its own, kind by kind and with all kinds in one load. Printed as counters
// in MiB, never asserted, with the bytes of the lists' texts as UTF-16 and the heap per byte
// of them.

#include "FakeClock.h"
#include "PlanFixtures.h"
#include "plans/PlanStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace sonavell;
namespace fs = std::filesystem;

constexpr std::size_t kLargest[] = {12'264, 11'275, 10'866, 11'214, 51'150};
constexpr std::u16string_view kKindNames[] = {u"一次", u"每天", u"每周", u"每月", u"假日"};

enum class Paths { distinct, shared };

// Blocks malloc maps on their own (a large list's array) count too.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <class Record>
std::vector<Record> largestList(PlanKind kind, Paths paths)
{
    std::vector<Record> records;
    const std::size_t count = kLargest[std::size_t(kind)];
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string number = decimal(std::int64_t(i));
        Record record = test::sampleRecord<Record>(std::u16string(kKindNames[std::size_t(kind)]) + u" " + number, int(i));
        if constexpr (!std::is_same_v<Record, HolidayRange>) {
            record.content.isFolder = false;
            record.content.randomOrder = false;
            const std::u16string own = u"/srv/music/" + std::u16string(kKindNames[std::size_t(kind)]) + u"/第" + number + u"节.mp3";
            setText(record.content.contentPath, paths == Paths::shared ? u"/srv/music/课间操/上课铃.mp3" : own);
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The bytes of the lists' texts (names and paths) as UTF-16, without terminators: what the
// heap is held against.
double textBytes(Paths paths)
{
    double bytes = 0;
    for (const PlanKind kind : kAllPlanKinds) {
        visitKind(kind, [&](auto tag) {
            using Record = typename RecordOf<decltype(tag)::value>::type;
            for (const Record& record : largestList<Record>(kind, paths)) {
                bytes += 2.0 * double(record.name.size());
                if constexpr (!std::is_same_v<Record, HolidayRange>)
                    bytes += 2.0 * double(record.content.contentPath.size());
            }
        });
    }
    return bytes;
}

struct Figures {
    std::array<double, kAllPlanKinds.size()> kindBytes {}; // kind by kind only
    double totalBytes = 0;
    double loadMs = 0;
    bool complete = true;
};

enum class Loading { kindByKind, allAtOnce };

// Stores without a load of several kinds are left to load kind by kind.
template <class Store>
void loadAllAtOnce(Store& store)
{
    if constexpr (requires(Store& s) { s.load(std::span<const PlanKind>(kAllPlanKinds)); })
        store.load(std::span<const PlanKind>(kAllPlanKinds));
}

Figures measureLoad(const fs::path& folder, Loading loading)
{
    Figures figures;
    const test::FakeClock clock;
    const std::size_t before = heapInUse();
    PlanStore store(folder, clock);
    const auto start = std::chrono::steady_clock::now();
    if (loading == Loading::allAtOnce)
        loadAllAtOnce(store);
    for (const PlanKind kind : kAllPlanKinds) {
        if (store.size(kind) == 0) {
            const std::size_t kindBefore = heapInUse();
            store.load(kind);
            figures.kindBytes[std::size_t(kind)] = double(heapInUse() - kindBefore);
        }
        figures.complete = figures.complete && store.size(kind) == kLargest[std::size_t(kind)];
    }
    figures.loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.totalBytes = double(heapInUse() - before);
    return figures;
}

// Runs `work` in a child, so that neither the heap nor the text pool holds anything of an
// earlier step; false when the child failed.
template <class Result, class Work>
bool inChild(Result& result, Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Result value = work();
        const bool written = write(fds[1], &value, sizeof value) == ssize_t(sizeof value);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const bool read = child > 0 && ::read(fds[0], &result, sizeof result) == ssize_t(sizeof result);
    close(fds[0]);
    int status = 1;
    if (child > 0)
        waitpid(child, &status, 0);
    return read && status == 0;
}

void loadLargestLists(benchmark::State& state, Paths paths, Loading loading)
{
    const char* base = std::getenv("SONAVELL_BENCH_DIR");
    std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()).string()
        + "/sonavell-memory-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    const fs::path folder = fs::path(pattern) / "Sonavell";
    bool saved = false;
    inChild(saved, [&] {
        const test::FakeClock clock;
        PlanStore writer(folder, clock);
        bool ok = true;
        for (const PlanKind kind : kAllPlanKinds) {
            visitKind(kind, [&](auto tag) {
                using Record = typename RecordOf<decltype(tag)::value>::type;
                writer.replaceList(largestList<Record>(kind, paths));
            });
            ok = ok && writer.save(kind).ok;
        }
        return ok;
    });
    if (!saved)
        state.SkipWithError("writing the files failed");
    Figures figures;
    for (auto _ : state) {
        if (!inChild(figures, [&] { return measureLoad(folder, loading); }) || !figures.complete)
            state.SkipWithError("load failed");
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["allMiB"] = figures.totalBytes / kMiB;
    const double texts = textBytes(paths);
    state.counters["textMiB"] = texts / kMiB;
    state.counters["heapPerTextByte"] = figures.totalBytes / texts;
    if (loading == Loading::kindByKind) {
        for (const PlanKind kind : kAllPlanKinds)
            state.counters[std::string(dataFileName(kind)) + "MiB"] = figures.kindBytes[std::size_t(kind)] / kMiB;
    }
    state.counters["loadMs"] = figures.loadMs;
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

BENCHMARK_CAPTURE(loadLargestLists, a, Paths::distinct, Loading::kindByKind)->Name("heap/distinct-paths/kind-by-kind")->Iterations(1);
BENCHMARK_CAPTURE(loadLargestLists, b, Paths::distinct, Loading::allAtOnce)->Name("heap/distinct-paths/all-at-once")->Iterations(1);
BENCHMARK_CAPTURE(loadLargestLists, c, Paths::shared, Loading::kindByKind)->Name("heap/one-shared-path/kind-by-kind")->Iterations(1);
BENCHMARK_CAPTURE(loadLargestLists, d, Paths::shared, Loading::allAtOnce)->Name("heap/one-shared-path/all-at-once")->Iterations(1);

} // namespace

BENCHMARK_MAIN();
