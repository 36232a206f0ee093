#pragma once
// An audio factory for widget tests whose graphs do what the test scripts: each build
// answers from a queue of results, the position is set by hand, and every call is recorded.

#include "playback/AudioGraph.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace sonavell::test {

struct ScriptedPreviewGraph {
    std::u16string path;
    bool built = false;
    bool running = false;
    bool tornDown = false;
    bool destroyed = false;
    int lengthMs = 60000;
    int positionMs = 0;
    std::vector<int> volumes;
    std::vector<int> seeks;
    std::deque<AbortEvent> events;
    GraphEventSink* sink = nullptr;
    int message = 0;
    std::uint64_t instance = 0;
};

class ScriptedPreviewFactory final : public AudioGraphFactory {
public:
    std::unique_ptr<AudioGraph> createGraph() override;
    bool findDefaultAudioRenderer() override { return deviceAvailable; }
    int probeFilterClasses() override { return 1; }

    // Answers of build and buildAlternate, taken in order; an empty queue builds.
    std::deque<AudioResult> buildResults;
    AudioResult runResult;
    bool deviceAvailable = true;
    int lengthMs = 60000;

    // Every graph made so far, alive or freed; the last one is the newest.
    std::vector<std::shared_ptr<ScriptedPreviewGraph>> graphs;
    int buildCalls = 0;
};

} // namespace sonavell::test
