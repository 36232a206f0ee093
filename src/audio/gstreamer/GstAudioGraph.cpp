#include "gstreamer/GstAudioGraph.h"

#include "text/Text.h"
#include "gstreamer/GstAudioOutput.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include <sys/stat.h>

// The two chains.
//
// Fixed:    filesrc ! id3demux ! mpegaudioparse ! mpg123audiodec ! audioconvert ! audioresample
//           ! volume ! output
// Tolerant: filesrc ! decodebin(MPEG audio only) ! audioconvert ! audioresample ! volume ! output
//
// The fixed chain must strip the ID3v2 tag before the parser: without id3demux the parser
// posts end-of-stream 25 ms into a tagged file, without any error. id3demux strips exactly
// one tag, though, and a file that carries a second ID3v2 tag right behind the first (as
// tools that prepend a tag instead of replacing the old one leave them) plays for 17 ms and
// "ends" as well. The fixed build therefore looks at the first bytes behind the tag and refuses a
// file that starts with another tag, so that buildEither moves on to the tolerant chain.
//
// The tolerant chain lets decodebin find the stream by type instead of assuming where it
// starts: its type finder sees through any number of stacked ID3v2 tags and APEv2 tags at
// the front and plugs a tag demuxer for each. It is restricted to MPEG audio: the only
// elements it may plug are the two tag demuxers, the MPEG audio parser and the MP3 decoder,
// so a file of another format named .mp3 still fails with notDecodable rather than playing
// through some other decoder.

namespace sonavell {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kPrerollBound = std::chrono::seconds(5);
// A state change that fails posts its error first; this bounds the wait for a late one.
constexpr auto kFailureTextGrace = std::chrono::milliseconds(200);

// The elements the tolerant chain may plug; decodebin's own type finder is always there.
constexpr const char* kTolerantElements[] = {"id3demux", "apedemux", "mpegaudioparse", "mpg123audiodec"};
// Values of decodebin's GstAutoplugSelectResult, which no public header declares.
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

struct Fault {
    AudioError error = AudioError::streamError; // what a build that meets it fails with
    std::u16string text;                        // GStreamer's message, empty when it gave none
};

std::int64_t nsToMs(std::int64_t ns)
{
    return ns / GST_MSECOND;
}

} // namespace

struct GstAudioGraph::State {
    std::mutex mutex;
    std::condition_variable changed;

    // Fixed before the bus handler is installed; read without the lock.
    EventPoster* poster = nullptr;
    GstElement* pipeline = nullptr; // not owned
    GstElement* output = nullptr;   // not owned: errors from it mean the device failed
    GstElement* convert = nullptr;  // not owned: where the tolerant chain's decoded pad goes

    // Under the lock.
    GraphEventSink* sink = nullptr;
    int message = 0;
    std::uint64_t instance = 0;
    bool notifying = false; // only a built graph announces errors, until its teardown
    bool prerolled = false;
    bool endOfStream = false; // the pipeline's end-of-stream message
    guint32 seekSeqnum = GST_SEQNUM_INVALID;
    // What reached the output: the end, in stream time, of the last buffer, and whether the
    // end of the stream followed it. Reset by every flush.
    GstSegment segment;
    std::int64_t deliveredEndNs = -1;
    bool outputHasEverything = false;
    std::optional<Fault> fault; // the first error only; later ones follow from it
    bool faultTaken = false;
};

namespace {

using State = GstAudioGraph::State;

// Runs on the user-interface thread. A graph torn down since the post clears `notifying`,
// so a late task finds nothing to do and never touches the graph object itself.
void deliverNotification(const std::shared_ptr<State>& state)
{
    GraphEventSink* sink = nullptr;
    int message = 0;
    std::uint64_t instance = 0;
    {
        std::lock_guard lock(state->mutex);
        if (!state->notifying || !state->sink)
            return;
        sink = state->sink;
        message = state->message;
        instance = state->instance;
    }
    sink->onGraphNotify(message, instance);
}

void announceFault(const std::shared_ptr<State>& state)
{
    state->poster->post([state] { deliverNotification(state); });
}

// Records the first fault; true when it must be announced.
bool recordFault(State& state, Fault fault)
{
    bool announce = false;
    {
        std::lock_guard lock(state.mutex);
        if (!state.fault) {
            state.fault = std::move(fault);
            announce = state.notifying;
        }
    }
    state.changed.notify_all();
    return announce;
}

bool isFromOutput(const State& state, GstObject* source)
{
    if (!state.output || !source)
        return false;
    GstObject* output = GST_OBJECT(state.output);
    return source == output || gst_object_has_as_ancestor(source, output);
}

AudioError classify(const State& state, GstMessage* message, const GError* error)
{
    if (isFromOutput(state, GST_MESSAGE_SRC(message)))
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
    const std::shared_ptr<State>& state = *static_cast<std::shared_ptr<State>*>(data);
    const bool fromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(state->pipeline);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        Fault fault{classify(*state, message, error), fromUtf8(error->message ? error->message : "")};
        g_error_free(error);
        if (recordFault(*state, std::move(fault)))
            announceFault(state);
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (fromPipeline) {
            {
                std::lock_guard lock(state->mutex);
                state->prerolled = true;
            }
            state->changed.notify_all();
        }
        break;
    case GST_MESSAGE_EOS:
        if (fromPipeline) {
            std::lock_guard lock(state->mutex);
            // After a seek only the end of the stream that the seek started counts; an
            // end-of-stream of the flushed stream that was already on its way does not.
            if (state->seekSeqnum == GST_SEQNUM_INVALID || gst_message_get_seqnum(message) == state->seekSeqnum)
                state->endOfStream = true;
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

void deleteStateHolder(gpointer data)
{
    delete static_cast<std::shared_ptr<State>*>(data);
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
        recordFault(*static_cast<State*>(data), Fault{AudioError::notDecodable, u"ID3v2 tag follows ID3v2 tag"});
    return GST_PAD_PROBE_REMOVE;
}

// Watches what reaches the output, so that the end of the file is seen when the position
// reaches the end of the last buffer, not only when the sink has drained its device.
GstPadProbeReturn onOutputData(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* state = static_cast<State*>(data);
    if (GstBuffer* buffer = (info->type & GST_PAD_PROBE_TYPE_BUFFER) ? GST_PAD_PROBE_INFO_BUFFER(info) : nullptr) {
        if (!GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        GstClockTime end = GST_BUFFER_PTS(buffer);
        if (GST_BUFFER_DURATION_IS_VALID(buffer))
            end += GST_BUFFER_DURATION(buffer);
        std::lock_guard lock(state->mutex);
        const guint64 streamEnd = gst_segment_to_stream_time(&state->segment, GST_FORMAT_TIME, end);
        if (streamEnd != GST_CLOCK_TIME_NONE)
            state->deliveredEndNs = std::max<std::int64_t>(state->deliveredEndNs, std::int64_t(streamEnd));
        return GST_PAD_PROBE_OK;
    }
    const bool isEvent = info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH);
    GstEvent* event = isEvent ? GST_PAD_PROBE_INFO_EVENT(info) : nullptr;
    if (!event)
        return GST_PAD_PROBE_OK;
    std::lock_guard lock(state->mutex);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT:
        gst_event_copy_segment(event, &state->segment);
        break;
    case GST_EVENT_FLUSH_STOP:
        state->deliveredEndNs = -1;
        state->outputHasEverything = false;
        break;
    case GST_EVENT_EOS:
        // As with the message: after a seek only the end of the stream it started counts.
        if (state->seekSeqnum == GST_SEQNUM_INVALID || GST_EVENT_SEQNUM(event) == state->seekSeqnum)
            state->outputHasEverything = true;
        break;
    default:
        break;
    }
    return GST_PAD_PROBE_OK;
}

// The first element inside `bin`, at any depth, that the test accepts; owned by the bin.
template <typename Test>
GstElement* findInside(GstElement* bin, Test test)
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GstElement* found = nullptr;
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (test(element)) {
                found = element;
                done = true;
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

GstElement* findByFactory(GstElement* bin, const char* factoryName)
{
    return findInside(bin, [&](GstElement* element) {
        GstElementFactory* factory = gst_element_get_factory(element);
        return factory && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), factoryName) == 0;
    });
}

// The sink that really takes the samples: the output itself, or the sink element inside a
// configured output such as "wavenc ! filesink", which finishes its file only when the end
// of the stream reaches that sink.
GstElement* innermostSink(GstElement* output)
{
    if (!GST_IS_BIN(output))
        return output;
    GstElement* sink = findInside(output, [](GstElement* element) {
        return !GST_IS_BIN(element) && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK);
    });
    return sink ? sink : output;
}

int onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    const char* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    for (const char* allowed : kTolerantElements) {
        if (std::strcmp(name, allowed) == 0)
            return kAutoplugTry;
    }
    return kAutoplugSkip;
}

// decodebin exposes only raw audio (its caps are set so), and only the MP3 decoder can make
// raw audio among the elements it may plug.
void onDecodedPad(GstElement*, GstPad* pad, gpointer data)
{
    auto* state = static_cast<State*>(data);
    GstPad* input = gst_element_get_static_pad(state->convert, "sink");
    if (!input)
        return;
    if (!gst_pad_is_linked(input) && GST_PAD_LINK_FAILED(gst_pad_link(pad, input)))
        recordFault(*state, Fault{AudioError::notDecodable, {}});
    gst_object_unref(input);
}

// A stream decodebin may not decode (another format than MPEG audio) ends the build at once
// instead of letting the preroll run into its bound.
void onUnknownType(GstElement*, GstPad*, GstCaps* caps, gpointer data)
{
    gchar* text = gst_caps_to_string(caps);
    recordFault(*static_cast<State*>(data), Fault{AudioError::notDecodable, fromUtf8(text ? text : "")});
    g_free(text);
}

} // namespace

GstAudioGraph::GstAudioGraph(EventPoster& poster)
    : m_poster(poster)
{
    gstaudio::initializeGstreamer();
}

GstAudioGraph::~GstAudioGraph()
{
    release();
}

double GstAudioGraph::linearFactor(int volume)
{
    if (volume <= kSilentVolume)
        return 0.0;
    return std::pow(10.0, double(std::min(volume, kFullVolume)) / 2000.0);
}

AudioResult GstAudioGraph::build(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance)
{
    return buildChain(Chain::fixed, path, sink, message, instance);
}

AudioResult GstAudioGraph::buildAlternate(const std::u16string& path, GraphEventSink* sink, int message,
                                          std::uint64_t instance)
{
    return buildChain(Chain::tolerant, path, sink, message, instance);
}

AudioResult GstAudioGraph::buildChain(Chain chain, const std::u16string& path, GraphEventSink* sink, int message,
                                      std::uint64_t instance)
{
    m_path = path;
    release();

    // The file source opens whatever it is given, and opening a FIFO or a device would block
    // this (the user-interface) thread. A missing file or a folder is left to the source,
    // which reports it.
    struct stat info {};
    if (::stat(toUtf8(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return audioFailure(AudioError::notDecodable, u"not a regular file");

    gstaudio::OutputSink output = gstaudio::openOutputSink();
    if (!output.element)
        return output.result;

    auto state = std::make_shared<State>();
    state->poster = &m_poster;
    state->sink = sink;
    state->message = message;
    state->instance = instance;
    m_state = state;

    m_pipeline = gst_pipeline_new("graph");
    gst_object_ref_sink(m_pipeline);
    state->pipeline = m_pipeline;

    // Every element goes into the pipeline as soon as it exists, so that release() frees
    // whatever a failed build made.
    const char* missing = nullptr;
    auto make = [&](const char* factory, const char* name) -> GstElement* {
        GstElement* element = gst_element_factory_make(factory, name);
        if (!element) {
            if (!missing)
                missing = factory;
            return nullptr;
        }
        gst_bin_add(GST_BIN(m_pipeline), element);
        return element;
    };
    GstElement* source = make("filesrc", "source");
    GstElement* tags = chain == Chain::fixed ? make("id3demux", "tags") : nullptr;
    GstElement* parser = make(chain == Chain::fixed ? "mpegaudioparse" : "decodebin", "mp3Parser");
    GstElement* decoder = chain == Chain::fixed ? make("mpg123audiodec", "decoder") : nullptr;
    GstElement* convert = make("audioconvert", "convert");
    GstElement* resample = make("audioresample", "resample");
    m_volumeElement = make("volume", "volume");
    gst_bin_add(GST_BIN(m_pipeline), output.element);
    gst_object_unref(output.element);
    state->output = output.element;
    state->convert = convert;
    if (missing) {
        release();
        return audioFailure(AudioError::notFound, fromUtf8(missing));
    }

    const std::string location = toUtf8(path);
    g_object_set(source, "location", location.c_str(), nullptr);
    g_object_set(m_volumeElement, "volume", linearFactor(m_volume), nullptr);

    bool linked = false;
    if (chain == Chain::fixed) {
        linked = gst_element_link_many(source, tags, parser, decoder, convert, resample, m_volumeElement,
                                       output.element, nullptr);
        if (linked) {
            GstPad* stripped = gst_element_get_static_pad(tags, "src");
            gst_pad_add_probe(stripped, GST_PAD_PROBE_TYPE_BUFFER, onFirstBytesBehindTag, state.get(), nullptr);
            gst_object_unref(stripped);
        }
    } else {
        GstCaps* raw = gst_caps_new_empty_simple("audio/x-raw");
        g_object_set(parser, "caps", raw, nullptr);
        gst_caps_unref(raw);
        g_signal_connect(parser, "autoplug-select", G_CALLBACK(onAutoplugSelect), nullptr);
        g_signal_connect(parser, "pad-added", G_CALLBACK(onDecodedPad), state.get());
        g_signal_connect(parser, "unknown-type", G_CALLBACK(onUnknownType), state.get());
        linked = gst_element_link(source, parser)
            && gst_element_link_many(convert, resample, m_volumeElement, output.element, nullptr);
    }
    if (!linked) {
        release();
        return audioFailure(AudioError::notFound);
    }

    gst_segment_init(&state->segment, GST_FORMAT_TIME);
    if (GstPad* input = gst_element_get_static_pad(innermostSink(output.element), "sink")) {
        // Flush events are not part of EVENT_DOWNSTREAM; without them a seek would keep the
        // end of the stream that it flushed.
        gst_pad_add_probe(input,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                                          | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          onOutputData, state.get(), nullptr);
        gst_object_unref(input);
    }

    m_bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(m_bus, onBusMessage, new std::shared_ptr<State>(state), deleteStateHolder);
    if (m_assembledHook)
        m_assembledHook(m_pipeline);

    // Errors about the file come only now: a missing file ("Resource not found") or one
    // without MP3 frames ("No valid frames decoded") shows itself while prerolling.
    const GstStateChangeReturn change = gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    AudioResult result = AudioResult::success();
    {
        std::unique_lock lock(state->mutex);
        if (change == GST_STATE_CHANGE_FAILURE) {
            state->changed.wait_for(lock, kFailureTextGrace, [&] { return state->fault.has_value(); });
        } else if (change == GST_STATE_CHANGE_ASYNC) {
            state->changed.wait_until(lock, SteadyClock::now() + kPrerollBound,
                                      [&] { return state->prerolled || state->fault.has_value(); });
        }
        if (state->fault)
            result = audioFailure(state->fault->error, state->fault->text);
        else if (change == GST_STATE_CHANGE_FAILURE)
            result = audioFailure(AudioError::stateChange);
        else if (change == GST_STATE_CHANGE_ASYNC && !state->prerolled)
            result = audioFailure(AudioError::timeout);
        else
            state->notifying = true;
    }
    if (!result.ok()) {
        release();
        return result;
    }
    m_built = true;
    m_prerolledVolume = m_volume;
    m_parser = findByFactory(m_pipeline, "mpegaudioparse");
    return result;
}

void GstAudioGraph::release()
{
    if (m_state) {
        std::lock_guard lock(m_state->mutex);
        m_state->notifying = false;
    }
    // NULL stops every streaming thread before the bus handler goes, so the handler's state
    // is never used after it is dropped.
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_bus) {
        gst_bus_set_sync_handler(m_bus, nullptr, nullptr, nullptr);
        gst_object_unref(m_bus);
        m_bus = nullptr;
    }
    if (m_pipeline) {
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    m_volumeElement = nullptr;
    m_parser = nullptr;
    m_state.reset();
    m_built = false;
    m_running = false;
    m_seekedToEnd = false;
    m_lastPositionNs = 0;
    m_lastDurationNs = -1;
}

AudioResult GstAudioGraph::run()
{
    if (!m_built)
        return audioFailure(AudioError::notBuilt);
    // The buffer that prerolled went through the volume element before the owner set the
    // volume: play it again at the volume set, or a muted graph would begin with a click.
    if (!m_running && m_volume != m_prerolledVolume)
        flushTo(queryPositionNs());
    m_running = true;
    // A prerolled pipeline goes to PLAYING without waiting for anything.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        std::lock_guard lock(m_state->mutex);
        return audioFailure(AudioError::stateChange, m_state->fault ? m_state->fault->text : std::u16string());
    }
    return AudioResult::success();
}

void GstAudioGraph::stop()
{
    if (!m_built)
        return;
    gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    m_running = false;
    m_prerolledVolume = m_volume; // what is queued in the sink now
}

void GstAudioGraph::teardown()
{
    if (m_built)
        release();
}

void GstAudioGraph::setVolume(int volume)
{
    m_volume = std::clamp(volume, kSilentVolume, kFullVolume);
    if (m_volumeElement)
        g_object_set(m_volumeElement, "volume", linearFactor(m_volume), nullptr);
}

std::int64_t GstAudioGraph::queryPositionNs()
{
    gint64 position = 0;
    if (m_built && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) && position >= 0)
        m_lastPositionNs = position;
    return m_lastPositionNs;
}

std::int64_t GstAudioGraph::queryDurationNs()
{
    gint64 duration = 0;
    if (!m_built)
        return m_lastDurationNs;
    if (gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) && duration >= 0) {
        m_lastDurationNs = duration;
    } else if (m_parser) {
        // Without a header frame the parser estimates the length only seconds into playing;
        // from the start, its bit rate so far and the file's size give the same estimate.
        gint64 bytes = 0;
        GstPad* input = gst_element_get_static_pad(m_parser, "sink");
        GstPad* parsed = gst_element_get_static_pad(m_parser, "src");
        if (input && parsed && gst_pad_peer_query_duration(input, GST_FORMAT_BYTES, &bytes)
            && gst_pad_query_convert(parsed, GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &duration) && duration >= 0)
            m_lastDurationNs = duration;
        if (input)
            gst_object_unref(input);
        if (parsed)
            gst_object_unref(parsed);
    }
    return m_lastDurationNs;
}

int GstAudioGraph::positionMs()
{
    // The last frame may end a little beyond the length the parser gives; the position is
    // shown against the length, so it never passes it.
    const std::int64_t position = queryPositionNs();
    const std::int64_t length = queryDurationNs();
    return int(nsToMs(length > 0 ? std::min(position, length) : position));
}

int GstAudioGraph::lengthMs()
{
    return int(nsToMs(std::max<std::int64_t>(queryDurationNs(), 0)));
}

bool GstAudioGraph::isFinished()
{
    if (!m_built)
        return false;
    if (m_seekedToEnd)
        return true;
    std::int64_t end = -1;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->endOfStream)
            return true;
        if (m_state->outputHasEverything)
            end = m_state->deliveredEndNs;
    }
    // The position has reached the end of the stream: of the last buffer, once the output
    // has the whole stream. For a file whose length is known that is its length; a file cut
    // short or without a header frame ends there too, and no estimate cuts a file early.
    return end >= 0 && queryPositionNs() >= end;
}

void GstAudioGraph::seekMs(int ms)
{
    if (!m_built)
        return;
    const int length = lengthMs();
    const int target = std::clamp(ms, 0, length);
    // At the length the current position has reached the stop position: finished at once,
    // as the owner polls, while the pipeline is still on its way to the end.
    flushTo(std::int64_t(target) * GST_MSECOND);
    m_seekedToEnd = length > 0 && target >= length;
}

void GstAudioGraph::flushTo(std::int64_t target)
{
    m_seekedToEnd = false;
    GstEvent* seek = gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                        GST_SEEK_TYPE_SET, target, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    {
        std::lock_guard lock(m_state->mutex);
        m_state->seekSeqnum = gst_event_get_seqnum(seek);
        m_state->endOfStream = false;
    }
    m_lastPositionNs = target;
    gst_element_send_event(m_pipeline, seek);
    m_prerolledVolume = m_volume;
}

AbortEvent GstAudioGraph::takeAbortEvent()
{
    if (!m_state)
        return {};
    std::lock_guard lock(m_state->mutex);
    if (!m_state->fault || m_state->faultTaken)
        return {};
    m_state->faultTaken = true;
    return {true, audioFailure(AudioError::streamError, m_state->fault->text)};
}

std::u16string GstAudioGraph::filePath() const
{
    return m_path;
}

} // namespace sonavell
