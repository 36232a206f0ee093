#pragma once
// An audio factory for widget tests whose graphs do what the test scripts: each build
// answers from a queue of results (delivered when the test says), the position is set by
// hand, and every call is recorded.

#include "playback/AudioGraph.h"

#include <deque>
#include <functional>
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
    GraphEventSink* sink = nullptr;
    GraphId id = 0;
    int generation = 0; // of the latest build or teardown; older reports are dropped
};

class ScriptedPreviewFactory final : public AudioGraphFactory {
public:
    std::unique_ptr<AudioGraph> createGraph() override;
    MediaCheck probeFilterClasses() override { return MediaCheck::complete; }
    void playAlertSound(const std::filesystem::path&) override { ++alerts; }

    // Delivers the waiting build reports, and those their handling causes; the count.
    int deliverReports();

    // Answers of build and buildAlternate, taken in order; an empty queue builds. Without
    // a device every build fails with AudioError::noAudioHardware.
    std::deque<AudioResult> buildResults;
    std::deque<std::function<void()>> pendingReports;
    int alerts = 0;
    AudioResult runResult;
    bool deviceAvailable = true;
    int lengthMs = 60000;

    // Every graph made so far, alive or freed; the last one is the newest.
    std::vector<std::shared_ptr<ScriptedPreviewGraph>> graphs;
    int buildCalls = 0;
};

} // namespace sonavell::test
