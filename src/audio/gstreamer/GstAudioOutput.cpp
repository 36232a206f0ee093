#include "gstreamer/GstAudioOutput.h"

#include "text/Text.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#ifndef SONAVELL_DEFAULT_AUDIO_SINK
#define SONAVELL_DEFAULT_AUDIO_SINK ""
#endif

namespace sonavell::gstaudio {

void initializeGstreamer()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string audioSinkSetting()
{
    const char* value = std::getenv("SONAVELL_AUDIO_SINK");
    if (value && *value)
        return value;
    return SONAVELL_DEFAULT_AUDIO_SINK;
}

namespace {

// The device a configured output names: its sink's "device" when set, else the description.
std::u16string deviceNamed(GstElement* output, const std::string& description)
{
    GstElement* sink = output ? innermostSink(output) : nullptr;
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "device")) {
        gchar* device = nullptr;
        g_object_get(sink, "device", &device, nullptr);
        const CharsPtr owned(device);
        if (device && *device)
            return fromUtf8(device);
    }
    return fromUtf8(description);
}

OutputSink configuredSink(const std::string& description)
{
    GError* rawError = nullptr;
    ElementPtr bin = adoptElement(gst_parse_bin_from_description(description.c_str(), TRUE, &rawError));
    const ErrorPtr error(rawError);
    if (error || !bin)
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(error ? error->message : "?")),
                fromUtf8(description)};
    if (!PadPtr(gst_element_get_static_pad(bin.get(), "sink")))
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(description)), fromUtf8(description)};
    gst_object_set_name(GST_OBJECT(bin.get()), "renderer");
    std::u16string device = deviceNamed(bin.get(), description);
    return {std::move(bin), AudioResult::success(), std::move(device)};
}

// A sink that plays on a sound device (pulsesink, alsasink...), not into a file or nowhere.
bool isSoundDevice(GstElement* sink)
{
    const char* klass = gst_element_get_metadata(sink, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Sink") && std::strstr(klass, "Audio");
}

// How long the check waits for a device to take its stream.
constexpr GstClockTime kOpenBound = 5 * GST_SECOND;

// Prerolls one buffer of silence into the output: the device opens its stream, corked.
std::optional<std::u16string> whyItDoesNotOpen(ElementPtr output)
{
    struct Stopped {
        ElementPtr pipeline = adoptElement(gst_pipeline_new("outputCheck"));
        // Whatever way the check ends, the device goes back to NULL before it is freed.
        ~Stopped()
        {
            // READY first, so that no streaming thread still asks the sink once it lets go
            // of the sound server.
            gst_element_set_state(pipeline.get(), GST_STATE_READY);
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        }
    } stopped;
    const ElementPtr& pipeline = stopped.pipeline;
    GstElement* source = gst_element_factory_make("audiotestsrc", nullptr);
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    for (GstElement* element : {source, convert, resample}) {
        if (element)
            gst_bin_add(GST_BIN(pipeline.get()), element);
    }
    gst_bin_add(GST_BIN(pipeline.get()), output.get());
    if (!source || !convert || !resample)
        return u"audiotestsrc, audioconvert or audioresample missing";
    g_object_set(source, "wave", 4 /* silence */, "num-buffers", 1, nullptr);
    if (!gst_element_link_many(source, convert, resample, output.get(), nullptr))
        return u"the output takes no raw audio";
    const BusPtr bus(gst_element_get_bus(pipeline.get()));
    std::optional<std::u16string> why;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus.get(), kOpenBound, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        if (!message) {
            why = u"no answer within 5 s";
        } else {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError* raw = nullptr;
                gst_message_parse_error(message, &raw, nullptr);
                const ErrorPtr error(raw);
                why = fromUtf8(error && error->message ? error->message : "");
            }
            gst_message_unref(message);
        }
    } else {
        why = u"the output refused to start";
    }
    // A device that refused the stream says so only through the source's "not negotiated".
    if (why) {
        const PadPtr input(gst_element_get_static_pad(innermostSink(output.get()), "sink"));
        if (input && !gst_pad_has_current_caps(input.get()))
            why = u"the device did not take the stream (not negotiated)";
    }
    return why;
}

// A device sink counts as found only when it could be opened: READY connects a pulsesink
// to the sound server and opens ALSA's default device for an alsasink.
ElementPtr openedDevice(const char* factory)
{
    ElementPtr sink = makeElement(factory, "renderer");
    if (!sink)
        return nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "client-name"))
        g_object_set(sink.get(), "client-name", "Sonavell", nullptr);
    if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
        return sink;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return nullptr;
}

} // namespace

OutputSink openOutputSink()
{
    initializeGstreamer();
    const std::string setting = audioSinkSetting();
    if (!setting.empty())
        return configuredSink(setting);
    for (const char* factory : {"pulsesink", "alsasink"}) {
        if (ElementPtr sink = openedDevice(factory))
            return {std::move(sink), AudioResult::success(), {}};
    }
    return {nullptr, audioFailure(AudioError::noAudioHardware), {}};
}

GstElement* innermostSink(GstElement* output)
{
    if (!output || !GST_IS_BIN(output))
        return output;
    GstElement* found = findInside(output, [](GstElement* element) {
        return !GST_IS_BIN(element) && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK);
    });
    return found ? found : output;
}

OutputCheck checkOutput(const std::string& description)
{
    initializeGstreamer();
    const std::string setting = description.empty() ? audioSinkSetting() : description;
    OutputSink output = setting.empty() ? openOutputSink() : configuredSink(setting);
    OutputCheck check;
    check.device = output.device;
    if (!output.element) {
        check.opens = false;
        check.why = output.result.text;
        return check;
    }
    if (!isSoundDevice(innermostSink(output.element.get()))) {
        gst_element_set_state(output.element.get(), GST_STATE_NULL);
        return check;
    }
    if (std::optional<std::u16string> why = whyItDoesNotOpen(std::move(output.element))) {
        check.opens = false;
        check.why = std::move(*why);
    }
    return check;
}

} // namespace sonavell::gstaudio
