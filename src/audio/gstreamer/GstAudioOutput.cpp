#include "gstreamer/GstAudioOutput.h"

#include "text/Text.h"

#include <gst/gst.h>

#include <cstdlib>
#include <mutex>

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

OutputSink configuredSink(const std::string& description)
{
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (bin)
        gst_object_ref_sink(bin);
    if (error || !bin) {
        std::u16string detail = fromUtf8(error ? error->message : "?");
        if (error)
            g_error_free(error);
        if (bin)
            gst_object_unref(bin);
        return {nullptr, audioFailure(AudioError::noAudioHardware, detail)};
    }
    GstPad* input = gst_element_get_static_pad(bin, "sink");
    if (!input) {
        gst_object_unref(bin);
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(description))};
    }
    gst_object_unref(input);
    gst_object_set_name(GST_OBJECT(bin), "renderer");
    return {bin, AudioResult::success()};
}

// A device sink counts as found only when it could be opened: READY connects a pulsesink
// to the sound server and opens ALSA's default device for an alsasink.
GstElement* openedDevice(const char* factory)
{
    GstElement* sink = gst_element_factory_make(factory, "renderer");
    if (!sink)
        return nullptr;
    gst_object_ref_sink(sink);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "client-name"))
        g_object_set(sink, "client-name", "Sonavell", nullptr);
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
        return sink;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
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
        if (GstElement* sink = openedDevice(factory))
            return {sink, AudioResult::success()};
    }
    return {nullptr, audioFailure(AudioError::noAudioHardware)};
}

} // namespace sonavell::gstaudio
