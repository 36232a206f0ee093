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

    AudioResult build(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance) override
    {
        return attempt(path, sink, message, instance);
    }
    AudioResult buildAlternate(const std::u16string& path, GraphEventSink* sink, int message,
                               std::uint64_t instance) override
    {
        return attempt(path, sink, message, instance);
    }
    AudioResult run() override
    {
        if (!m_state->built)
            return audioFailure(AudioError::notBuilt);
        if (m_factory.runResult.ok())
            m_state->running = true;
        return m_factory.runResult;
    }
    void stop() override { m_state->running = false; }
    void teardown() override
    {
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
        m_state->seeks.push_back(ms);
        m_state->positionMs = std::clamp(ms, 0, m_state->lengthMs);
    }
    AbortEvent takeAbortEvent() override
    {
        if (m_state->events.empty())
            return {};
        AbortEvent event = m_state->events.front();
        m_state->events.pop_front();
        return event;
    }
    std::u16string filePath() const override { return m_state->path; }

private:
    AudioResult attempt(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance)
    {
        ++m_factory.buildCalls;
        m_state->path = path;
        AudioResult result;
        if (!m_factory.buildResults.empty()) {
            result = m_factory.buildResults.front();
            m_factory.buildResults.pop_front();
        }
        if (result.ok()) {
            m_state->built = true;
            m_state->sink = sink;
            m_state->message = message;
            m_state->instance = instance;
        }
        return result;
    }

    ScriptedPreviewFactory& m_factory;
    std::shared_ptr<ScriptedPreviewGraph> m_state;
};

} // namespace

std::unique_ptr<AudioGraph> ScriptedPreviewFactory::createGraph()
{
    auto state = std::make_shared<ScriptedPreviewGraph>();
    state->lengthMs = lengthMs;
    graphs.push_back(state);
    return std::make_unique<ScriptedGraphImpl>(*this, state);
}

} // namespace sonavell::test
