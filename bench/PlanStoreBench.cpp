// Save and load of the largest kind that a data file holds (just under 8 MiB), syncs
// included, and the sort of such a list by name. Goal: at most 100 ms for a save or a load.
// memory/lists: the heap that the five lists take at their largest, every plan with a name
// and a path of its own (mallinfo2's bytes in use around the loads).
// The files go to $SONAVELL_BENCH_DIR, else the temporary folder; put it on the disk that
// matters, since a memory file system makes the syncs free.

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "PlanFixtures.h"
#include "plans/PlanStore.h"
#include "plans/RecordCodec.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>
#include <random>

namespace {

using namespace sonavell;
namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder()
    {
        const char* base = std::getenv("SONAVELL_BENCH_DIR");
        std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()).string()
            + "/sonavell-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    fs::path planFolder() const { return m_root / "Sonavell"; }

private:
    fs::path m_root;
};

// The most records of the kind whose data file stays under 8,388,608 bytes.
template <PlanKind K>
constexpr std::size_t kFullKind = (8'388'608 - 1) / kImageSize<typename RecordOf<K>::type>;

template <PlanKind K>
void saveFullKind(benchmark::State& state)
{
    using Record = typename RecordOf<K>::type;
    BenchFolder folder;
    const test::FakeClock clock;
    PlanStore store(folder.planFolder(), clock);
    test::fill(store, test::sampleList<Record>(u"plan", kFullKind<K>));
    for (auto _ : state) {
        if (!store.save(K).ok)
            state.SkipWithError("save failed");
    }
    state.counters["records"] = double(store.size(K));
    state.SetBytesProcessed(std::int64_t(state.iterations() * store.size(K) * kImageSize<Record>));
}

template <PlanKind K>
void loadFullKind(benchmark::State& state)
{
    using Record = typename RecordOf<K>::type;
    BenchFolder folder;
    const test::FakeClock clock;
    PlanStore store(folder.planFolder(), clock);
    test::fill(store, test::sampleList<Record>(u"plan", kFullKind<K>));
    if (!store.save(K).ok)
        state.SkipWithError("save failed");
    for (auto _ : state) {
        store.erase(K, 0, store.size(K));
        store.load(K);
        if (store.size(K) != kFullKind<K>)
            state.SkipWithError("load lost records");
    }
    state.counters["records"] = double(store.size(K));
    state.SetBytesProcessed(std::int64_t(state.iterations() * store.size(K) * kImageSize<Record>));
}

void sortFullDailyKind(benchmark::State& state)
{
    BenchFolder folder;
    const test::FakeClock clock;
    PlanStore store(folder.planFolder(), clock);
    std::vector<EverydayPlan> shuffled = test::sampleList<EverydayPlan>(u"Plan", kFullKind<PlanKind::everyday>);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (auto _ : state) {
        state.PauseTiming();
        test::fill(store, shuffled);
        state.ResumeTiming();
        store.sortByName(PlanKind::everyday);
    }
    state.counters["records"] = double(store.size(PlanKind::everyday));
}

// The lists of bench/app-figures.sh: as many records of each kind, each with its own texts.
template <class Record>
std::vector<Record> listWithOwnTexts(std::u16string_view prefix, std::size_t count)
{
    std::vector<Record> records = test::sampleList<Record>(prefix, count);
    if constexpr (!std::is_same_v<Record, HolidayRange>) {
        for (std::size_t i = 0; i < count; ++i)
            setText(records[i].content.contentPath, u"/srv/music/课间操/第" + decimal(std::int64_t(i)) + u"节.mp3");
    }
    return records;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void listMemory(benchmark::State& state)
{
    BenchFolder folder;
    const test::FakeClock clock;
    {
        PlanStore writer(folder.planFolder(), clock);
        test::fill(writer, listWithOwnTexts<OncePlan>(u"一次 ", 12'264));
        test::fill(writer, listWithOwnTexts<EverydayPlan>(u"每天 ", 11'275));
        test::fill(writer, listWithOwnTexts<EveryweekPlan>(u"每周 ", 10'866));
        test::fill(writer, listWithOwnTexts<EverymonthPlan>(u"每月 ", 11'214));
        test::fill(writer, listWithOwnTexts<HolidayRange>(u"假日 ", 51'150));
        for (const PlanKind kind : kAllPlanKinds) {
            if (!writer.save(kind).ok)
                state.SkipWithError("save failed");
        }
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    for (auto _ : state) {
        PlanStore store(folder.planFolder(), clock);
        const std::size_t before = heapInUse();
        for (const PlanKind kind : kAllPlanKinds) {
            const std::size_t start = heapInUse();
            store.load(kind);
            std::string name(countFileName(kind)); // "once_c": the kind's name and "_c"
            name.resize(name.size() - 2);
            state.counters[name + "MiB"] = double(heapInUse() - start) / kMiB;
        }
        state.counters["totalMiB"] = double(heapInUse() - before) / kMiB;
        state.counters["records"] = double(store.size(PlanKind::once) + store.size(PlanKind::everyday)
                                           + store.size(PlanKind::everyweek) + store.size(PlanKind::everymonth)
                                           + store.size(PlanKind::holiday));
    }
}

#define SONAVELL_KIND_BENCHMARKS(kind)                                                                    \
    BENCHMARK(saveFullKind<PlanKind::kind>)->Name("save/" #kind)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK(loadFullKind<PlanKind::kind>)->Name("load/" #kind)->Unit(benchmark::kMillisecond)->UseRealTime();

SONAVELL_KIND_BENCHMARKS(once)
SONAVELL_KIND_BENCHMARKS(everyday)
SONAVELL_KIND_BENCHMARKS(everyweek)
SONAVELL_KIND_BENCHMARKS(everymonth)
SONAVELL_KIND_BENCHMARKS(holiday)
BENCHMARK(sortFullDailyKind)->Name("sortByName/everyday")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listMemory)->Name("memory/lists")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
