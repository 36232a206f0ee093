#pragma once
// An audio factory for widget tests: graphs that build and run at once and play "forever"
// (a minute-long file that never ends unless told), and a media check whose answer the test
// sets. Nothing sounds.

#include "playback/AudioGraph.h"

#include <memory>
#include <vector>

namespace sonavell::uitest {

class ScriptedGraph final : public AudioGraph {
public:
    AudioResult build(const std::u16string& path, GraphEventSink*, int, std::uint64_t) override
    {
        m_path = path;
        m_built = true;
        return {};
    }
    AudioResult buildAlternate(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance) override
    {
        return build(path, sink, message, instance);
    }
    AudioResult run() override
    {
        m_running = true;
        return {};
    }
    void stop() override { m_running = false; }
    void teardown() override
    {
        m_running = false;
        m_built = false;
    }
    void setVolume(int) override {}
    int positionMs() override { return 0; }
    int lengthMs() override { return 60'000; }
    bool isFinished() override { return false; }
    void seekMs(int) override {}
    AbortEvent takeAbortEvent() override { return {}; }
    std::u16string filePath() const override { return m_path; }

private:
    std::u16string m_path;
    bool m_built = false;
    bool m_running = false;
};

class ScriptedAudioFactory final : public AudioGraphFactory {
public:
    std::unique_ptr<AudioGraph> createGraph() override
    {
        ++graphsCreated;
        return std::make_unique<ScriptedGraph>();
    }
    bool findDefaultAudioRenderer() override { return true; }
    int probeFilterClasses() override { return probeResult; }

    int probeResult = 1;
    int graphsCreated = 0;
};

} // namespace sonavell::uitest
