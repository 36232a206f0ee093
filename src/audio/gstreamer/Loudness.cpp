/*
 * Decodes one whole file through a pipeline built for that call and picks the track gain and peak
 * out of the tag messages on its bus. measure() builds, runs and tears down the pipeline on the
 * calling thread. Meanwhile decodebin calls the two signal handlers as it finds out what the file
 * holds: one limits the elements it may plug in, the other joins its late-made pad to the
 * analysing half. Nothing is kept between calls, and a failure comes back as a measure with its
 * reason in why.
 */
#include "gstreamer/Loudness.h"

#include "gstreamer/GstAudioOutput.h"
#include "gstreamer/GstHandles.h"
#include "text/Text.h"

#include <gst/gst.h>

#include <cstring>

#include <sys/stat.h>

namespace sonavell {
namespace {

// An hour-long file decodes in a few seconds; one that takes longer is not worth the wait.
constexpr GstClockTime kAnalysisBound = 120 * GST_SECOND;

// Tag readers, parsers and decoders for MP3 and WAV. A file that needs another element finds no
// decoder and ends as an error on the bus.
constexpr const char* kDecodable[] = {"id3demux", "apedemux", "mpegaudioparse", "mpg123audiodec", "wavparse"};
// decodebin's answers to "autoplug-select"; its enum is in no installed header, so the numbers
// stand here.
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

// Asked once for each candidate factory. Skip makes decodebin go on to the next candidate, so
// avdec_mp3 is passed over and mpg123audiodec taken, whichever ranks higher.
int onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    const char* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    for (const char* allowed : kDecodable) {
        if (std::strcmp(name, allowed) == 0)
            return kAutoplugTry;
    }
    return kAutoplugSkip;
}

// decodebin has no source pad until it knows the stream, so this link can't be made in measure().
// The first pad gets the converter's input; a later one finds it linked and is left alone.
void onDecodedPad(GstElement*, GstPad* pad, gpointer data)
{
    const gstaudio::PadPtr input {gst_element_get_static_pad(static_cast<GstElement*>(data), "sink")};
    if (input && !gst_pad_is_linked(input.get()))
        gst_pad_link(pad, input.get());
}

LoudnessMeasure failure(std::u16string why)
{
    LoudnessMeasure measure;
    measure.why = std::move(why);
    return measure;
}

} // namespace

GstLoudnessMeter::GstLoudnessMeter()
{
    gstaudio::initializeGstreamer();
}

LoudnessMeasure GstLoudnessMeter::measure(const std::u16string& file)
{
    const std::string location = toUtf8(file);
    // Opening a FIFO or a device would hold the worker for ever.
    struct stat info {};
    if (::stat(location.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return failure(u"not a regular file");

    const gstaudio::ElementPtr pipeline = gstaudio::adoptElement(gst_pipeline_new("loudness"));
    GstElement* elements[6] = {};
    const char* factories[6] = {"filesrc", "decodebin", "audioconvert", "audioresample", "rganalysis", "fakesink"};
    for (int i = 0; i < 6; ++i) {
        elements[i] = gst_element_factory_make(factories[i], nullptr);
        if (!elements[i])
            return failure(u"missing element " + fromUtf8(factories[i]));
        // The bin takes over the element's reference, so the raw pointers last as long as the
        // pipeline, and an early return frees what was added so far.
        gst_bin_add(GST_BIN(pipeline.get()), elements[i]);
    }
    GstElement* source = elements[0];
    GstElement* decodebin = elements[1];
    GstElement* convert = elements[2];
    g_object_set(source, "location", location.c_str(), nullptr);
    // Unsynced, the sink takes buffers as fast as they are decoded; in step with the clock, an
    // hour of sound would run into the 120 s bound.
    g_object_set(elements[5], "sync", FALSE, nullptr);
    GstCaps* raw = gst_caps_new_empty_simple("audio/x-raw");
    g_object_set(decodebin, "caps", raw, nullptr);
    gst_caps_unref(raw);
    g_signal_connect(decodebin, "autoplug-select", G_CALLBACK(onAutoplugSelect), nullptr);
    g_signal_connect(decodebin, "pad-added", G_CALLBACK(onDecodedPad), convert);
    if (!gst_element_link(source, decodebin) || !gst_element_link_many(convert, elements[3], elements[4], elements[5], nullptr))
        return failure(u"the analysis chain does not link");

    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const gstaudio::BusPtr bus {gst_element_get_bus(pipeline.get())};
    LoudnessMeasure result;
    bool haveGain = false;
    // One deadline for the whole loop, so tag messages don't start the wait again.
    const GstClockTime deadline = gst_util_get_timestamp() + kAnalysisBound;
    for (;;) {
        const GstClockTime now = gst_util_get_timestamp();
        if (now >= deadline) {
            result = failure(u"the analysis took too long");
            break;
        }
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus.get(), deadline - now, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_TAG));
        if (!message) {
            result = failure(u"the analysis took too long");
            break;
        }
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_TAG) {
            GstTagList* tags = nullptr;
            gst_message_parse_tag(message, &tags);
            double gain = 0;
            double peak = 0;
            // rganalysis posts the track's figures at its end, from the analyser itself.
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(elements[5]) || GST_MESSAGE_SRC(message) == GST_OBJECT(elements[4])) {
                // Gain and peak are taken separately, and a later figure replaces an earlier one.
                if (gst_tag_list_get_double(tags, GST_TAG_TRACK_GAIN, &gain)) {
                    result.gainDb = gain;
                    haveGain = true;
                }
                if (gst_tag_list_get_double(tags, GST_TAG_TRACK_PEAK, &peak))
                    result.peak = peak;
            }
            gst_tag_list_unref(tags);
            gst_message_unref(message);
            continue;
        }
        if (type == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            result = failure(fromUtf8(error && error->message ? error->message : "decoding failed"));
            if (error)
                g_error_free(error);
        } else {
            // Messages come in the order posted, so a gain posted before the end of the stream has
            // been seen by now.
            result.ok = haveGain;
            if (!haveGain)
                result.why = u"the file holds no sound to analyse";
        }
        gst_message_unref(message);
        break;
    }
    // The pipeline has to be in the NULL state before its last reference goes; this also stops the
    // streaming threads after a timeout. The earlier returns come before it was started.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return result;
}

} // namespace sonavell
