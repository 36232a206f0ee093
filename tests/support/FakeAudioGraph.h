#pragma once
// An audio graph that plays nothing: tests script each file's build and run results, its
// length and its errors, finish a file when they like, and read back every call. Reports
// wait in the factory until the test delivers them (or go through an EventPoster), as a
// real graph's come later on the user-interface thread.

#include "calendar/Clock.h"
#include "playback/AudioGraph.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sonavell::test {

// What a fake graph does for one file. Every result defaults to success.
struct FakeGraphScript {
    AudioResult buildResult;     // reported for AudioGraph::build
    AudioResult alternateResult; // reported for AudioGraph::buildAlternate
    AudioResult runResult;       // of AudioGraph::run
    // With a clock given to the factory, the file finishes this long after its run;
    // 0: it finishes only when a test says so.
    int lengthMs = 0;
    // The build's report waits until the test calls FakeAudioGraph::releaseReport.
    bool holdReport = false;
};

struct FakeGraphCall {
    int graph = 0;    // the graph's serial number, from 1 in creation order
    std::string op;   // build, buildAlternate, buildChime, run, stop, teardown, setVolume, setDuck, seek
    std::string file; // last component of the graph's path, UTF-8
    int value = 0;    // setVolume, setDuck, seek: the argument
};

class FakeAudioGraphFactory;

class FakeAudioGraph final : public AudioGraph {
public:
    FakeAudioGraph(FakeAudioGraphFactory& factory, int serial);
    ~FakeAudioGraph() override;

    void build(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    void buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    // Reports the script's alternateResult, as a chime's build is the tolerant one.
    void buildChime(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    void setSound(const GraphSound& sound) override { m_sound = sound; }
    const std::optional<GraphSound>& sound() const { return m_sound; }
    AudioResult run() override;
    void stop() override;
    void teardown() override;
    void setVolume(int volume) override;
    void setDuck(int drop, int rampMs) override;
    int positionMs() override;
    int lengthMs() override;
    bool isFinished() override;
    void seekMs(int ms) override;
    std::u16string filePath() const override { return m_path; }
    void setOpensDeviceAtRun(bool atRun) override { m_opensDeviceAtRun = atRun; }
    bool opensDeviceAtRun() const { return m_opensDeviceAtRun; }
    void setFirstSampleDueIn(int dueInMs) override { m_firstSampleDueInMs = dueInMs; }
    const std::optional<int>& firstSampleDueInMs() const { return m_firstSampleDueInMs; }

    // Test controls.
    void finish() { m_finished = true; }
    // Reports a failure while playing (a streaming error) the way builds report.
    void reportError(const AudioResult& error);
    // Sends the held report of the current build.
    void releaseReport();

    int serial() const { return m_serial; }
    std::string fileName() const;
    GraphId id() const { return m_id; }
    GraphEventSink* sink() const { return m_sink; }
    bool building() const { return m_building; }
    bool built() const { return m_built; }
    bool running() const { return m_running; }
    int volume() const { return m_volume; }
    int duck() const { return m_duck; }
    int duckRampMs() const { return m_duckRampMs; }

private:
    friend class FakeAudioGraphFactory;
    void beginBuild(const AudioResult& scripted, const char* op, const std::u16string& path, GraphEventSink* sink,
                    GraphId graph);
    std::int64_t elapsedMs() const;

    FakeAudioGraphFactory& m_factory;
    int m_serial;
    std::u16string m_path;
    GraphEventSink* m_sink = nullptr;
    GraphId m_id = 0;
    int m_generation = 0; // of the current build; a report of an older one is dropped
    bool m_building = false;
    bool m_built = false;
    bool m_running = false;
    bool m_finished = false;
    bool m_opensDeviceAtRun = false;
    std::optional<int> m_firstSampleDueInMs;
    int m_volume = kFullVolume;
    int m_duck = 0;
    int m_duckRampMs = 0;
    std::optional<GraphSound> m_sound; // unset: setSound was never called
    std::uint64_t m_runTicks = 0;
    std::int64_t m_seekMs = 0;
    std::optional<AudioResult> m_heldReport;
};

// Must outlive the graphs it creates.
class FakeAudioGraphFactory final : public AudioGraphFactory {
public:
    // With a clock, scripted lengths make files finish by themselves. With a poster, reports
    // are posted through it; without, they wait for deliverReports.
    explicit FakeAudioGraphFactory(const Clock* clock = nullptr, EventPoster* poster = nullptr)
        : m_clock(clock), m_poster(poster) {}

    // `file` is a full path or a last path component (UTF-8).
    void script(const std::string& file, const FakeGraphScript& script) { m_scripts[file] = script; }
    // What every file without a script of its own does.
    void scriptDefault(const FakeGraphScript& script) { m_default = script; }
    // Both build methods fail with the error.
    void failBuild(const std::string& file, AudioError error);
    void setPoster(EventPoster* poster) { m_poster = poster; }

    // Delivers the waiting reports, and those that their handling causes; the count.
    int deliverReports();
    int pendingReports() const { return int(m_pending.size()); }

    std::unique_ptr<AudioGraph> createGraph() override;
    MediaCheck probeFilterClasses() override { return probeResult; }
    void playAlertSound(const std::filesystem::path& file) override { alertFiles.push_back(file); }

    // Without a device every build fails with AudioError::noAudioHardware.
    bool hasRenderer = true;
    MediaCheck probeResult = MediaCheck::complete;
    std::vector<std::filesystem::path> alertFiles;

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
    struct Report {
        int serial;
        int generation;
        bool isBuild;
        AudioResult result;
    };
    const FakeGraphScript& scriptFor(const std::u16string& path) const;
    void record(const FakeAudioGraph& graph, const char* op, int value = 0);
    void forget(FakeAudioGraph* graph);
    void send(Report report);
    void deliver(const Report& report);

    const Clock* m_clock;
    EventPoster* m_poster;
    std::map<std::string, FakeGraphScript> m_scripts;
    FakeGraphScript m_default;
    std::vector<FakeGraphCall> m_calls;
    std::vector<FakeAudioGraph*> m_live;
    std::deque<Report> m_pending;
    int m_created = 0;
    int m_freedBuilt = 0;
    int m_freedRunning = 0;
    // Posted reports find the factory through this, and nothing once it is gone.
    std::shared_ptr<FakeAudioGraphFactory*> m_self = std::make_shared<FakeAudioGraphFactory*>(this);
};

} // namespace sonavell::test
