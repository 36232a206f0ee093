/*
 * Plays nothing, but answers builds and runs from per-file scripts and logs the calls that tests
 * check. A build picks its scripted result and hands it to the factory as a report, which waits in
 * a queue or goes through the poster. Delivery then looks up the graph by serial number, compares
 * generations, marks the graph built and tells its sink. A graph is therefore not built when the
 * build call returns, and run fails until the report has been delivered.
 */
#include "FakeAudioGraph.h"

#include "calendar/Calendar.h"
#include "text/Text.h"

#include <algorithm>
#include <filesystem>

namespace sonavell::test {

namespace {

std::string lastComponent(const std::u16string& path)
{
    return std::filesystem::path(toUtf8(path)).filename().string();
}

} // namespace

FakeAudioGraph::FakeAudioGraph(FakeAudioGraphFactory& factory, int serial)
    : m_factory(factory)
    , m_serial(serial)
{
}

FakeAudioGraph::~FakeAudioGraph()
{
    m_factory.forget(this);
}

std::string FakeAudioGraph::fileName() const
{
    return lastComponent(m_path);
}

// The path has to be set before the call is recorded, since the record takes its file name from
// it.
void FakeAudioGraph::beginBuild(const AudioResult& scripted, const char* op, const std::u16string& path,
                                GraphEventSink* sink, GraphId graph)
{
    m_path = path; // known even when the build fails
    m_factory.record(*this, op);
    // A new build drops what an earlier one made, and that one's report.
    ++m_generation;
    m_built = false;
    m_running = false;
    m_building = true;
    m_sink = sink;
    m_id = graph;
    // A missing device overrides the script. hasRenderer is read at each build, so a test can
    // switch it between builds.
    const AudioResult result = m_factory.hasRenderer ? scripted : audioFailure(AudioError::noAudioHardware);
    // A held report leaves the graph building until releaseReport sends it.
    if (m_factory.scriptFor(path).holdReport) {
        m_heldReport = result;
        return;
    }
    m_factory.send({m_serial, m_generation, true, result});
}

void FakeAudioGraph::build(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    beginBuild(m_factory.scriptFor(path).buildResult, "build", path, sink, graph);
}

void FakeAudioGraph::buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    beginBuild(m_factory.scriptFor(path).alternateResult, "buildAlternate", path, sink, graph);
}

void FakeAudioGraph::buildChime(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    beginBuild(m_factory.scriptFor(path).alternateResult, "buildChime", path, sink, graph);
}

void FakeAudioGraph::releaseReport()
{
    if (!m_heldReport)
        return;
    m_factory.send({m_serial, m_generation, true, *m_heldReport});
    m_heldReport.reset();
}

// Not marked as a build's report, so delivery drops it unless the graph is built at that moment.
void FakeAudioGraph::reportError(const AudioResult& error)
{
    m_factory.send({m_serial, m_generation, false, error});
}

AudioResult FakeAudioGraph::run()
{
    m_factory.record(*this, "run");
    // Delivery of a successful build report is what sets this flag; without a poster the test
    // calls deliverReports first.
    if (!m_built)
        return audioFailure(AudioError::notBuilt);
    const AudioResult& scripted = m_factory.scriptFor(m_path).runResult;
    if (!scripted.ok())
        return scripted;
    m_running = true;
    m_runTicks = m_factory.m_clock ? ticksOrZero(m_factory.m_clock->localTime()) : 0;
    return AudioResult::success();
}

void FakeAudioGraph::stop()
{
    m_factory.record(*this, "stop");
    m_running = false;
}

void FakeAudioGraph::teardown()
{
    m_factory.record(*this, "teardown");
    // Reports already queued or posted carry the older number, so delivery drops them. The running
    // flag is left alone: a graph torn down but never stopped still counts in freedRunning.
    ++m_generation;
    m_building = false;
    m_heldReport.reset();
    if (!m_built)
        return;
    m_built = false;
    m_sink = nullptr;
}

void FakeAudioGraph::setDuck(int drop, int rampMs)
{
    m_duck = drop;
    m_duckRampMs = rampMs;
    m_factory.record(*this, "setDuck", drop);
}

void FakeAudioGraph::setVolume(int volume)
{
    m_factory.record(*this, "setVolume", volume);
    m_volume = volume;
}

// A tick is 100 ns, so 10,000 make a millisecond. After a seek to 5000 and a run, two seconds on
// the clock are 20,000,000 ticks, or 2000 ms, and the position is 7000. When not running, or
// without a clock, it stays at the last seek.
std::int64_t FakeAudioGraph::elapsedMs() const
{
    if (!m_running || !m_factory.m_clock)
        return m_seekMs;
    // Measured on the wall clock, so setting the clock back moves the position back too.
    const std::int64_t ticks = std::int64_t(ticksOrZero(m_factory.m_clock->localTime())) - std::int64_t(m_runTicks);
    return m_seekMs + ticks / 10'000;
}

int FakeAudioGraph::lengthMs()
{
    return m_factory.scriptFor(m_path).lengthMs;
}

// finish() puts the position at the scripted length whatever the clock says. Otherwise it is kept
// from 0 up to the length, with no upper limit when the length is 0.
int FakeAudioGraph::positionMs()
{
    const int length = lengthMs();
    if (m_finished)
        return length;
    const std::int64_t position = std::max<std::int64_t>(0, elapsedMs());
    return int(length > 0 ? std::min<std::int64_t>(position, length) : position);
}

bool FakeAudioGraph::isFinished()
{
    if (m_finished)
        return true;
    const int length = lengthMs();
    return length > 0 && m_factory.m_clock && elapsedMs() >= length;
}

// With a length of 3000, 5000 becomes 3000 and -10 becomes 0, while the log keeps the argument as
// given. The start time moves to now, or the time played before the seek would be added to the new
// position.
void FakeAudioGraph::seekMs(int ms)
{
    m_factory.record(*this, "seek", ms);
    const int length = lengthMs();
    m_seekMs = length > 0 ? std::clamp(ms, 0, length) : std::max(ms, 0);
    if (m_factory.m_clock)
        m_runTicks = ticksOrZero(m_factory.m_clock->localTime());
}

// Changes a copy of the file's own script, so its length and run result stay. A file without one
// starts from a plain FakeGraphScript, not from the one given to scriptDefault.
void FakeAudioGraphFactory::failBuild(const std::string& file, AudioError error)
{
    FakeGraphScript failing = m_scripts[file];
    failing.buildResult = audioFailure(error);
    failing.alternateResult = audioFailure(error);
    m_scripts[file] = failing;
}

void FakeAudioGraphFactory::send(Report report)
{
    if (!m_poster) {
        m_pending.push_back(std::move(report));
        return;
    }
    // The task may run after the factory is gone; the weak pointer then yields nothing and the
    // report is dropped.
    std::weak_ptr<FakeAudioGraphFactory*> self = m_self;
    m_poster->post([self, report] {
        if (const auto factory = self.lock())
            (*factory)->deliver(report);
    });
}

void FakeAudioGraphFactory::deliver(const Report& report)
{
    // The graph may have been freed since the report was sent, so it is looked up by number and
    // not kept as a pointer.
    const auto it = std::find_if(m_live.begin(), m_live.end(),
                                 [&](const FakeAudioGraph* graph) { return graph->serial() == report.serial; });
    if (it == m_live.end())
        return;
    FakeAudioGraph& graph = **it;
    // Reports of a build that a teardown or a newer build replaced are never delivered.
    if (graph.m_generation != report.generation || !graph.m_sink)
        return;
    if (report.isBuild) {
        if (!graph.m_building)
            return;
        graph.m_building = false;
        graph.m_built = report.result.ok();
    } else if (!graph.m_built) {
        return;
    }
    // The flags are set before this call, so the sink can call run from its handler. It may also
    // free the graph, which is not touched afterwards.
    graph.m_sink->onGraphReport(graph.m_id, report.result);
}

int FakeAudioGraphFactory::deliverReports()
{
    int count = 0;
    while (!m_pending.empty()) {
        // Taken off the queue before delivery, because the handler may add reports; those are
        // delivered in the same loop. The count includes reports that deliver drops.
        const Report report = std::move(m_pending.front());
        m_pending.pop_front();
        deliver(report);
        ++count;
    }
    return count;
}

std::unique_ptr<AudioGraph> FakeAudioGraphFactory::createGraph()
{
    auto graph = std::make_unique<FakeAudioGraph>(*this, ++m_created);
    m_live.push_back(graph.get());
    return graph;
}

std::vector<std::string> FakeAudioGraphFactory::filesOf(const std::string& op) const
{
    std::vector<std::string> files;
    for (const FakeGraphCall& call : m_calls) {
        if (call.op == op)
            files.push_back(call.file);
    }
    return files;
}

FakeAudioGraph* FakeAudioGraphFactory::liveGraph(const std::string& file) const
{
    // Searches from the newest graph back, so a file that was built again gives its latest graph.
    for (auto it = m_live.rbegin(); it != m_live.rend(); ++it) {
        if ((*it)->fileName() == file || toUtf8((*it)->filePath()) == file)
            return *it;
    }
    return nullptr;
}

// A script for the full path wins over one for the last component, and the default comes last.
const FakeGraphScript& FakeAudioGraphFactory::scriptFor(const std::u16string& path) const
{
    if (auto it = m_scripts.find(toUtf8(path)); it != m_scripts.end())
        return it->second;
    if (auto it = m_scripts.find(lastComponent(path)); it != m_scripts.end())
        return it->second;
    return m_default;
}

void FakeAudioGraphFactory::record(const FakeAudioGraph& graph, const char* op, int value)
{
    m_calls.push_back({graph.serial(), op, graph.fileName(), value});
}

// Runs from the graph's destructor, while its flags can still be read. Erasing the pointer keeps
// deliver and liveGraph from reaching a freed graph.
void FakeAudioGraphFactory::forget(FakeAudioGraph* graph)
{
    if (graph->built())
        ++m_freedBuilt;
    if (graph->running())
        ++m_freedRunning;
    std::erase(m_live, graph);
}

} // namespace sonavell::test
