/*
 * Plays one short WAV file through a GStreamer pipeline built for that single playback and torn
 * down afterwards. The chosen path is the shared state, guarded by a mutex and handed out as a
 * copy. The fire-and-forget entry point reads that path, checks it and gives it to a detached
 * thread, which runs the blocking player. The blocking player can also be called directly and
 * reports whether the sound reached its end.
 */
#include "playback/gstreamer/AlertSound.h"

#include <gst/gst.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace sonavell {
namespace {

std::mutex g_fileMutex;
std::filesystem::path g_file;

// Long enough for any file under 1 MiB of 16-bit audio, with room for a slow device.
constexpr GstClockTime kPlayBound = 30 * GST_SECOND;

GstElement* makeElement(const char* factory)
{
    return gst_element_factory_make(factory, nullptr);
}

// The output: the sink described by SONAVELL_AUDIO_SINK, else the sound server's default
// device, else ALSA's. A sink that cannot even reach READY is no device at all.
GstElement* makeOutput()
{
    if (const char* description = std::getenv("SONAVELL_AUDIO_SINK"); description && *description) {
        GError* error = nullptr;
        // TRUE gives the bin ghost pads for its unlinked pads, so it links like a single sink. A
        // description that cannot be parsed yields null, which playAlertFileNow treats as no
        // output.
        GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
        if (error)
            g_error_free(error);
        return bin;
    }
    for (const char* factory : {"pulsesink", "alsasink"}) {
        GstElement* sink = makeElement(factory);
        if (!sink)
            continue;
        // READY opens the device, which shows whether this sink is usable. It goes back to NULL
        // either way, as GStreamer requires before an element is released.
        if (gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
            gst_element_set_state(sink, GST_STATE_NULL);
            return sink;
        }
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
    }
    return nullptr;
}

} // namespace

void setAlertSoundFile(const std::filesystem::path& file)
{
    std::lock_guard lock(g_fileMutex);
    g_file = file;
}

std::filesystem::path alertSoundFile()
{
    std::lock_guard lock(g_fileMutex);
    return g_file;
}

// The upper bound is exclusive: a file of exactly kMaxAlertSoundSize bytes is refused, as is an
// empty one.
bool isPlayableAlertFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size > 0 && size < kMaxAlertSoundSize;
}

bool playAlertFileNow(const std::filesystem::path& file)
{
    if (!isPlayableAlertFile(file))
        return false;
    gst_init(nullptr, nullptr);

    GstElement* pipeline = gst_pipeline_new("alert");
    GstElement* source = makeElement("filesrc");
    GstElement* parser = makeElement("wavparse");
    GstElement* convert = makeElement("audioconvert");
    GstElement* resample = makeElement("audioresample");
    GstElement* output = makeOutput();
    if (!pipeline || !source || !parser || !convert || !resample || !output) {
        // Nothing has been added to the pipeline yet, so each element made so far must be released
        // on its own; ref_sink first turns its floating reference into an owned one.
        for (GstElement* e : {pipeline, source, parser, convert, resample, output}) {
            if (e) {
                gst_object_ref_sink(e);
                gst_object_unref(e);
            }
        }
        return false;
    }
    g_object_set(source, "location", file.c_str(), nullptr);
    // The pipeline owns the elements from here on, so releasing it at the end releases them too.
    gst_bin_add_many(GST_BIN(pipeline), source, parser, convert, resample, output, nullptr);
    bool played = gst_element_link_many(source, parser, convert, resample, output, nullptr)
        && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (played) {
        GstBus* bus = gst_element_get_bus(pipeline);
        // Blocks until the end of the stream, an error or kPlayBound. A timeout returns null and
        // counts as not played.
        GstMessage* message = gst_bus_timed_pop_filtered(bus, kPlayBound,
                                                         GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        played = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message)
            gst_message_unref(message);
        gst_object_unref(bus);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return played;
}

void playAlertSound()
{
    const std::filesystem::path file = alertSoundFile();
    if (!isPlayableAlertFile(file))
        return;
    // Detached: the caller never waits, and the thread touches nothing shared.
    std::thread([file] { playAlertFileNow(file); }).detach();
}

} // namespace sonavell
