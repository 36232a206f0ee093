// What a playback tick costs when a folder request moves to its next file: the folder is
// listed and sorted afresh for every choice. And a tick over many playing requests.

#include "text/Text.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"

#include "FakeClock.h"
#include "FixedRandom.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace sonavell;

// Owns a new directory under the system's temporary folder for one benchmark run. If it can't be
// created, path stays empty.
struct TempFolder {
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sonavell-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so pattern holds the real directory name
        // afterwards.
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        // With the error_code overload a failed removal is reported there and not thrown out of
        // the destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Graphs that build at once (their reports wait for deliver()) and never finish.
class SilentGraphs;

// Keeps a reference to its factory, so the factory has to outlive every graph it creates.
class SilentGraph final : public AudioGraph {
public:
    explicit SilentGraph(SilentGraphs& owner) : m_owner(owner) {}
    // Defined below SilentGraphs, because the body needs that class complete.
    void build(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    void buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph) override
    {
        build(path, sink, graph);
    }
    AudioResult run() override { return {}; }
    void stop() override {}
    void teardown() override {}
    void setVolume(int) override {}
    // Stays at the start of a 1000 ms length, so however often it is asked, playback shows no
    // progress.
    int positionMs() override { return 0; }
    int lengthMs() override { return 1000; }
    bool isFinished() override { return false; }
    void seekMs(int) override {}
    std::u16string filePath() const override { return m_path; }

private:
    SilentGraphs& m_owner;
    std::u16string m_path;
};

class SilentGraphs final : public AudioGraphFactory {
public:
    std::unique_ptr<AudioGraph> createGraph() override { return std::make_unique<SilentGraph>(*this); }
    MediaCheck probeFilterClasses() override { return MediaCheck::complete; }
    void playAlertSound(const std::filesystem::path&) override {}

    void deliver()
    {
        // The list is emptied before the first report goes out. A sink that builds another graph
        // in its callback thus appends to the fresh list, not the one being walked, and that
        // report waits for the next deliver().
        for (const auto& [sink, graph] : std::exchange(pending, {}))
            sink->onGraphReport(graph, AudioResult::success());
    }
    // The sinks are not owned and must still be alive when deliver() runs.
    std::vector<std::pair<GraphEventSink*, GraphId>> pending;
};

void SilentGraph::build(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    m_path = path;
    m_owner.pending.emplace_back(sink, graph);
}

fs::path makeFolder(const TempFolder& root, int files)
{
    const fs::path folder = root.path / ("music-" + std::to_string(files));
    fs::create_directories(folder);
    // Multiplying by 7919 creates the files out of name order, with no number twice as long as
    // files and 7919 share no factor. With 10 files the numbers run 0, 9, 8, 7 and so on; each
    // third file, from the first, ends in upper-case .MP3.
    for (int i = 0; i < files; ++i)
        std::ofstream(folder / ("Track " + std::to_string((i * 7919) % files) + (i % 3 ? ".mp3" : ".MP3")));
    std::ofstream(folder / "cover.jpg");
    return folder;
}

void pickFolderFile(benchmark::State& state, bool randomOrder)
{
    // Declared first so that it is destroyed last, after the log whose file lies inside it.
    TempFolder root;
    const fs::path folder = makeFolder(root, int(state.range(0)));
    test::FakeClock clock;
    SilentGraphs graphs;
    PlayLog log(root.path / "playLog.txt", clock);
    test::FixedRandom random({12345, 678, 9, 31000});
    PlayQueue queue(graphs, log, clock, random, [] { return 0; });
    PlayRequest request;
    request.isFolder = true;
    request.contentPath = fromPath(folder);
    request.randomOrder = randomOrder;
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.pickFolderFile(request));
    // One item is one choice, so the rate reads as choices per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_PickSequential(benchmark::State& state) { pickFolderFile(state, false); }
void BM_PickRandom(benchmark::State& state) { pickFolderFile(state, true); }
// Each Arg is the number of tracks in the folder; cover.jpg comes on top.
BENCHMARK(BM_PickSequential)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickRandom)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One tick over n playing requests, none of which changes state.
void BM_TickPlaying(benchmark::State& state)
{
    TempFolder root;
    const fs::path file = root.path / "a.mp3";
    std::ofstream(file).put('x');
    test::FakeClock clock;
    SilentGraphs graphs;
    PlayLog log(root.path / "playLog.txt", clock);
    test::FixedRandom random;
    PlayQueue queue(graphs, log, clock, random, [] { return 0; });
    // Each round ends with deliver(), since a report is pending only once the queue has called
    // build(). Odd rounds limit by count and even ones don't, both with a limit far too high to
    // matter here.
    for (int i = 0; i < state.range(0); ++i) {
        PlayRequest request;
        request.planName = u"p";
        request.contentPath = fromPath(file);
        request.limitByCount = i % 2;
        request.limitValue = 1'000'000;
        queue.enqueue(std::move(request));
        queue.tick();
        graphs.deliver();
    }
    for (auto _ : state)
        queue.tick();
}
// The time is for a whole tick over all the requests, so divide by the Arg for the cost of one.
BENCHMARK(BM_TickPlaying)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
