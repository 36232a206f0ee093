#include "gstreamer/AlertSound.h"

#include "gstreamer/GstAudioOutput.h"

#include <gst/gst.h>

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
    gstaudio::initializeGstreamer();

    // The same output device as the plans': the setting's sink, else the default device.
    // It comes as a reference of our own, the other elements as floating ones.
    GstElement* output = gstaudio::openOutputSink().element;
    GstElement* pipeline = gst_pipeline_new("alert");
    GstElement* source = makeElement("filesrc");
    GstElement* parser = makeElement("wavparse");
    GstElement* convert = makeElement("audioconvert");
    GstElement* resample = makeElement("audioresample");
    if (!output || !pipeline || !source || !parser || !convert || !resample) {
        for (GstElement* e : {pipeline, source, parser, convert, resample}) {
            if (e) {
                gst_object_ref_sink(e);
                gst_object_unref(e);
            }
        }
        if (output) {
            gst_element_set_state(output, GST_STATE_NULL);
            gst_object_unref(output);
        }
        return false;
    }
    g_object_set(source, "location", file.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, parser, convert, resample, output, nullptr);
    gst_object_unref(output); // the pipeline holds it now
    bool played = gst_element_link_many(source, parser, convert, resample, output, nullptr)
        && gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    if (played) {
        GstBus* bus = gst_element_get_bus(pipeline);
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
