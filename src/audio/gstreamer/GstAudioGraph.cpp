#include "gstreamer/GstAudioGraph.h"

#include "gstreamer/GstAudioOutput.h"
#include "gstreamer/GstHandles.h"
#include "text/Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>

#include <sys/stat.h>

// The two chains.
//
// Fixed:    filesrc ! id3demux ! mpegaudioparse ! mpg123audiodec ! audioconvert ! audioresample
//           ! volume ! output
// Tolerant: filesrc ! decodebin(MPEG audio only) ! audioconvert ! audioresample ! volume ! output
// Chime:    as the tolerant chain, decodebin also taking WAV
//
// The fixed chain must strip the ID3v2 tag before the parser: without id3demux the parser
// posts end-of-stream 25 ms into a tagged file, without any error. id3demux strips exactly
// one tag, though, and a file that carries a second ID3v2 tag right behind the first (as
// tools that prepend a tag instead of replacing the old one leave them) plays for 17 ms and
// "ends" as well. The fixed build therefore looks at the first bytes behind the tag and refuses a
// file that starts with another tag, so that its owner moves on to the tolerant chain.
//
// The tolerant chain lets decodebin find the stream by type instead of assuming where it
// starts: its type finder sees through any number of stacked ID3v2 tags and APEv2 tags at
// the front and plugs a tag demuxer for each. It is restricted to MPEG audio: the only
// elements it may plug are the two tag demuxers, the MPEG audio parser and the MP3 decoder,
// so a file of another format named .mp3 still fails with notDecodable rather than playing
// through some other decoder.

namespace sonavell {

using namespace gstaudio;

namespace {

using SteadyClock = std::chrono::steady_clock;
// A state change that fails posts its error first; this bounds the wait for a late one.
constexpr auto kFailureTextGrace = std::chrono::milliseconds(200);

// The elements the tolerant chain may plug; decodebin's own type finder is always there.
constexpr const char* kTolerantElements[] = {"id3demux", "apedemux", "mpegaudioparse", "mpg123audiodec"};
// ... and those a chime's may plug besides: the program's own chime is a WAV file.
constexpr const char* kChimeElements[] = {"wavparse"};
// Values of decodebin's GstAutoplugSelectResult, which no public header declares.
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

struct Fault {
    AudioError error = AudioError::streamError; // what a build that meets it fails with
    std::u16string text;                        // GStreamer's message, empty when it gave none
    // Reported with its own code while playing too, not as a streaming error: it says more.
    bool keepsCodeWhilePlaying = false;
    // A format that could not be agreed on: the output may take none (see outputTakesNoFormat).
    bool notNegotiated = false;
};

// How often the output's progress is looked at while playing, and how much of the sound
// may go missing (the output stopped taking it, or skipped it when it went on) before the
// play counts as broken.
constexpr auto kOutputWatchPeriod = std::chrono::milliseconds(250);
constexpr std::int64_t kLostSoundBoundNs = 1000 * GST_MSECOND;
// Within this of its end, a stream that stops moving has played; its end-of-stream is on its way.
constexpr std::int64_t kEndSlackNs = 250 * GST_MSECOND;

std::int64_t nsToMs(std::int64_t ns)
{
    return ns / GST_MSECOND;
}

} // namespace

struct GstAudioGraph::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    EventPoster* poster = nullptr;

    // Under the lock.
    GraphEventSink* sink = nullptr;
    GraphId id = 0;
    std::uint64_t generation = 0;   // of the build or teardown the owner asked for last
    bool reported = false;          // the latest build's one report is on its way
    std::shared_ptr<Build> current; // the latest build, once it reported a success

    // Only on the worker: what it built last and has not released yet.
    std::shared_ptr<Build> workerBuild;
};

struct GstAudioGraph::Build {
    std::shared_ptr<Shared> shared;
    std::uint64_t generation = 0;

    // Fixed before the pipeline prerolls; read without the lock.
    ElementPtr pipeline;
    BusPtr bus;
    GstElement* volume = nullptr;  // not owned
    GstElement* parser = nullptr;  // not owned: the MPEG audio parser, inside decodebin in the tolerant chain
    GstElement* output = nullptr;  // not owned: errors from it mean the device failed
    GstElement* outputSink = nullptr; // not owned: the sink inside the output that takes the samples
    GstElement* heardSink = nullptr;  // not owned: with zones, the sink whose position is what is heard
    int leadMs = 0;                   // with zones: how much later than fed the latest zone is heard
    std::atomic<bool> armed {false};  // started ahead of run() by its own clock, on its due time
    std::u16string device;            // the output's device as configured; empty for the default
    GstElement* convert = nullptr; // not owned: where the tolerant chain's decoded pad goes
    // With a fade: the control source bound to the volume element's factor, and the end (in
    // stream time) of the last buffer the volume element let through, ahead of what is heard.
    ObjectPtr<GstControlSource> fade;
    std::atomic<std::int64_t> levelledEndNs {-1};

    // Seeks posted to the worker and not yet sent: the position shown is their target.
    std::atomic<int> seeksUnderWay {0};
    // Set by the owner: it ran the graph and has not stopped it; and a count of its seeks.
    std::atomic<bool> wantsPlaying {false};
    std::atomic<unsigned> seekCount {0};
    bool outputWatched = false; // the owner's thread only

    // With the device opened at run(): where the decoded stream waits, and the probe holding it.
    PadPtr heldPad;
    gulong holdProbe = 0;
    // Under shared->mutex.
    bool prerolled = false;
    bool endOfStream = false; // the pipeline's end-of-stream message
    guint32 seekSeqnum = GST_SEQNUM_INVALID;
    // What reached the output: the end, in stream time, of the last buffer, and whether the
    // end of the stream followed it. Reset by every flush.
    GstSegment segment {};
    std::int64_t deliveredEndNs = -1;
    bool outputHasEverything = false;
    bool outputGotFormat = false; // the format was offered to the output's sink
    std::optional<Fault> fault; // the first error only; later ones follow from it
    bool faultReported = false;
};

namespace {

using Shared = GstAudioGraph::Shared;
using Build = GstAudioGraph::Build;

// Runs on the user-interface thread. A build or teardown asked for since the post changes
// the generation, so a late report finds nothing to do and never touches the graph object.
void deliverReport(const std::shared_ptr<Shared>& shared, std::uint64_t generation, const AudioResult& result)
{
    GraphEventSink* sink = nullptr;
    GraphId id = 0;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->generation != generation || !shared->sink)
            return;
        sink = shared->sink;
        id = shared->id;
    }
    sink->onGraphReport(id, result);
}

void postReport(const std::shared_ptr<Shared>& shared, std::uint64_t generation, AudioResult result)
{
    shared->poster->post([shared, generation, result = std::move(result)] { deliverReport(shared, generation, result); });
}

// Under the lock: true when the caller makes the build's one report.
bool claimBuildReport(Shared& shared, std::uint64_t generation)
{
    if (shared.generation != generation || shared.reported)
        return false;
    shared.reported = true;
    return true;
}

// Under the lock: true when the caller reports the fault of a graph that is playing.
bool claimFaultReport(Build& build)
{
    if (build.shared->current.get() != &build || build.faultReported)
        return false;
    build.faultReported = true;
    return true;
}

// Records the first fault; a built graph reports it as a streaming error.
void recordFault(Build& build, Fault fault)
{
    Shared& shared = *build.shared;
    std::optional<AudioResult> report;
    {
        std::lock_guard lock(shared.mutex);
        if (!build.fault) {
            build.fault = std::move(fault);
            if (claimFaultReport(build))
                report = audioFailure(build.fault->keepsCodeWhilePlaying ? build.fault->error : AudioError::streamError,
                                      build.fault->text);
        }
    }
    shared.changed.notify_all();
    if (report)
        postReport(build.shared, build.generation, std::move(*report));
}

// What the watch of a playing graph remembers from one look to the next.
struct OutputWatch {
    bool judging = false; // the graph was meant to play at the last look, with no seek since
    unsigned seekCount = 0;
    std::int64_t positionNs = -1; // -1: not known yet
    SteadyClock::time_point lookedAt;
    SteadyClock::time_point movedAt;
};

std::u16string secondsText(std::int64_t ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(ns) / double(GST_SECOND));
    return fromUtf8(text);
}

std::int64_t nanoseconds(SteadyClock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

// The looks run in order on a worker of their own: a query that waits for the sound server
// holds up neither a graph's worker nor the timer thread.
gstaudio::SerialWorker& watchWorker()
{
    static auto* worker = new gstaudio::SerialWorker(); // used until the process ends
    return *worker;
}

void lookAtOutput(const std::weak_ptr<Build>& weak, OutputWatch watch);

void watchAgain(const std::weak_ptr<Build>& weak, const OutputWatch& watch)
{
    runAfter(kOutputWatchPeriod, [weak, watch] { watchWorker().post([weak, watch] { lookAtOutput(weak, watch); }); });
}

// A play is whole only when the output took its sound as fast as the clock went. A sound
// server that is stopped or hung takes nothing, and the position stands still; when it goes
// on, the output skips what it missed and the position jumps ahead. Either, by a second or
// more, fails the play; a position that stands still only at the end of the stream does not.
void lookAtOutput(const std::weak_ptr<Build>& weak, OutputWatch watch)
{
    const std::shared_ptr<Build> build = weak.lock();
    if (!build)
        return;
    Shared& shared = *build->shared;
    ElementPtr pipeline;
    ElementPtr heard; // where the position is what is heard
    std::int64_t endNs = -1;
    bool ended = false;
    {
        std::lock_guard lock(shared.mutex);
        // Replaced, released or failed: nothing more to watch.
        if (shared.current.get() != build.get() || build->fault || !build->pipeline)
            return;
        pipeline.reset(GST_ELEMENT(gst_object_ref(build->pipeline.get())));
        heard.reset(GST_ELEMENT(gst_object_ref(build->heardSink ? build->heardSink : build->pipeline.get())));
        ended = build->endOfStream;
        if (build->outputHasEverything)
            endNs = build->deliveredEndNs;
    }
    const auto now = SteadyClock::now();
    const unsigned seeks = build->seekCount;
    if (!build->wantsPlaying || ended || build->seeksUnderWay > 0 || (watch.judging && seeks != watch.seekCount)) {
        watch.judging = false;
        watchAgain(weak, watch);
        return;
    }
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline.get(), &state, &pending, 0);
    gint64 position = -1;
    const bool known = state == GST_STATE_PLAYING && pending == GST_STATE_VOID_PENDING
        && gst_element_query_position(heard.get(), GST_FORMAT_TIME, &position) && position >= 0;
    if (!watch.judging) {
        watch = OutputWatch {true, seeks, known ? position : -1, now, now};
        watchAgain(weak, watch);
        return;
    }
    if (known) {
        if (watch.positionNs < 0) {
            watch.movedAt = now; // sounding from now on
        } else {
            const std::int64_t skippedNs = (position - watch.positionNs) - nanoseconds(now - watch.lookedAt);
            if (skippedNs >= kLostSoundBoundNs) {
                recordFault(*build, Fault {AudioError::outputStalled,
                                           secondsText(skippedNs) + u" lost at " + secondsText(watch.positionNs), true});
                return;
            }
            if (position > watch.positionNs)
                watch.movedAt = now;
        }
        watch.positionNs = position;
    }
    watch.lookedAt = now;
    const bool atEnd = known && endNs >= 0 && position >= endNs - kEndSlackNs;
    if (!atEnd && nanoseconds(now - watch.movedAt) >= kLostSoundBoundNs) {
        recordFault(*build, Fault {AudioError::outputStalled,
                                   u"stopped at " + secondsText(std::max<std::int64_t>(watch.positionNs, 0)), true});
        return;
    }
    watchAgain(weak, watch);
}

// The bound has passed: whatever the worker is stuck in, the owner hears of it now.
void watchPreroll(const std::shared_ptr<Shared>& shared, std::uint64_t generation, std::chrono::milliseconds bound)
{
    runAfter(bound, [shared, generation] {
        bool report = false;
        {
            std::lock_guard lock(shared->mutex);
            report = claimBuildReport(*shared, generation);
        }
        shared->changed.notify_all();
        if (report)
            postReport(shared, generation, audioFailure(AudioError::timeout));
    });
}

bool isFromOutput(const Build& build, GstObject* source)
{
    if (!build.output || !source)
        return false;
    GstObject* output = GST_OBJECT(build.output);
    return source == output || gst_object_has_as_ancestor(source, output);
}

// A device that the sound server does not have (or no longer has, as a tunnel to a server
// that died) takes the connection and refuses the stream, and only an element upstream posts
// an error: a "not negotiated" that looks like a file at fault. The output was offered the
// format and did not take it (safe on any thread)...
bool outputRefusedFormat(Build& build)
{
    const PadPtr input(build.outputSink ? gst_element_get_static_pad(build.outputSink, "sink") : nullptr);
    if (!input)
        return false;
    std::lock_guard lock(build.shared->mutex);
    return build.outputGotFormat && !gst_pad_has_current_caps(input.get());
}

// ... or it takes no format at all, so that none was ever offered. The caps query asks the
// sound server through the sink, which must not go to NULL meanwhile: only the worker asks.
bool outputTakesNoFormat(const Build& build)
{
    const PadPtr input(build.outputSink ? gst_element_get_static_pad(build.outputSink, "sink") : nullptr);
    if (!input)
        return false;
    const CapsPtr formats(gst_pad_query_caps(input.get(), nullptr));
    return formats && gst_caps_is_empty(formats.get());
}

bool isStreamingFailure(const GError* error)
{
    return error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_FAILED;
}

// The fault of an output that takes no sound: named by its device.
Fault outputFault(const Build& build)
{
    return Fault {AudioError::noAudioHardware, build.device, true};
}

AudioError classify(const Build& build, GstMessage* message, const GError* error)
{
    if (isFromOutput(build, GST_MESSAGE_SRC(message)))
        return AudioError::noAudioHardware;
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return AudioError::fileNotFound;
        default:
            break;
        }
    }
    return AudioError::notDecodable;
}

// The bus handler, on whichever thread posts: records what the graph needs to know and
// drops every message, so that nothing piles up on the bus.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data)
{
    Build& build = **static_cast<std::shared_ptr<Build>*>(data);
    Shared& shared = *build.shared;
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(build.pipeline.get());
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* raw = nullptr;
        gst_message_parse_error(message, &raw, nullptr);
        const ErrorPtr error(raw);
        if (isStreamingFailure(error.get()) && outputRefusedFormat(build)) {
            recordFault(build, outputFault(build));
        } else {
            Fault fault {classify(build, message, error.get()), fromUtf8(error->message ? error->message : "")};
            fault.notNegotiated = isStreamingFailure(error.get());
            recordFault(build, std::move(fault));
        }
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (fromPipeline) {
            {
                std::lock_guard lock(shared.mutex);
                build.prerolled = true;
            }
            shared.changed.notify_all();
        }
        break;
    case GST_MESSAGE_EOS:
        if (fromPipeline) {
            std::lock_guard lock(shared.mutex);
            // After a seek only the end of the stream that the seek started counts; an
            // end-of-stream of the flushed stream that was already on its way does not.
            if (build.seekSeqnum == GST_SEQNUM_INVALID || gst_message_get_seqnum(message) == build.seekSeqnum)
                build.endOfStream = true;
        }
        break;
    default:
        break;
    }
    // A handler that drops a message owns it: without this unref every message, and through
    // the reference each holds on its source the whole pipeline, outlived the request.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void deleteBuildHolder(gpointer data)
{
    delete static_cast<std::shared_ptr<Build>*>(data);
}

// The fixed chain plays only 17 ms of a file that carries a second ID3v2 tag behind the
// first: refuse such a file while prerolling, so that the tolerant chain gets it.
GstPadProbeReturn onFirstBytesBehindTag(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    if (GST_BUFFER_OFFSET_IS_VALID(buffer) && GST_BUFFER_OFFSET(buffer) != 0)
        return GST_PAD_PROBE_REMOVE;
    char head[3] = {};
    if (gst_buffer_extract(buffer, 0, head, sizeof head) == sizeof head && std::memcmp(head, "ID3", 3) == 0)
        recordFault(*static_cast<Build*>(data), Fault {AudioError::notDecodable, u"ID3v2 tag follows ID3v2 tag"});
    return GST_PAD_PROBE_REMOVE;
}

// With the device opened at run(): the first frame has been decoded when its format arrives
// here. That counts as the preroll, and the format waits, so that the output opens no stream
// yet. A stream opened seconds before it plays would sound as many seconds late.
GstPadProbeReturn onDecodedFormat(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* event = (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) ? GST_PAD_PROBE_INFO_EVENT(info) : nullptr;
    if (event && GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_PASS; // stream-start and tags go on; the held pad waits for the next
    auto* build = static_cast<Build*>(data);
    {
        std::lock_guard lock(build->shared->mutex);
        build->prerolled = true;
    }
    build->shared->changed.notify_all();
    return GST_PAD_PROBE_OK;
}

// Watches what reaches the output, so that the end of the file is seen when the position
// reaches the end of the last buffer, not only when the sink has drained its device.
GstPadProbeReturn onOutputData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* build = static_cast<Build*>(data);
    std::mutex& mutex = build->shared->mutex;
    if (GstBuffer* buffer = (info->type & GST_PAD_PROBE_TYPE_BUFFER) ? GST_PAD_PROBE_INFO_BUFFER(info) : nullptr) {
        if (!GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        GstClockTime end = GST_BUFFER_PTS(buffer);
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            end += GST_BUFFER_DURATION(buffer);
        std::lock_guard lock(mutex);
        const guint64 streamEnd = gst_segment_to_stream_time(&build->segment, GST_FORMAT_TIME, end);
        if (streamEnd != GST_CLOCK_TIME_NONE)
            build->deliveredEndNs = std::max<std::int64_t>(build->deliveredEndNs, std::int64_t(streamEnd));
        return GST_PAD_PROBE_OK;
    }
    const bool isEvent = info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH);
    GstEvent* event = isEvent ? GST_PAD_PROBE_INFO_EVENT(info) : nullptr;
    if (!event)
        return GST_PAD_PROBE_OK;
    std::lock_guard lock(mutex);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT:
        gst_event_copy_segment(event, &build->segment);
        break;
    case GST_EVENT_CAPS:
        build->outputGotFormat = true;
        break;
    case GST_EVENT_FLUSH_STOP:
        build->deliveredEndNs = -1;
        build->outputHasEverything = false;
        break;
    case GST_EVENT_EOS:
        // As with the message: after a seek only the end of the stream it started counts.
        if (build->seekSeqnum == GST_SEQNUM_INVALID || GST_EVENT_SEQNUM(event) == build->seekSeqnum)
            build->outputHasEverything = true;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}


GstElement* findByFactory(GstElement* bin, const char* factoryName)
{
    return findInside(bin, [&](GstElement* element) {
        GstElementFactory* factory = gst_element_get_factory(element);
        return factory && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
    });
}

// With `chime` set (as user data), the chime's elements are allowed too.
int onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer chime)
{
    const char* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    for (const char* allowed : kTolerantElements) {
        if (std::strcmp(name, allowed) == 0)
            return kAutoplugTry;
    }
    for (const char* allowed : kChimeElements) {
        if (chime && std::strcmp(name, allowed) == 0)
            return kAutoplugTry;
    }
    return kAutoplugSkip;
}

GstPadProbeReturn onLevelledBuffer(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
        GstClockTime end = GST_BUFFER_PTS(buffer);
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            end += GST_BUFFER_DURATION(buffer);
        static_cast<Build*>(data)->levelledEndNs = std::int64_t(end);
    }
    return GST_PAD_PROBE_OK;
}

// The level over stream time: from silence to `level` over the fade-in, then steady.
void layLevelPoints(GstControlSource* fade, double level, int fadeInMs)
{
    auto* points = GST_TIMED_VALUE_CONTROL_SOURCE(fade);
    gst_timed_value_control_source_unset_all(points);
    if (fadeInMs > 0) {
        gst_timed_value_control_source_set(points, 0, 0.0);
        gst_timed_value_control_source_set(points, GstClockTime(fadeInMs) * GST_MSECOND, level);
    } else {
        gst_timed_value_control_source_set(points, 0, level);
    }
}

// decodebin exposes only raw audio (its caps are set so), and only the MP3 decoder can make
// raw audio among the elements it may plug.
void onDecodedPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* build = static_cast<Build*>(data);
    const PadPtr input(gst_element_get_static_pad(build->convert, "sink"));
    if (!input)
        return;
    if (!gst_pad_is_linked(input.get()) && GST_PAD_LINK_FAILED(gst_pad_link(pad, input.get())))
        recordFault(*build, Fault {AudioError::notDecodable, {}, false, true});
}

// A stream decodebin may not decode (another format than MPEG audio) ends the build at once
// instead of letting the preroll run into its bound.
void onUnknownType(GstElement*, GstPad*, GstCaps* caps, gpointer data)
{
    const CharsPtr text(gst_caps_to_string(caps));
    recordFault(*static_cast<Build*>(data), Fault {AudioError::notDecodable, fromUtf8(text ? text.get() : "")});
}

// On the worker. NULL stops every streaming thread before the bus handler goes, so the
// handler's data is never used after it is dropped.
void releaseBuild(const std::shared_ptr<Build>& build)
{
    if (!build || !build->pipeline)
        return;
    // READY first: a change of state reaches the sinks before the elements upstream, and a
    // pulsesink that went straight to NULL frees its connection while a streaming thread
    // upstream may still ask it for formats (a failed negotiation retries), which aborts.
    // At READY every streaming thread has stopped.
    gst_element_set_state(build->pipeline.get(), GST_STATE_READY);
    gst_element_set_state(build->pipeline.get(), GST_STATE_NULL);
    if (build->bus) {
        gst_bus_set_sync_handler(build->bus.get(), nullptr, nullptr, nullptr);
        build->bus.reset();
    }
    build->volume = build->parser = build->output = build->outputSink = build->convert = build->heardSink = nullptr;
    build->fade.reset();
    build->holdProbe = 0; // gone with the pad's deactivation
    build->heldPad.reset();
    build->pipeline.reset();
}

struct BuildOrder {
    bool tolerant = false;
    bool chime = false; // the tolerant chain taking WAV as well
    GraphSound sound;
    std::string location;
    double volume = 1.0;
    bool deviceAtRun = false;
    std::vector<Zone> zones; // empty: the one output
    std::optional<SteadyClock::time_point> firstSampleDue;
    std::optional<gstaudio::SerialWorker> worker; // the graph's, for a start ahead of run()
    SteadyClock::time_point deadline;
    GstAudioGraph::AssembledHook hook;
};

// On the worker: assembles the chain and prerolls it, up to the deadline.
AudioResult assembleAndPreroll(Build& build, const BuildOrder& order)
{
    Shared& shared = *build.shared;
    // The file source opens whatever it is given, and opening a FIFO or a device would hold
    // the worker for ever. A missing file or a folder is left to the source, which reports it.
    struct stat info {};
    if (::stat(order.location.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return audioFailure(AudioError::notDecodable, u"not a regular file");

    OutputSink output;
    if (order.zones.empty()) {
        output = openOutputSink();
    } else {
        ZonesOutput zones = openZonesOutput(order.zones);
        // The zones that play are not held up by one that cannot: it is named, and the
        // pre-flight check has told of it as its own notice.
        for (const std::u16string& why : zones.leftOut)
            std::fprintf(stderr, "zone left out of %s: %s\n", order.location.c_str(), toUtf8(why).c_str());
        output = std::move(zones.output);
        build.heardSink = zones.heardSink;
        build.leadMs = zones.leadMs;
    }
    if (!output.element)
        return output.result;

    build.pipeline = adoptElement(gst_pipeline_new("graph"));
    GstBin* bin = GST_BIN(build.pipeline.get());


    // Every element goes into the pipeline as soon as it exists, so that the release frees
    // whatever a failed build made.
    const char* missing = nullptr;
    auto make = [&](const char* factory, const char* name) -> GstElement* {
        ElementPtr element = makeElement(factory, name);
        if (!element) {
            if (!missing)
                missing = factory;
            return nullptr;
        }
        gst_bin_add(bin, element.get());
        return element.get(); // the bin holds it now
    };
    GstElement* source = make("filesrc", "source");
    GstElement* tags = order.tolerant ? nullptr : make("id3demux", "tags");
    GstElement* parser = make(order.tolerant ? "decodebin" : "mpegaudioparse", "mp3Parser");
    GstElement* decoder = order.tolerant ? nullptr : make("mpg123audiodec", "decoder");
    GstElement* convert = make("audioconvert", "convert");
    GstElement* resample = make("audioresample", "resample");
    build.volume = make("volume", "volume");
    build.output = output.element.get();
    // With zones, the end is seen where it is heard last: a Snapcast sink has its whole
    // stream its lead before the speakers have sounded it.
    build.outputSink = build.heardSink ? build.heardSink : innermostSink(build.output);
    build.device = output.device;
    gst_bin_add(bin, output.element.get());
    build.convert = convert;
    if (missing)
        return audioFailure(AudioError::notFound, fromUtf8(missing));

    g_object_set(source, "location", order.location.c_str(), nullptr);
    g_object_set(build.volume, "volume", order.volume, nullptr);
    if (order.sound.fadeInMs > 0 || order.sound.fadeOutMs > 0) {
        GstControlSource* fade = gst_interpolation_control_source_new();
        if (g_object_is_floating(fade))
            gst_object_ref_sink(fade);
        build.fade.reset(fade);
        g_object_set(fade, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
        gst_object_add_control_binding(GST_OBJECT(build.volume),
                                       gst_direct_control_binding_new_absolute(GST_OBJECT(build.volume), "volume", fade));
        layLevelPoints(fade, order.volume, order.sound.fadeInMs);
    }
    // Where the volume element stands, ahead of what is heard: a fade or a duck begins there.
    const PadPtr levelled(gst_element_get_static_pad(build.volume, "src"));
    gst_pad_add_probe(levelled.get(), GST_PAD_PROBE_TYPE_BUFFER, onLevelledBuffer, &build, nullptr);
    if (order.deviceAtRun) {
        // The stream opens when the output is given the format: hold that back until run().
        build.heldPad.reset(gst_element_get_static_pad(build.volume, "src"));
        build.holdProbe = gst_pad_add_probe(build.heldPad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
                                            onDecodedFormat, &build, nullptr);
    }

    bool linked = false;
    if (!order.tolerant) {
        linked = gst_element_link_many(source, tags, parser, decoder, convert, resample, build.volume,
                                       build.output, nullptr);
        if (linked) {
            const PadPtr stripped(gst_element_get_static_pad(tags, "src"));
            gst_pad_add_probe(stripped.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstBytesBehindTag, &build, nullptr);
        }
    } else {
        const CapsPtr raw(gst_caps_new_empty_simple("audio/x-raw"));
        g_object_set(parser, "caps", raw.get(), nullptr);
        g_signal_connect(parser, "autoplug-select", G_CALLBACK(onAutoplugSelect),
                         order.chime ? GINT_TO_POINTER(1) : nullptr);
        g_signal_connect(parser, "pad-added", G_CALLBACK(onDecodedPad), &build);
        g_signal_connect(parser, "unknown-type", G_CALLBACK(onUnknownType), &build);
        linked = gst_element_link(source, parser)
            && gst_element_link_many(convert, resample, build.volume, build.output, nullptr);
    }
    if (!linked)
        return audioFailure(AudioError::notFound);

    gst_segment_init(&build.segment, GST_FORMAT_TIME);
    if (const PadPtr input {gst_element_get_static_pad(build.outputSink, "sink")}) {
        // Flush events are not part of EVENT_DOWNSTREAM; without them a seek would keep the
        // end of the stream that it flushed.
        gst_pad_add_probe(input.get(),
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                          | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          onOutputData, &build, nullptr);
    }

    build.bus.reset(gst_element_get_bus(build.pipeline.get()));
    std::shared_ptr<Build>* holder = new std::shared_ptr<Build>(shared.workerBuild);
    gst_bus_set_sync_handler(build.bus.get(), onBusMessage, holder, deleteBuildHolder);
    if (order.hook)
        order.hook(build.pipeline.get());

    // Errors about the file come only now: a missing file ("Resource not found") or one
    // without MP3 frames ("No valid frames decoded") shows itself while prerolling.
    const GstStateChangeReturn change = gst_element_set_state(build.pipeline.get(), GST_STATE_PAUSED);
    std::unique_lock lock(shared.mutex);
    const auto superseded = [&] { return shared.generation != build.generation || shared.reported; };
    if (change == GST_STATE_CHANGE_FAILURE) {
        shared.changed.wait_for(lock, kFailureTextGrace, [&] { return build.fault.has_value(); });
    } else if (change == GST_STATE_CHANGE_ASYNC) {
        shared.changed.wait_until(lock, order.deadline,
                                  [&] { return build.prerolled || build.fault.has_value() || superseded(); });
    }
    if (build.fault) {
        const Fault fault = *build.fault;
        lock.unlock();
        if (fault.notNegotiated && outputTakesNoFormat(build))
            return audioFailure(AudioError::noAudioHardware, build.device);
        return audioFailure(fault.error, fault.text);
    }
    if (change == GST_STATE_CHANGE_FAILURE)
        return audioFailure(AudioError::stateChange);
    if (change == GST_STATE_CHANGE_ASYNC && !build.prerolled)
        return audioFailure(AudioError::timeout);
    build.parser = findByFactory(build.pipeline.get(), "mpegaudioparse");
    return AudioResult::success();
}

// For a prerolled bell whose zones include one heard late (a Snapcast stream): the pipeline
// goes to PLAYING on its own, that zone's lead before its first sample is due, so that the
// sample reaches the speakers on time; the zones heard sooner render later by the
// difference. run() then finds it playing. The start is a state change like run()'s, on the
// graph's worker, so that it never meets a release halfway.
void startAhead(const std::shared_ptr<Build>& build, SteadyClock::time_point due, gstaudio::SerialWorker worker)
{
    build->armed = true;
    const auto start = due - std::chrono::milliseconds(build->leadMs);
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(start - SteadyClock::now());
    const std::weak_ptr<Build> weak = build;
    auto play = [weak] {
        const std::shared_ptr<Build> armed = weak.lock();
        if (!armed || !armed->pipeline)
            return;
        if (armed->holdProbe)
            gst_pad_remove_probe(armed->heldPad.get(), std::exchange(armed->holdProbe, 0));
        if (gst_element_set_state(armed->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            recordFault(*armed, Fault {AudioError::stateChange, audioErrorText(AudioError::stateChange)});
    };
    if (delay.count() <= 0) {
        play();
        return;
    }
    runAfter(delay, [worker, play]() mutable { worker.post(play); });
}

// On the worker: one build, from the release of what came before to its report.
void runBuild(const std::shared_ptr<Shared>& shared, std::uint64_t generation, const BuildOrder& order)
{
    releaseBuild(std::exchange(shared->workerBuild, nullptr));
    {
        std::lock_guard lock(shared->mutex);
        if (shared->generation != generation)
            return; // replaced or torn down before it began
    }
    auto build = std::make_shared<Build>();
    build->shared = shared;
    build->generation = generation;
    shared->workerBuild = build;

    AudioResult result = assembleAndPreroll(*build, order);
    bool report = false;
    {
        std::lock_guard lock(shared->mutex);
        // A fault recorded after the wait still fails the build: it can never be lost
        // between the build and its report.
        if (result.ok() && build->fault)
            result = audioFailure(build->fault->error, build->fault->text);
        report = claimBuildReport(*shared, generation);
        if (report && result.ok())
            shared->current = build;
    }
    if (!report || !result.ok())
        releaseBuild(std::exchange(shared->workerBuild, nullptr));
    else if (order.firstSampleDue && build->leadMs > 0)
        startAhead(build, *order.firstSampleDue, *order.worker);
    if (report)
        postReport(shared, generation, std::move(result));
}

} // namespace

GstAudioGraph::GstAudioGraph(EventPoster& poster)
    : m_shared(std::make_shared<Shared>())
{
    initializeGstreamer();
    m_shared->poster = &poster;
}

GstAudioGraph::~GstAudioGraph()
{
    teardown();
}

double GstAudioGraph::linearFactor(int volume)
{
    if (volume <= kSilentVolume)
        return 0.0;
    return std::pow(10.0, double(std::min(volume, kFullVolume)) / 2000.0);
}

double GstAudioGraph::linearFactor(int volume, int gainTenthsDb)
{
    // Without a gain, exactly the factor of the volume alone.
    if (gainTenthsDb == 0)
        return linearFactor(volume);
    return linearFactor(volume) * std::pow(10.0, double(gainTenthsDb) / 200.0);
}

void GstAudioGraph::buildChime(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    startBuild(Chain::chime, path, sink, graph);
}

void GstAudioGraph::setFirstSampleDueIn(int dueInMs)
{
    m_firstSampleDue = SteadyClock::now() + std::chrono::milliseconds(dueInMs);
}

void GstAudioGraph::build(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    startBuild(Chain::fixed, path, sink, graph);
}

void GstAudioGraph::buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    startBuild(Chain::tolerant, path, sink, graph);
}

void GstAudioGraph::startBuild(Chain chain, const std::u16string& path, GraphEventSink* sink, GraphId graph)
{
    m_path = path;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->sink = sink;
        m_shared->id = graph;
        m_shared->reported = false;
        m_shared->current.reset();
    }
    m_shared->changed.notify_all();
    m_running = false;
    m_outputMuted = false;
    m_seekedToEnd = false;
    m_lastPositionNs = 0;
    m_lastDurationNs = -1;
    m_prerolledVolume = m_volume;
    m_prerolledDuck = m_duck;

    BuildOrder order;
    order.tolerant = chain != Chain::fixed;
    order.chime = chain == Chain::chime;
    order.sound = m_sound;
    order.location = toUtf8(path);
    order.volume = level();
    order.deviceAtRun = m_opensDeviceAtRun;
    if (m_zones && !m_zones->empty()) {
        for (const Zone* zone : zonesToPlay(*m_zones, m_sound.zones))
            order.zones.push_back(*zone);
    }
    order.firstSampleDue = m_firstSampleDue;
    order.worker = m_worker;
    order.deadline = SteadyClock::now() + m_prerollBound;
    order.hook = m_assembledHook;
    watchPreroll(m_shared, generation, m_prerollBound);
    m_worker.post([shared = m_shared, generation, order = std::move(order)] { runBuild(shared, generation, order); });
}

std::shared_ptr<GstAudioGraph::Build> GstAudioGraph::builtPipeline() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->current;
}

void GstAudioGraph::teardown()
{
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->sink = nullptr;
        m_shared->current.reset();
    }
    // A worker waiting for a preroll stops waiting; what it made goes with the release.
    m_shared->changed.notify_all();
    m_running = false;
    m_seekedToEnd = false;
    m_worker.post([shared = m_shared] { releaseBuild(std::exchange(shared->workerBuild, nullptr)); });
}

AudioResult GstAudioGraph::run()
{
    const std::shared_ptr<Build> build = builtPipeline();
    if (!build)
        return audioFailure(AudioError::notBuilt);
    g_object_set(build->volume, "volume", level(), nullptr);
    build->wantsPlaying = true;
    if (!build->outputWatched) {
        build->outputWatched = true;
        watchAgain(build, OutputWatch {});
    }
    // The buffer that prerolled went through the volume element before the owner set the
    // volume: play it again at the volume set, or a muted graph would begin with a click.
    if (!m_running && prerolledAtAnotherLevel() && !build->armed)
        flushTo(build, queryPositionNs(build.get()));
    m_running = true;
    // A prerolled pipeline goes to PLAYING without waiting for anything; a refusal comes
    // back as a streaming error.
    m_worker.post([build] {
        if (build->pipeline
            && gst_element_set_state(build->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            recordFault(*build, Fault {AudioError::stateChange, audioErrorText(AudioError::stateChange)});
        // Only now does the output learn the format and open its stream.
        if (build->holdProbe)
            gst_pad_remove_probe(build->heldPad.get(), std::exchange(build->holdProbe, 0));
    });
    return AudioResult::success();
}

void GstAudioGraph::stop()
{
    const std::shared_ptr<Build> build = builtPipeline();
    if (!build)
        return;
    // A file that has played to its end has nothing left to fade.
    if (m_running && build->fade && m_sound.fadeOutMs > 0 && !isFinished()) {
        fadeOutAndRelease(build);
        return;
    }
    build->wantsPlaying = false;
    m_worker.post([build] {
        if (build->pipeline)
            gst_element_set_state(build->pipeline.get(), GST_STATE_PAUSED);
    });
    m_running = false;
    m_prerolledVolume = m_volume; // what is queued in the sink now
    m_prerolledDuck = m_duck;
}

void GstAudioGraph::setVolume(int volume)
{
    m_volume = std::clamp(volume, kSilentVolume, kFullVolume);
    const std::shared_ptr<Build> build = builtPipeline();
    if (!build)
        return; // the build takes it
    // Setting a property never waits for the device.
    g_object_set(build->volume, "volume", level(), nullptr);
    if (build->fade)
        layLevelPoints(build->fade.get(), level(), m_sound.fadeInMs);
    // What waits in the sink went through at the old volume: preroll it again now, so that
    // run() has nothing to wait for.
    if (!m_running && prerolledAtAnotherLevel() && !build->armed)
        flushTo(build, queryPositionNs(build.get()));
}

void GstAudioGraph::setDuck(int drop, int rampMs)
{
    drop = std::clamp(drop, kSilentVolume, 0);
    if (drop == m_duck)
        return;
    const double before = level();
    m_duck = drop;
    const std::shared_ptr<Build> build = builtPipeline();
    if (!build)
        return; // the build takes it
    // What waits in the output went through the volume element already: silence reaches the
    // ear only after it, unless the output's own stream is muted at the sound server.
    muteOutput(build, m_duck <= kSilentVolume);
    if (!m_running || rampMs <= 0) {
        g_object_set(build->volume, "volume", level(), nullptr);
        if (build->fade)
            layLevelPoints(build->fade.get(), level(), m_sound.fadeInMs);
        if (!m_running && prerolledAtAnotherLevel() && !build->armed)
            flushTo(build, queryPositionNs(build.get()));
        return;
    }
    if (!build->fade) {
        // A graph without fades gets its control source with its first duck.
        GstControlSource* source = gst_interpolation_control_source_new();
        if (g_object_is_floating(source))
            gst_object_ref_sink(source);
        g_object_set(source, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
        gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(source), 0, before);
        gst_object_add_control_binding(GST_OBJECT(build->volume),
                                       gst_direct_control_binding_new_absolute(GST_OBJECT(build->volume), "volume", source));
        build->fade.reset(source);
    }
    // The ramp starts behind what the volume element let through, so that nothing jumps.
    const std::int64_t from = std::max(queryPositionNs(build.get()), build->levelledEndNs.load());
    const std::int64_t to = from + std::int64_t(rampMs) * GST_MSECOND;
    GstControlSource* source = build->fade.get();
    gdouble startLevel = before;
    gst_control_source_get_value(source, GstClockTime(from), &startLevel);
    auto* points = GST_TIMED_VALUE_CONTROL_SOURCE(source);
    gst_timed_value_control_source_unset_all(points);
    gst_timed_value_control_source_set(points, GstClockTime(from), startLevel);
    gst_timed_value_control_source_set(points, GstClockTime(to), level());
}

void GstAudioGraph::muteOutput(const std::shared_ptr<Build>& build, bool mute)
{
    if (mute == m_outputMuted)
        return;
    m_outputMuted = mute;
    // On the worker: the sink may wait for the sound server to take the order.
    m_worker.post([build, mute] {
        GstElement* sink = build->outputSink;
        if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "mute"))
            g_object_set(sink, "mute", gboolean(mute), nullptr);
    });
}

double GstAudioGraph::level() const
{
    const double factor = linearFactor(m_volume, m_sound.gainTenthsDb);
    return m_duck == 0 ? factor : factor * linearFactor(m_duck);
}

void GstAudioGraph::fadeOutAndRelease(const std::shared_ptr<Build>& build)
{
    // The volume element runs ahead of what is heard by what waits in the output. The fall
    // begins behind what it let through already, and reaches silence where the heard position
    // stands a fade-out from now: the stop never takes longer than the fade-out.
    const std::int64_t heard = queryPositionNs(build.get());
    const std::int64_t from = std::max(heard, build->levelledEndNs.load());
    const std::int64_t to = std::max(heard + std::int64_t(m_sound.fadeOutMs) * GST_MSECOND, from + 10 * GST_MSECOND);
    GstControlSource* fade = build->fade.get();
    gdouble startLevel = level();
    gst_control_source_get_value(fade, GstClockTime(from), &startLevel);
    auto* points = GST_TIMED_VALUE_CONTROL_SOURCE(fade);
    gst_timed_value_control_source_unset_all(points);
    gst_timed_value_control_source_set(points, GstClockTime(from), startLevel);
    gst_timed_value_control_source_set(points, GstClockTime(to), 0.0);

    // From here the graph is no longer built: its owner may tear it down or build anew,
    // while the pipeline fades on its own and is released on this graph's worker.
    build->wantsPlaying = false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->current == build)
            m_shared->current.reset();
    }
    m_running = false;
    m_seekedToEnd = false;
    const std::chrono::milliseconds delay {m_sound.fadeOutMs};
    gstaudio::SerialWorker worker = m_worker; // shares the graph's queue, and outlives the graph
    m_worker.post([shared = m_shared, build, delay, worker] {
        if (shared->workerBuild == build)
            shared->workerBuild.reset();
        runAfter(delay, [build, worker]() mutable { worker.post([build] { releaseBuild(build); }); });
    });
}

std::int64_t GstAudioGraph::queryPositionNs(const Build* build)
{
    gint64 position = 0;
    GstElement* heard = build ? (build->heardSink ? build->heardSink : build->pipeline.get()) : nullptr;
    if (build && build->seeksUnderWay == 0 && gst_element_query_position(heard, GST_FORMAT_TIME, &position)
        && position >= 0)
        m_lastPositionNs = position;
    return m_lastPositionNs;
}

std::int64_t GstAudioGraph::queryDurationNs(const Build* build)
{
    gint64 duration = 0;
    if (!build)
        return m_lastDurationNs;
    if (gst_element_query_duration(build->pipeline.get(), GST_FORMAT_TIME, &duration) && duration >= 0) {
        m_lastDurationNs = duration;
    } else if (build->parser) {
        // Without a header frame the parser estimates the length only seconds into playing;
        // from the start, its bit rate so far and the file's size give the same estimate.
        gint64 bytes = 0;
        const PadPtr input(gst_element_get_static_pad(build->parser, "sink"));
        const PadPtr parsed(gst_element_get_static_pad(build->parser, "src"));
        if (input && parsed && gst_pad_peer_query_duration(input.get(), GST_FORMAT_BYTES, &bytes)
            && gst_pad_query_convert(parsed.get(), GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &duration)
            && duration >= 0)
            m_lastDurationNs = duration;
    }
    return m_lastDurationNs;
}

int GstAudioGraph::positionMs()
{
    // The last frame may end a little beyond the length the parser gives; the position is
    // shown against the length, so it never passes it.
    const std::shared_ptr<Build> build = builtPipeline();
    const std::int64_t position = queryPositionNs(build.get());
    const std::int64_t length = queryDurationNs(build.get());
    return int(nsToMs(length > 0 ? std::min(position, length) : position));
}

int GstAudioGraph::lengthMs()
{
    const std::shared_ptr<Build> build = builtPipeline();
    return int(nsToMs(std::max<std::int64_t>(queryDurationNs(build.get()), 0)));
}

bool GstAudioGraph::isFinished()
{
    const std::shared_ptr<Build> build = builtPipeline();
    if (!build)
        return false;
    if (m_seekedToEnd)
        return true;
    std::int64_t end = -1;
    {
        std::lock_guard lock(m_shared->mutex);
        if (build->endOfStream)
            return true;
        if (build->outputHasEverything)
            end = build->deliveredEndNs;
    }
    // The position has reached the end of the stream: of the last buffer, once the output
    // has the whole stream. For a file whose length is known that is its length; a file cut
    // short or without a header frame ends there too, and no estimate cuts a file early.
    return end >= 0 && queryPositionNs(build.get()) >= end;
}

void GstAudioGraph::seekMs(int ms)
{
    const std::shared_ptr<Build> build = builtPipeline();
    if (!build)
        return;
    const int length = lengthMs();
    const int target = std::clamp(ms, 0, length);
    // At the length the current position has reached the stop position: finished at once,
    // as the owner polls, while the pipeline is still on its way to the end.
    flushTo(build, std::int64_t(target) * GST_MSECOND);
    m_seekedToEnd = length > 0 && target >= length;
}

void GstAudioGraph::flushTo(const std::shared_ptr<Build>& build, std::int64_t target)
{
    m_seekedToEnd = false;
    GstEvent* seek = gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                        GST_SEEK_TYPE_SET, target, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    {
        std::lock_guard lock(m_shared->mutex);
        build->seekSeqnum = gst_event_get_seqnum(seek);
        build->endOfStream = false;
    }
    m_lastPositionNs = target;
    // A flush pauses the device's stream, which waits for the sound server.
    ++build->seekCount;
    ++build->seeksUnderWay;
    m_worker.post([build, seek] {
        if (build->pipeline)
            gst_element_send_event(build->pipeline.get(), seek);
        else
            gst_event_unref(seek);
        --build->seeksUnderWay;
    });
    m_prerolledVolume = m_volume;
    m_prerolledDuck = m_duck;
}

std::u16string GstAudioGraph::filePath() const
{
    return m_path;
}

} // namespace sonavell
