#pragma once
// An audio graph that plays nothing: tests script each file's build and run results, its
// length and its error events, finish a file when they like, and read back every call.

#include "calendar/Clock.h"
#include "playback/AudioGraph.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonavell::test {

// What a fake graph does for one file. Every result defaults to success.
struct FakeGraphScript {
    AudioResult buildResult;     // of AudioGraph::build
    AudioResult alternateResult; // of AudioGraph::buildAlternate
    AudioResult runResult;       // of AudioGraph::run
    // With a clock given to the factory, the file finishes this long after its run;
    // 0: it finishes only when a test says so.
    int lengthMs = 0;
};

struct FakeGraphCall {
    int graph = 0;    // the graph's serial number, from 1 in creation order
    std::string op;   // build, buildAlternate, run, stop, teardown, setVolume, seek, takeAbortEvent
    std::string file; // last component of the graph's path, UTF-8
    int value = 0;    // setVolume, seek: the argument
};

class FakeAudioGraphFactory;

class FakeAudioGraph final : public AudioGraph {
public:
    FakeAudioGraph(FakeAudioGraphFactory& factory, int serial);
    ~FakeAudioGraph() override;

    AudioResult build(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance) override;
    AudioResult buildAlternate(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance) override;
    AudioResult run() override;
    void stop() override;
    void teardown() override;
    void setVolume(int volume) override;
    int positionMs() override;
    int lengthMs() override;
    bool isFinished() override;
    void seekMs(int ms) override;
    AbortEvent takeAbortEvent() override;
    std::u16string filePath() const override { return m_path; }

    // Test controls.
    void finish() { m_finished = true; }
    // Queues an error abort (or, with nullopt, some other event) for takeAbortEvent.
    void queueEvent(std::optional<AudioResult> abortError);
    // Delivers the graph's notification to its sink, as the main window would.
    void notify();

    int serial() const { return m_serial; }
    std::string fileName() const;
    std::uint64_t instance() const { return m_instance; }
    int message() const { return m_message; }
    GraphEventSink* sink() const { return m_sink; }
    bool built() const { return m_built; }
    bool running() const { return m_running; }
    int volume() const { return m_volume; }

private:
    AudioResult buildWith(const AudioResult& scripted, const char* op, const std::u16string& path,
                          GraphEventSink* sink, int message, std::uint64_t instance);
    std::int64_t elapsedMs() const;

    FakeAudioGraphFactory& m_factory;
    int m_serial;
    std::u16string m_path;
    GraphEventSink* m_sink = nullptr;
    int m_message = 0;
    std::uint64_t m_instance = 0;
    bool m_built = false;
    bool m_running = false;
    bool m_finished = false;
    int m_volume = kFullVolume;
    std::uint64_t m_runTicks = 0;
    std::int64_t m_seekMs = 0;
    std::deque<std::optional<AudioResult>> m_events;
};

// Must outlive the graphs it creates.
class FakeAudioGraphFactory final : public AudioGraphFactory {
public:
    // With a clock, scripted lengths make files finish by themselves.
    explicit FakeAudioGraphFactory(const Clock* clock = nullptr) : m_clock(clock) {}

    // `file` is a full path or a last path component (UTF-8).
    void script(const std::string& file, const FakeGraphScript& script) { m_scripts[file] = script; }
    // What every file without a script of its own does.
    void scriptDefault(const FakeGraphScript& script) { m_default = script; }
    // Both build methods fail with the error.
    void failBuild(const std::string& file, AudioError error);

    std::unique_ptr<AudioGraph> createGraph() override;
    bool findDefaultAudioRenderer() override { return hasRenderer; }
    int probeFilterClasses() override { return probeResult; }

    bool hasRenderer = true;
    int probeResult = 1;

    const std::vector<FakeGraphCall>& calls() const { return m_calls; }
    // The files of every call of one kind, in order.
    std::vector<std::string> filesOf(const std::string& op) const;
    std::vector<FakeAudioGraph*> liveGraphs() const { return m_live; }
    // The newest live graph built for the file (full path or last component); null if none.
    FakeAudioGraph* liveGraph(const std::string& file) const;
    int createdCount() const { return m_created; }
    // Graphs freed while still built (not torn down) or still running (not stopped).
    int freedBuilt() const { return m_freedBuilt; }
    int freedRunning() const { return m_freedRunning; }

private:
    friend class FakeAudioGraph;
    const FakeGraphScript& scriptFor(const std::u16string& path) const;
    void record(const FakeAudioGraph& graph, const char* op, int value = 0);
    void forget(FakeAudioGraph* graph);

    const Clock* m_clock;
    std::map<std::string, FakeGraphScript> m_scripts;
    FakeGraphScript m_default;
    std::vector<FakeGraphCall> m_calls;
    std::vector<FakeAudioGraph*> m_live;
    int m_created = 0;
    int m_freedBuilt = 0;
    int m_freedRunning = 0;
};

} // namespace sonavell::test
