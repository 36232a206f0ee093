#pragma once
// Waiting for the reports of real audio graphs in tests: a sink that records every report,
// and builds that wait (bounded) until their report has come through a QueuedEventPoster.

#include "QueuedEventPoster.h"

#include "playback/AudioGraph.h"

#include <chrono>
#include <optional>
#include <vector>

namespace sonavell::test {

class RecordingSink final : public GraphEventSink {
public:
    struct Report {
        GraphId graph;
        AudioResult result;
    };
    void onGraphReport(GraphId graph, const AudioResult& result) override { reports.push_back({graph, result}); }
    std::vector<Report> reports;
};

// Runs the poster's tasks until the sink holds a report, at most `bound`; takes the oldest.
inline std::optional<RecordingSink::Report> waitForReport(QueuedEventPoster& poster, RecordingSink& sink,
                                                          std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (sink.reports.empty() && std::chrono::steady_clock::now() < deadline)
        poster.drainWithin(std::chrono::milliseconds(20));
    if (sink.reports.empty())
        return std::nullopt;
    RecordingSink::Report report = sink.reports.front();
    sink.reports.erase(sink.reports.begin());
    return report;
}

enum class BuildWith { fixedChain, tolerantChain, eitherChain };

// Builds and waits for the report; either chain: the fixed one, and on failure the tolerant
// one, as the play queue does. A build that never reports fails with AudioError::notBuilt.
inline AudioResult buildAndWait(AudioGraph& graph, QueuedEventPoster& poster, RecordingSink& sink,
                                const std::u16string& path, BuildWith with = BuildWith::fixedChain, GraphId id = 1,
                                std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    if (with == BuildWith::tolerantChain)
        graph.buildAlternate(path, &sink, id);
    else
        graph.build(path, &sink, id);
    std::optional<RecordingSink::Report> report = waitForReport(poster, sink, bound);
    if (!report)
        return audioFailure(AudioError::notBuilt, u"the build never reported");
    if (report->graph != id)
        return audioFailure(AudioError::notBuilt, u"the report carried another id");
    if (with == BuildWith::eitherChain && !report->result.ok())
        return buildAndWait(graph, poster, sink, path, BuildWith::tolerantChain, id, bound);
    return report->result;
}

} // namespace sonavell::test
