#pragma once
// An AudioGraph on one GStreamer pipeline, built element by element: file source, tag
// stripper, MPEG audio parser, MP3 decoder, converters, volume and the output sink. The
// alternate build replaces the fixed parsing part by a type-finding one that is restricted
// to MPEG audio (see GstAudioGraph.cpp for what it tolerates and why).
//
// All calls come from one thread (the user-interface thread). Streaming errors are recorded
// on GStreamer's threads and announced through the EventPoster; the announcement carries
// only the message number and the instance value, never a pointer to the graph.

#include "playback/AudioGraph.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct _GstElement;
struct _GstBus;

namespace sonavell {

class GstAudioGraph final : public AudioGraph {
public:
    // The poster must outlive the graph.
    explicit GstAudioGraph(EventPoster& poster);
    ~GstAudioGraph() override;
    GstAudioGraph(const GstAudioGraph&) = delete;
    GstAudioGraph& operator=(const GstAudioGraph&) = delete;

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
    std::u16string filePath() const override;

    // Called with the assembled pipeline just before it prerolls, so that measurements can
    // attach pad probes before the first buffer flows. Not used by the program itself.
    using AssembledHook = std::function<void(_GstElement* pipeline)>;
    void setAssembledHook(AssembledHook hook) { m_assembledHook = std::move(hook); }

    // The volume element's linear factor for a volume in hundredths of a decibel.
    static double linearFactor(int volume);

    struct State; // shared with the bus handler and with posted notifications

private:
    enum class Chain { fixed, tolerant };

    AudioResult buildChain(Chain chain, const std::u16string& path, GraphEventSink* sink, int message,
                           std::uint64_t instance);
    // Drops the pipeline and everything it holds; quiet: no notification follows.
    void release();
    // A flushing seek: what is queued in the sink is dropped and prerolls again from there.
    void flushTo(std::int64_t positionNs);
    std::int64_t queryPositionNs();
    std::int64_t queryDurationNs();

    EventPoster& m_poster;
    std::u16string m_path;
    bool m_built = false;
    _GstElement* m_pipeline = nullptr;
    _GstBus* m_bus = nullptr;
    _GstElement* m_volumeElement = nullptr;
    _GstElement* m_parser = nullptr; // the MPEG audio parser, inside decodebin in the tolerant chain
    std::shared_ptr<State> m_state;
    int m_volume = kFullVolume;
    int m_prerolledVolume = kFullVolume; // the volume of what waits in the sink
    bool m_running = false;
    bool m_seekedToEnd = false;
    std::int64_t m_lastPositionNs = 0;
    std::int64_t m_lastDurationNs = -1;
    AssembledHook m_assembledHook;
};

} // namespace sonavell
