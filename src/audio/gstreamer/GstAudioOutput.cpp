/*
 * Picks the sink that a graph plays through and returns it with a result. A non-empty setting goes
 * to configuredSink alone, with no fallback to a device if that fails; otherwise openedDevice
 * tries each factory in turn. A device sink comes back already in READY, while a configured bin
 * has not been started, so its device is still untested.
 */
#include "gstreamer/GstAudioOutput.h"

#include "text/Text.h"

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
    GError* rawError = nullptr;
    // TRUE gives the bin ghost pads for whatever the description leaves unlinked; the "sink" pad
    // looked up below comes from there.
    ElementPtr bin = adoptElement(gst_parse_bin_from_description(description.c_str(), TRUE, &rawError));
    const ErrorPtr error(rawError);
    // The parser can return a bin together with an error, so either sign counts as failure.
    if (error || !bin)
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(error ? error->message : "?"))};
    // A complete chain such as "audiotestsrc ! fakesink" parses but has no open input.
    if (!PadPtr(gst_element_get_static_pad(bin.get(), "sink")))
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(description))};
    gst_object_set_name(GST_OBJECT(bin.get()), "renderer");
    return {std::move(bin), AudioResult::success()};
}

// A device sink counts as found only when it could be opened: READY connects a pulsesink
// to the sound server and opens ALSA's default device for an alsasink.
ElementPtr openedDevice(const char* factory)
{
    ElementPtr sink = makeElement(factory, "renderer");
    if (!sink)
        return nullptr;
    // Setting a property the element lacks would log a warning.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "client-name"))
        g_object_set(sink.get(), "client-name", "Sonavell", nullptr);
    if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
        return sink;
    // An element must be back in NULL before its last reference goes.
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
            return {std::move(sink), AudioResult::success()};
    }
    return {nullptr, audioFailure(AudioError::noAudioHardware)};
}

} // namespace sonavell::gstaudio
