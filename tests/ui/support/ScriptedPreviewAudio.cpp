/*
 * Stands in for real audio: a graph records the calls made to it in a state object shared with the
 * factory, and its builds finish only when the test calls deliverReports(). The state outlives the
 * graph, so a test can still inspect it after the graph is freed. Graphs hold a reference to their
 * factory, which must outlive them.
 */
#include "ScriptedPreviewAudio.h"

#include <algorithm>

namespace sonavell::test {
namespace {

class ScriptedGraphImpl final : public AudioGraph {
public:
    ScriptedGraphImpl(ScriptedPreviewFactory& factory, std::shared_ptr<ScriptedPreviewGraph> state)
        : m_factory(factory)
        , m_state(std::move(state))
    {
    }
    ~ScriptedGraphImpl() override { m_state->destroyed = true; }

    void build(const std::u16string& path, GraphEventSink* sink, GraphId graph) override
    {
        attempt(path, sink, graph);
    }
    void buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph) override
    {
        attempt(path, sink, graph);
    }
    AudioResult run() override
    {
        // A build counts only once its report has been delivered; running before that fails.
        if (!m_state->built)
            return audioFailure(AudioError::notBuilt);
        if (m_factory.runResult.ok())
            m_state->running = true;
        return m_factory.runResult;
    }
    void stop() override { m_state->running = false; }
    void teardown() override
    {
        // Raised even when nothing is built, so that a teardown also cancels a build still waiting
        // for its report: the build took generation 1, the teardown makes it 2, and the report for
        // 1 is dropped.
        ++m_state->generation;
        if (!m_state->built)
            return;
        m_state->built = false;
        m_state->tornDown = true;
        m_state->sink = nullptr;
    }
    void setVolume(int volume) override { m_state->volumes.push_back(volume); }
    int positionMs() override { return m_state->positionMs; }
    int lengthMs() override { return m_state->lengthMs; }
    bool isFinished() override { return m_state->positionMs >= m_state->lengthMs; }
    void seekMs(int ms) override
    {
        // The request is recorded as made, but the position is clamped: with a length of 60000,
        // seeking to 70000 leaves 60000, and isFinished() turns true.
        m_state->seeks.push_back(ms);
        m_state->positionMs = std::clamp(ms, 0, m_state->lengthMs);
    }
    std::u16string filePath() const override { return m_state->path; }

private:
    void attempt(const std::u16string& path, GraphEventSink* sink, GraphId graph)
    {
        ++m_factory.buildCalls;
        m_state->path = path;
        m_state->built = false;
        const int generation = ++m_state->generation;
        AudioResult result;
        // A missing device takes nothing from buildResults, so the scripted answers remain for
        // later builds.
        if (!m_factory.deviceAvailable) {
            result = audioFailure(AudioError::noAudioHardware);
        } else if (!m_factory.buildResults.empty()) {
            result = m_factory.buildResults.front();
            m_factory.buildResults.pop_front();
        }
        m_state->sink = sink;
        m_state->id = graph;
        m_factory.pendingReports.push_back([state = m_state, generation, result] {
            if (state->destroyed || state->generation != generation)
                return;
            // Set before the sink is told, so that its handler can call run() at once.
            state->built = result.ok();
            state->sink->onGraphReport(state->id, result);
        });
    }

    ScriptedPreviewFactory& m_factory;
    std::shared_ptr<ScriptedPreviewGraph> m_state;
};

} // namespace

int ScriptedPreviewFactory::deliverReports()
{
    int count = 0;
    while (!pendingReports.empty()) {
        // Taken off the queue before the call, because its handling may queue further reports,
        // which this loop then delivers too. Dropped reports also count.
        const std::function<void()> report = std::move(pendingReports.front());
        pendingReports.pop_front();
        report();
        ++count;
    }
    return count;
}

std::unique_ptr<AudioGraph> ScriptedPreviewFactory::createGraph()
{
    auto state = std::make_shared<ScriptedPreviewGraph>();
    // Copied at creation, so a later change of the factory's lengthMs affects only new graphs.
    state->lengthMs = lengthMs;
    graphs.push_back(state);
    return std::make_unique<ScriptedGraphImpl>(*this, state);
}

} // namespace sonavell::test
