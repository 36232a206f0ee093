// Records sound server sources (a null sink's monitor each) in one pipeline on the wall
// clock and prints, for each, when its first loud sample was captured, so that several
// speakers can be compared with each other and with the minute. Usage:
//   onset-recorder SECONDS SOURCE [SOURCE...]
// Prints "SOURCE EPOCH_SECONDS" (nanoseconds after the point) each time a source hears a
// sample above a twentieth of full scale after half a second or more of quiet, for SECONDS,
// then exits.

#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Listener {
    std::string source;
    GstElement* pipeline = nullptr;
    bool sounding = false;
    GstClockTime lastLoud = 0;
};

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kThreshold = 32768 / 20;
constexpr GstClockTime kQuietBetween = GST_SECOND / 2;

GstPadProbeReturn onCaptured(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* listener = static_cast<Listener*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    const auto* samples = reinterpret_cast<const gint16*>(map.data);
    const gsize count = map.size / sizeof(gint16);
    for (gsize i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) < kThreshold)
            continue;
        const GstClockTime frame = GST_BUFFER_PTS(buffer) + gst_util_uint64_scale(i / kChannels, GST_SECOND, kRate);
        if (listener->sounding && frame - listener->lastLoud < kQuietBetween) {
            listener->lastLoud = frame;
            continue;
        }
        const GstClockTime wall = frame + gst_element_get_base_time(listener->pipeline);
        std::printf("%s %llu.%09llu\n", listener->source.c_str(), (unsigned long long)(wall / GST_SECOND),
                    (unsigned long long)(wall % GST_SECOND));
        std::fflush(stdout);
        listener->sounding = true;
        listener->lastLoud = frame;
    }
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: onset-recorder SECONDS SOURCE [SOURCE...]\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    // One wall clock for every source, so that their times compare.
    GstClock* wall = GST_CLOCK(g_object_new(GST_TYPE_SYSTEM_CLOCK, "clock-type", GST_CLOCK_TYPE_REALTIME, nullptr));
    GstElement* pipeline = gst_pipeline_new("onsets");
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), wall);
    std::vector<Listener> listeners(std::size_t(argc - 2));
    for (int i = 2; i < argc; ++i) {
        Listener& listener = listeners[std::size_t(i - 2)];
        listener.source = argv[i];
        listener.pipeline = pipeline;
        GstElement* source = gst_element_factory_make("pulsesrc", nullptr);
        GstElement* format = gst_element_factory_make("capsfilter", nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        if (!source || !format || !sink) {
            std::fprintf(stderr, "pulsesrc, capsfilter or fakesink missing\n");
            return 1;
        }
        // Small capture buffers: the time of a sample is the buffer's plus its place in it.
        g_object_set(source, "device", argv[i], "buffer-time", gint64(20000), "latency-time", gint64(5000), nullptr);
        GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kRate,
                                            "channels", G_TYPE_INT, kChannels, nullptr);
        g_object_set(format, "caps", caps, nullptr);
        gst_caps_unref(caps);
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline), source, format, sink, nullptr);
        gst_element_link_many(source, format, sink, nullptr);
        GstPad* pad = gst_element_get_static_pad(format, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onCaptured, &listener, nullptr);
        gst_object_unref(pad);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, GstClockTime(seconds * GST_SECOND), GST_MESSAGE_ERROR);
    int status = 0;
    if (message) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::fprintf(stderr, "recording failed: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        gst_message_unref(message);
        status = 1;
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    gst_object_unref(wall);
    return status;
}
