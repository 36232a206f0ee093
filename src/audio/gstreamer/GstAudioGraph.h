#pragma once
// An AudioGraph on one GStreamer pipeline, built element by element: file source, tag
// stripper, MPEG audio parser, MP3 decoder, converters, volume and the output sink. The
// alternate build replaces the fixed parsing part by a type-finding one that is restricted
// to MPEG audio (see GstAudioGraph.cpp for what it tolerates and why); a chime's build lets
// it take WAV as well.
//
// A plan's gain scales the volume element's factor. Its fades, and a duck under another
// request, are a linear control source bound to that factor (GstController), so that they
// follow the stream's own time: the level is a straight line in amplitude between the
// points, sample by sample.
//
// The owner calls it on one thread (the user-interface thread), and no call waits: opening
// the device, prerolling, every change of state and every seek run in order on a worker of
// the graph's own. A build's result and streaming errors come back through the EventPoster
// as reports carrying the graph's id, never a pointer to the graph. A build that has not
// prerolled within the bound is reported as timed out, however long the worker stays stuck
// (a sound server that is stopped answers nothing); what it made is released when it returns.

#include "gstreamer/SerialWorker.h"
#include "playback/AudioGraph.h"
#include "playback/Zones.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct _GstElement;

namespace sonavell {

class GstAudioGraph final : public AudioGraph {
public:
    static constexpr std::chrono::milliseconds kPrerollBound {5000};

    // The poster must outlive the graph's reports (the program's event loop does).
    explicit GstAudioGraph(EventPoster& poster);
    ~GstAudioGraph() override;
    GstAudioGraph(const GstAudioGraph&) = delete;
    GstAudioGraph& operator=(const GstAudioGraph&) = delete;

    void build(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    void buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    AudioResult run() override;
    void stop() override;
    void teardown() override;
    void setVolume(int volume) override;
    // A ramp laid on the volume element's control source, in stream time like the fades.
    void setDuck(int drop, int rampMs) override;
    int positionMs() override;
    int lengthMs() override;
    bool isFinished() override;
    void seekMs(int ms) override;
    std::u16string filePath() const override;
    void setOpensDeviceAtRun(bool atRun) override { m_opensDeviceAtRun = atRun; }
    void setSound(const GraphSound& sound) override { m_sound = sound; }
    void buildChime(const std::u16string& path, GraphEventSink* sink, GraphId graph) override;
    void setFirstSampleDueIn(int dueInMs) override;
    // The school's zones (none: the one output); a sound's zones are chosen among them.
    void setZones(std::shared_ptr<const Zones> zones) { m_zones = std::move(zones); }

    // For tests: how long a build may take to preroll.
    void setPrerollBound(std::chrono::milliseconds bound) { m_prerollBound = bound; }

    // Called on the worker with the assembled pipeline just before it prerolls, so that
    // measurements can attach pad probes before the first buffer flows. Not used by the
    // program itself.
    using AssembledHook = std::function<void(_GstElement* pipeline)>;
    void setAssembledHook(AssembledHook hook) { m_assembledHook = std::move(hook); }

    // The volume element's linear factor for a volume in hundredths of a decibel.
    static double linearFactor(int volume);
    // The factor with a gain in tenths of a decibel on top (a muted volume stays silent).
    static double linearFactor(int volume, int gainTenthsDb);

    struct Shared; // what the graph, its worker and its reports share
    struct Build;  // one pipeline, with what its streaming threads record

private:
    enum class Chain { fixed, tolerant, chime };

    void startBuild(Chain chain, const std::u16string& path, GraphEventSink* sink, GraphId graph);
    // The pipeline of the build last reported a success; null before, and after a teardown.
    std::shared_ptr<Build> builtPipeline() const;
    // A flushing seek: what is queued in the sink is dropped and prerolls again from there.
    void flushTo(const std::shared_ptr<Build>& build, std::int64_t positionNs);
    std::int64_t queryPositionNs(const Build* build);
    std::int64_t queryDurationNs(const Build* build);
    // The volume element's factor: the volume, the plan's gain and the duck.
    double level() const;
    // Mutes or unmutes the output's stream where the output can (a sound server's sink).
    void muteOutput(const std::shared_ptr<Build>& build, bool mute);
    bool prerolledAtAnotherLevel() const { return m_volume != m_prerolledVolume || m_duck != m_prerolledDuck; }
    // Lays the fade-in (or the steady level) on the build's control source.
    void setLevelPoints(const Build& build) const;
    // A stop before the end: the level falls to silence within the fade-out, and the build
    // is released once it has, apart from the graph.
    void fadeOutAndRelease(const std::shared_ptr<Build>& build);

    std::shared_ptr<Shared> m_shared;
    gstaudio::SerialWorker m_worker;
    std::u16string m_path;
    std::chrono::milliseconds m_prerollBound = kPrerollBound;
    int m_volume = kFullVolume;
    int m_prerolledVolume = kFullVolume; // the volume of what waits in the sink
    int m_duck = 0;
    int m_prerolledDuck = 0;
    bool m_outputMuted = false; // of the current build
    bool m_running = false;
    bool m_seekedToEnd = false;
    bool m_opensDeviceAtRun = false;
    GraphSound m_sound;
    std::shared_ptr<const Zones> m_zones;
    std::optional<std::chrono::steady_clock::time_point> m_firstSampleDue;
    std::int64_t m_lastPositionNs = 0;
    std::int64_t m_lastDurationNs = -1;
    AssembledHook m_assembledHook;
};

} // namespace sonavell
