/*
 * Decodes a sound file to its end into a fake sink, without a sound, to learn whether it can be
 * played. decodeWith builds either a fixed MPEG chain or a decodebin held to a short list of
 * elements, waits on the bus for the end or an error, and turns that into an AudioResult. An MPEG
 * file gets the fixed chain first and the tolerant one when that fails; a spoken clip goes
 * straight to decodebin, with WAV allowed too. Each attempt has a pipeline of its own and blocks
 * the caller until it ends or the time bound passes.
 */
#include "gstreamer/GstPlaybackProbe.h"

#include "gstreamer/GstAudioOutput.h"
#include "text/Text.h"

#include <gst/gst.h>

#include <cstring>

namespace sonavell {
namespace {

// Decoding runs as fast as the machine can; an hour-long file takes a few seconds. A file
// that takes longer than this is as good as broken for a bell.
constexpr GstClockTime kDecodeBound = 120 * GST_SECOND;

// The same restriction as the tolerant playback chain: MPEG audio and its tags only.
constexpr const char* kTolerantElements[] = {"id3demux", "apedemux", "mpegaudioparse", "mpg123audiodec"};
// ... and a spoken clip's, as the chime's chain plays it.
constexpr const char* kClipElement = "wavparse";
// Values of decodebin's GstAutoplugSelectResult, which no public header declares.
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

// With `clip` set (as user data), a WAV file is taken too.
int onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer clip)
{
    // decodebin asks this for each factory it could plug in next. Skipping one makes it try the
    // next candidate; when all are skipped, the stream ends up in onUnknownType.
    const char* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    for (const char* allowed : kTolerantElements) {
        if (std::strcmp(name, allowed) == 0)
            return kAutoplugTry;
    }
    // `clip` is only a flag: decodeWith passes a non-null pointer for a spoken clip, and it is
    // never dereferenced.
    if (clip && std::strcmp(name, kClipElement) == 0)
        return kAutoplugTry;
    return kAutoplugSkip;
}

void onDecodedPad(GstElement*, GstPad* pad, gpointer data)
{
    // `data` is the audioconvert, whose input exists before decodebin has found out what the file
    // holds. Only the first decoded pad is linked, as the converter has a single input. The pad
    // lookup returns a reference, released below.
    GstPad* input = gst_element_get_static_pad(static_cast<GstElement*>(data), "sink");
    if (input && !gst_pad_is_linked(input))
        gst_pad_link(pad, input);
    if (input)
        gst_object_unref(input);
}

void onUnknownType(GstElement* decodebin, GstPad*, GstCaps*, gpointer)
{
    // Posts an error on the bus, so that decodeWith stops waiting and has a reason. Its domain is
    // STREAM, which makes the result notDecodable instead of fileNotFound.
    GST_ELEMENT_ERROR(decodebin, STREAM, CODEC_NOT_FOUND, ("not MPEG audio"), (nullptr));
}

// Stops and frees the pipeline on whichever return decodeWith takes. Going to NULL ends the
// streaming threads first, so no signal handler can still use the converter when it is freed.
struct PipelineHolder {
    GstElement* pipeline = gst_pipeline_new("preflight");
    ~PipelineHolder()
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

GstElement* add(GstElement* pipeline, const char* factory)
{
    // The pipeline owns what is added, so callers keep a plain pointer and only test it for null.
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element)
        gst_bin_add(GST_BIN(pipeline), element);
    return element;
}

// `fixed` names each element itself; the other two let decodebin choose, and `spokenClip` differs
// from `tolerant` only in also taking WAV.
enum class Chain { fixed, tolerant, spokenClip };

AudioResult decodeWith(Chain chain, const std::string& location)
{
    PipelineHolder holder;
    GstElement* pipeline = holder.pipeline;
    GstElement* source = add(pipeline, "filesrc");
    GstElement* convert = nullptr;
    bool linked = false;
    if (chain == Chain::fixed) {
        GstElement* tags = add(pipeline, "id3demux");
        GstElement* parser = add(pipeline, "mpegaudioparse");
        GstElement* decoder = add(pipeline, "mpg123audiodec");
        convert = add(pipeline, "audioconvert");
        GstElement* resample = add(pipeline, "audioresample");
        GstElement* sink = add(pipeline, "fakesink");
        if (!source || !tags || !parser || !decoder || !convert || !resample || !sink)
            return audioFailure(AudioError::notFound);
        // Without waiting for the clock the sink takes buffers as soon as they are decoded, so the
        // file runs through faster than it would play.
        g_object_set(sink, "sync", FALSE, nullptr);
        linked = gst_element_link_many(source, tags, parser, decoder, convert, resample, sink, nullptr);
    } else {
        GstElement* decodebin = add(pipeline, "decodebin");
        convert = add(pipeline, "audioconvert");
        GstElement* resample = add(pipeline, "audioresample");
        GstElement* sink = add(pipeline, "fakesink");
        if (!source || !decodebin || !convert || !resample || !sink)
            return audioFailure(AudioError::notFound);
        g_object_set(sink, "sync", FALSE, nullptr);
        // Tells decodebin to stop at raw audio and expose the pad there.
        GstCaps* raw = gst_caps_new_empty_simple("audio/x-raw");
        g_object_set(decodebin, "caps", raw, nullptr);
        gst_caps_unref(raw);
        g_signal_connect(decodebin, "autoplug-select", G_CALLBACK(onAutoplugSelect),
                         chain == Chain::spokenClip ? GINT_TO_POINTER(1) : nullptr);
        g_signal_connect(decodebin, "pad-added", G_CALLBACK(onDecodedPad), convert);
        g_signal_connect(decodebin, "unknown-type", G_CALLBACK(onUnknownType), nullptr);
        // Two separate halves: decodebin has no output pad yet, and onDecodedPad joins them once
        // the file is running.
        linked = gst_element_link(source, decodebin) && gst_element_link_many(convert, resample, sink, nullptr);
    }
    if (!linked)
        return audioFailure(AudioError::notFound);
    g_object_set(source, "location", location.c_str(), nullptr);

    // A start that fails posts its error on the bus, which says why.
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Reaching the end proves that the whole file was decoded; other messages are dropped while
    // waiting.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, kDecodeBound, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_object_unref(bus);
    if (!message)
        return audioFailure(AudioError::timeout);
    AudioResult result = AudioResult::success();
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        // Any error of the resource domain, not just a missing file, becomes fileNotFound. Errors
        // from parsing or decoding have other domains and become notDecodable.
        const bool missing = error && error->domain == GST_RESOURCE_ERROR;
        result = audioFailure(missing ? AudioError::fileNotFound : AudioError::notDecodable,
                              fromUtf8(error && error->message ? error->message : ""));
        if (error)
            g_error_free(error);
    }
    gst_message_unref(message);
    return result;
}

} // namespace

GstPlaybackProbe::GstPlaybackProbe()
{
    // gst_init must have run before decodeWith makes its first element.
    gstaudio::initializeGstreamer();
}

AudioResult GstPlaybackProbe::decodeSilently(const std::u16string& file)
{
    const std::string location = toUtf8(file);
    AudioResult result = decodeWith(Chain::fixed, location);
    // A file that could not be read would fail the same way again, so only other failures get the
    // second chain. A timeout counts among them, so a call can last twice the bound, 240 s.
    if (!result.ok() && result.error != AudioError::fileNotFound)
        result = decodeWith(Chain::tolerant, location);
    return result;
}

AudioResult GstPlaybackProbe::decodeSpokenClip(const std::u16string& file)
{
    // The fixed chain has no WAV parser, so it is not tried first here.
    return decodeWith(Chain::spokenClip, toUtf8(file));
}

OutputCheck GstPlaybackProbe::checkOutput(const std::u16string& output)
{
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return gstaudio::checkOutput(toUtf8(output));
}

} // namespace sonavell
