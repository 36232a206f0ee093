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

AudioResult FakeAudioGraph::buildWith(const AudioResult& scripted, const char* op, const std::u16string& path,
                                      GraphEventSink* sink, int message, std::uint64_t instance)
{
    m_path = path; // known even when the build fails
    m_factory.record(*this, op);
    if (!scripted.ok())
        return scripted;
    m_built = true;
    m_sink = sink;
    m_message = message;
    m_instance = instance;
    return AudioResult::success();
}

AudioResult FakeAudioGraph::build(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance)
{
    return buildWith(m_factory.scriptFor(path).buildResult, "build", path, sink, message, instance);
}

AudioResult FakeAudioGraph::buildAlternate(const std::u16string& path, GraphEventSink* sink, int message,
                                           std::uint64_t instance)
{
    return buildWith(m_factory.scriptFor(path).alternateResult, "buildAlternate", path, sink, message, instance);
}

AudioResult FakeAudioGraph::run()
{
    m_factory.record(*this, "run");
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
    if (!m_built)
        return;
    m_built = false;
    m_sink = nullptr;
    m_events.clear();
}

void FakeAudioGraph::setVolume(int volume)
{
    m_factory.record(*this, "setVolume", volume);
    m_volume = volume;
}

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

void FakeAudioGraph::seekMs(int ms)
{
    m_factory.record(*this, "seek", ms);
    const int length = lengthMs();
    m_seekMs = length > 0 ? std::clamp(ms, 0, length) : std::max(ms, 0);
    if (m_factory.m_clock)
        m_runTicks = ticksOrZero(m_factory.m_clock->localTime());
}

void FakeAudioGraph::queueEvent(std::optional<AudioResult> abortError)
{
    m_events.push_back(std::move(abortError));
}

AbortEvent FakeAudioGraph::takeAbortEvent()
{
    m_factory.record(*this, "takeAbortEvent");
    while (!m_events.empty()) {
        std::optional<AudioResult> event = std::move(m_events.front());
        m_events.pop_front();
        if (event)
            return {true, *event};
    }
    return {};
}

void FakeAudioGraph::notify()
{
    if (m_sink)
        m_sink->onGraphNotify(m_message, m_instance);
}

void FakeAudioGraphFactory::failBuild(const std::string& file, AudioError error)
{
    FakeGraphScript failing = m_scripts[file];
    failing.buildResult = audioFailure(error);
    failing.alternateResult = audioFailure(error);
    m_scripts[file] = failing;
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
    for (auto it = m_live.rbegin(); it != m_live.rend(); ++it) {
        if ((*it)->fileName() == file || toUtf8((*it)->filePath()) == file)
            return *it;
    }
    return nullptr;
}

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

void FakeAudioGraphFactory::forget(FakeAudioGraph* graph)
{
    if (graph->built())
        ++m_freedBuilt;
    if (graph->running())
        ++m_freedRunning;
    std::erase(m_live, graph);
}

} // namespace sonavell::test
