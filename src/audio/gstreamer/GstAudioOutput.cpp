/*
 * Builds the sink end of an audio graph from an output description or a list of zones, and finds
 * out beforehand whether it will take sound. A description is parsed into a bin; without one,
 * sound device sinks are tried by bringing them to READY. A sound device is checked by prerolling
 * silence in a short-lived pipeline, a Snapcast source by connecting to its server or opening its
 * pipe. For zones, each is checked first, then built anew, and those that passed are joined behind
 * a tee with delays worked out from their lead times. Failures come back as a null element with an
 * AudioResult, or as a text that says why.
 */
#include "gstreamer/GstAudioOutput.h"

#include "text/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SONAVELL_DEFAULT_AUDIO_SINK
#define SONAVELL_DEFAULT_AUDIO_SINK ""
#endif

namespace sonavell::gstaudio {

void initializeGstreamer()
{
    // The entry points that open or check an output call this before they make an element, and the
    // helpers below rely on that. With call_once, a second thread waits until the first has
    // finished gst_init instead of going on half initialised.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string audioSinkSetting()
{
    const char* value = std::getenv("SONAVELL_AUDIO_SINK");
    // A variable that is set but empty counts as unset, so it cannot hide the default compiled
    // into the program.
    if (value && *value)
        return value;
    return SONAVELL_DEFAULT_AUDIO_SINK;
}

namespace {

// The device a configured output names: its sink's "device" when set, else the description.
std::u16string deviceNamed(GstElement* output, const std::string& description)
{
    GstElement* sink = output ? innermostSink(output) : nullptr;
    // Not every sink has a "device" property, and g_object_get on an unknown one only logs a
    // warning. "pulsesink device=kitchen" gives "kitchen"; "wavenc ! filesink location=a.wav" has
    // no such property and gives the whole description.
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "device")) {
        gchar* device = nullptr;
        g_object_get(sink, "device", &device, nullptr);
        // g_object_get hands over a copy of the string, which is ours to free.
        const CharsPtr owned(device);
        if (device && *device)
            return fromUtf8(device);
    }
    return fromUtf8(description);
}

// Parses launch syntax into a bin whose unlinked pads are exposed as ghost pads. The element is
// not opened here: it stays in the NULL state, so a wrong device name shows only in a check or
// when the graph starts.
OutputSink configuredSink(const std::string& description)
{
    GError* rawError = nullptr;
    ElementPtr bin = adoptElement(gst_parse_bin_from_description(description.c_str(), TRUE, &rawError));
    const ErrorPtr error(rawError);
    // The parser can return a bin and still set an error, so either sign counts as failure.
    if (error || !bin)
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(error ? error->message : "?")),
                fromUtf8(description)};
    // A description that leaves no sink pad open, such as "audiotestsrc ! fakesink", parses well
    // but could not be linked to a graph. The pad reference is taken only for this test and
    // dropped at once.
    if (!PadPtr(gst_element_get_static_pad(bin.get(), "sink")))
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(description)), fromUtf8(description)};
    // The same name as the default device's sink and the zones' bin get, so an output is called
    // "renderer" whichever way it was made.
    gst_object_set_name(GST_OBJECT(bin.get()), "renderer");
    std::u16string device = deviceNamed(bin.get(), description);
    return {std::move(bin), AudioResult::success(), std::move(device)};
}

// A sink that plays on a sound device (pulsesink, alsasink...), not into a file or nowhere.
bool isSoundDevice(GstElement* sink)
{
    // The class is a path of words: pulsesink and alsasink have "Sink/Audio", filesink has
    // "Sink/File", fakesink just "Sink". Both words are needed to count as a sound device.
    const char* klass = gst_element_get_metadata(sink, GST_ELEMENT_METADATA_KLASS);
    return klass && std::strstr(klass, "Sink") && std::strstr(klass, "Audio");
}

// How long the check waits for a device to take its stream; a bell's zones are checked
// within its own preroll bound, so each gets less.
constexpr GstClockTime kOpenBound = 5 * GST_SECOND;
// Also the longest wait for each address of a Snapcast host.
constexpr GstClockTime kZoneOpenBound = 2 * GST_SECOND;

// Prerolls one buffer of silence into the output: the device opens its stream, corked.
std::optional<std::u16string> whyItDoesNotOpen(ElementPtr output, GstClockTime bound = kOpenBound)
{
    struct Stopped {
        // Declared before the bus and the message handling, so it is torn down last, on the early
        // returns too.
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
    // Those that could be made go into the pipeline before the test for missing ones, so that it
    // owns and frees them on the early return.
    for (GstElement* element : {source, convert, resample}) {
        if (element)
            gst_bin_add(GST_BIN(pipeline.get()), element);
    }
    // The pipeline takes its own reference beside the one `output` keeps. This must come before
    // the early returns: a default device arrives here already in READY, and being in the pipeline
    // is what brings it back to NULL.
    gst_bin_add(GST_BIN(pipeline.get()), output.get());
    if (!source || !convert || !resample)
        return u"audiotestsrc, audioconvert or audioresample missing";
    // One buffer is enough, since a sink reports that it has prerolled once it holds its first
    // buffer in PAUSED. The pipeline never goes to PLAYING.
    g_object_set(source, "wave", 4 /* silence */, "num-buffers", 1, nullptr);
    if (!gst_element_link_many(source, convert, resample, output.get(), nullptr))
        return u"the output takes no raw audio";
    const BusPtr bus(gst_element_get_bus(pipeline.get()));
    std::optional<std::u16string> why;
    // A start that fails at once is not waited for. Otherwise the change goes on in the
    // background, and the bus tells how it ended: ASYNC_DONE when the sink took the buffer, ERROR
    // when some element gave up.
    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE) {
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus.get(), bound, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
        if (!message) {
            why = fromUtf8("no answer within " + std::to_string(bound / GST_SECOND) + " s");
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
        // Without caps on its sink pad the device never agreed on a format. This reason then
        // replaces whatever was noted above, a timeout included.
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
    // Null when the plugin that provides the sink is not installed; the caller then goes on to the
    // next one.
    ElementPtr sink = makeElement(factory, "renderer");
    if (!sink)
        return nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "client-name"))
        g_object_set(sink.get(), "client-name", "Sonavell", nullptr);
    // On success the sink is returned still in READY, with its connection open. Whoever drops it
    // must bring it to NULL first, as is done below for one that failed.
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
    // A setting is final: when it cannot be parsed, its failure is returned and no default device
    // is tried in its place.
    if (!setting.empty())
        return configuredSink(setting);
    // The order matters: the sound server is preferred, and ALSA is reached only when no pulsesink
    // could connect.
    for (const char* factory : {"pulsesink", "alsasink"}) {
        if (ElementPtr sink = openedDevice(factory))
            return {std::move(sink), AudioResult::success(), {}};
    }
    return {nullptr, audioFailure(AudioError::noAudioHardware), {}};
}

GstElement* innermostSink(GstElement* output)
{
    // A plain element is its own innermost sink, and null stays null.
    if (!output || !GST_IS_BIN(output))
        return output;
    // Bins are skipped because a bin that holds a sink carries the sink flag as well. The element
    // found is borrowed from the output, so it must not be unreferenced and lives no longer than
    // the output keeps it.
    GstElement* found = findInside(output, [](GstElement* element) {
        return !GST_IS_BIN(element) && GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK);
    });
    return found ? found : output;
}

OutputCheck checkOutput(const std::string& description)
{
    initializeGstreamer();
    const std::string setting = description.empty() ? audioSinkSetting() : description;
    // With no setting either, openOutputSink looks for a device and has already brought it to
    // READY when it returns.
    OutputSink output = setting.empty() ? openOutputSink() : configuredSink(setting);
    OutputCheck check;
    check.device = output.device;
    if (!output.element) {
        check.opens = false;
        check.why = output.result.text;
        return check;
    }
    // Not a device, so nothing is prerolled. It goes to NULL because an element must be in that
    // state when its last reference is dropped. `opens` is written only on failure and otherwise
    // keeps its initial value.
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

namespace sonavell::gstaudio {
namespace {

// `tcp` tells which half is filled: host and port, or the path.
struct SnapcastAddress {
    bool tcp = false;
    std::string host; // tcp
    int port = 0;     // tcp
    std::string path; // pipe
};

// "tcp://HOST:PORT" or "pipe:///PATH", as the settings reader let them through.
std::optional<SnapcastAddress> snapcastAddress(const std::string& source)
{
    SnapcastAddress address;
    if (source.starts_with("pipe://")) {
        address.path = source.substr(7);
        if (address.path.empty() || address.path[0] != '/')
            return std::nullopt;
        return address;
    }
    if (!source.starts_with("tcp://"))
        return std::nullopt;
    const std::string rest = source.substr(6);
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    address.tcp = true;
    address.host = rest.substr(0, colon);
    if (address.host.size() > 2 && address.host.front() == '[' && address.host.back() == ']')
        address.host = address.host.substr(1, address.host.size() - 2);
    const std::string port = rest.substr(colon + 1);
    // Digits only and at most five of them, so std::stoi cannot throw: the largest value it sees
    // is 99999, which the range test then refuses.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    address.port = std::stoi(port);
    if (address.port < 1 || address.port > 65535)
        return std::nullopt;
    return address;
}

// Any width other than 24 or 32 becomes 16 bits. S24LE is packed, three bytes to a sample.
const char* rawFormat(int bits)
{
    switch (bits) {
    case 24: return "S24LE";
    case 32: return "S32LE";
    default: return "S16LE";
    }
}

// The samples in the stream's own format, into the server's source. The sink renders in
// time (sync): the server stamps what it reads as it reads it.
OutputSink snapcastOutput(const Zone& zone)
{
    const std::optional<SnapcastAddress> address = snapcastAddress(zone.snapcast);
    if (!address)
        return {nullptr, audioFailure(AudioError::noAudioHardware, fromUtf8(zone.snapcast)), zoneLabel(zone)};
    ElementPtr bin = adoptElement(gst_bin_new("renderer"));
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* format = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make(address->tcp ? "tcpclientsink" : "filesink", nullptr);
    for (GstElement* element : {convert, resample, format, sink}) {
        if (element)
            gst_bin_add(GST_BIN(bin.get()), element);
    }
    if (!convert || !resample || !format || !sink)
        return {nullptr, audioFailure(AudioError::notFound, address->tcp ? u"tcpclientsink" : u"filesink"), zoneLabel(zone)};
    // The caps pin down exactly what leaves the bin; audioconvert and audioresample in front turn
    // whatever the graph delivers into it.
    const CapsPtr caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, rawFormat(zone.bits), "rate",
                                           G_TYPE_INT, zone.rate, "channels", G_TYPE_INT, zone.channels, "layout",
                                           G_TYPE_STRING, "interleaved", nullptr));
    g_object_set(format, "caps", caps.get(), nullptr);
    // Both sinks ignore the clock by default and would write as fast as data arrives, so sync has
    // to be switched on.
    if (address->tcp)
        g_object_set(sink, "host", address->host.c_str(), "port", address->port, "sync", TRUE, nullptr);
    else
        g_object_set(sink, "location", address->path.c_str(), "sync", TRUE, "buffer-mode", 2 /* unbuffered */, nullptr);
    gst_element_link_many(convert, resample, format, sink, nullptr);
    const PadPtr input(gst_element_get_static_pad(convert, "sink"));
    // The ghost pad makes the converter's input the bin's own, so the bin links like a single
    // sink.
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input.get()));
    return {std::move(bin), AudioResult::success(), zoneLabel(zone)};
}

// A Snapcast source takes the samples: its server listens, or has the pipe open for reading.
// Opening the pipe for writing without a reader would wait for ever; without blocking it
// fails at once.
std::optional<std::u16string> whySnapcastDoesNotOpen(const Zone& zone)
{
    const std::optional<SnapcastAddress> address = snapcastAddress(zone.snapcast);
    if (!address)
        return u"not a Snapcast source: " + fromUtf8(zone.snapcast);
    if (!address->tcp) {
        struct stat info {};
        // A regular file would open without any reader and so prove nothing, hence the test for a
        // pipe before opening.
        if (::stat(address->path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
            return u"no pipe at " + fromUtf8(address->path);
        const int fd = ::open(address->path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return u"nobody reads the pipe " + fromUtf8(address->path) + u" (snapserver not running?)";
        ::close(fd);
        return std::nullopt;
    }
    addrinfo hints {};
    // Without a socket type, the resolver would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address->host.c_str(), std::to_string(address->port).c_str(), &hints, &found) != 0 || !found)
        return u"unknown host " + fromUtf8(address->host);
    // Failure is assumed until one address accepts, which also ends the loop. Each address may
    // take the full bound, so a host with several can take longer than one bound.
    std::optional<std::u16string> why = u"nobody listens at " + fromUtf8(zone.snapcast.substr(6));
    for (addrinfo* candidate = found; candidate && why; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                candidate->ai_protocol);
        if (fd < 0)
            continue;
        bool connected = ::connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            // The connection is still being made. The socket becomes writable when it succeeds and
            // also when it fails, so SO_ERROR has to tell which; the wait is 2000 ms.
            pollfd wait {fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            connected = ::poll(&wait, 1, int(kZoneOpenBound / GST_MSECOND)) == 1
                && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
        ::close(fd);
        if (connected)
            why.reset();
    }
    ::freeaddrinfo(found);
    return why;
}

OutputSink zoneOutput(const Zone& zone)
{
    if (zone.isSnapcast())
        return snapcastOutput(zone);
    OutputSink output = configuredSink(zone.sink);
    // Set on failure as well, so that a zone is named the same way whether or not its sink could
    // be parsed.
    output.device = zoneLabel(zone);
    return output;
}

std::optional<std::u16string> whyZoneDoesNotOpen(const Zone& zone)
{
    if (zone.isSnapcast())
        return whySnapcastDoesNotOpen(zone);
    OutputSink output = configuredSink(zone.sink);
    if (!output.element)
        return output.result.text;
    if (!isSoundDevice(innermostSink(output.element.get()))) {
        gst_element_set_state(output.element.get(), GST_STATE_NULL);
        return std::nullopt;
    }
    return whyItDoesNotOpen(std::move(output.element), kZoneOpenBound);
}

} // namespace

std::u16string zoneLabel(const Zone& zone)
{
    // A zone "Hall" on "pulsesink" reads "Hall (pulsesink)".
    return fromUtf8(zone.name + " (" + (zone.isSnapcast() ? "snapcast " + zone.snapcast : zone.sink) + ")");
}

OutputCheck checkZone(const Zone& zone)
{
    initializeGstreamer();
    OutputCheck check;
    check.device = zoneLabel(zone);
    if (std::optional<std::u16string> why = whyZoneDoesNotOpen(zone)) {
        check.opens = false;
        check.why = std::move(*why);
    }
    return check;
}

ZonesOutput openZonesOutput(const std::vector<Zone>& zones)
{
    initializeGstreamer();
    ZonesOutput result;
    // The pointers lead into the caller's `zones`, which stays put while this runs.
    std::vector<std::pair<const Zone*, OutputSink>> opened;
    for (const Zone& zone : zones) {
        // The check uses up an output of its own, so a zone that passes is built a second time
        // below. Zones are checked one after another, and their waits add up.
        if (std::optional<std::u16string> why = whyZoneDoesNotOpen(zone)) {
            result.leftOut.push_back(fromUtf8(zone.name) + u": " + *why);
            continue;
        }
        OutputSink output = zoneOutput(zone);
        if (!output.element) {
            result.leftOut.push_back(fromUtf8(zone.name) + u": " + output.result.text);
            continue;
        }
        // Only zones that joined count, so one that was left out does not delay the others.
        result.leadMs = std::max(result.leadMs, zone.leadMs());
        opened.emplace_back(&zone, std::move(output));
    }
    std::u16string names;
    for (const auto& [zone, output] : opened)
        names += (names.empty() ? u"" : u", ") + output.device;
    if (opened.empty()) {
        for (const std::u16string& why : result.leftOut)
            names += (names.empty() ? u"" : u"; ") + why;
        result.output = {nullptr, audioFailure(AudioError::noAudioHardware, names), names};
        return result;
    }

    ElementPtr bin = adoptElement(gst_bin_new("renderer"));
    GstElement* tee = gst_element_factory_make("tee", nullptr);
    if (!tee)
        return {{nullptr, audioFailure(AudioError::notFound, u"tee"), names}, 0, nullptr, result.leftOut};
    gst_bin_add(GST_BIN(bin.get()), tee);
    // Below any real offset, so the first zone is taken even when its offset is 0.
    gint64 heardOffset = -1;
    for (auto& [zone, output] : opened) {
        GstElement* queue = gst_element_factory_make("queue", nullptr);
        GstElement* volume = gst_element_factory_make("volume", nullptr);
        // Neither is in a bin yet, so whichever was made has to be released by hand.
        if (!queue || !volume) {
            if (queue)
                gst_object_unref(queue);
            if (volume)
                gst_object_unref(volume);
            return {{nullptr, audioFailure(AudioError::notFound, u"queue, volume"), names}, 0, nullptr, result.leftOut};
        }
        GstElement* element = output.element.get();
        // Each zone's output is a "renderer" of its own: inside one bin the names must differ.
        gst_object_set_name(GST_OBJECT(element), ("zone-" + zone->name).c_str());
        // The bin takes its own reference to the element. When `opened` goes away at the end, the
        // bin alone keeps it, so `heardSink` is valid only as long as the returned output.
        gst_bin_add_many(GST_BIN(bin.get()), queue, volume, element, nullptr);
        // The volume is in hundredths of a decibel and becomes a linear factor: 0 gives 1.0, -600
        // about 0.5, -2000 gives 0.1. At or below kSilentVolume the zone is fully muted.
        g_object_set(volume, "volume", zone->volume <= kSilentVolume ? 0.0 : std::pow(10.0, zone->volume / 2000.0),
                     nullptr);
        gst_element_link_many(tee, queue, volume, element, nullptr);
        GstElement* sink = innermostSink(element);
        // A zone heard sooner than the latest waits the difference, so that all are heard in step.
        const gint64 offset = gint64(result.leadMs - zone->leadMs()) * GST_MSECOND;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "ts-offset"))
            g_object_set(sink, "ts-offset", offset, nullptr);
        // What waits there meanwhile must fit its queue, or the tee would hold up the others.
        g_object_set(queue, "max-size-time", guint64(offset) + guint64(GST_SECOND), "max-size-buffers", 0u,
                     "max-size-bytes", 0u, nullptr);
        // The zone that waits longest renders what is heard; a Snapcast sink renders ahead of it.
        if (offset > heardOffset) {
            heardOffset = offset;
            result.heardSink = sink;
        }
    }
    const PadPtr input(gst_element_get_static_pad(tee, "sink"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input.get()));
    result.output = {std::move(bin), AudioResult::success(), names};
    return result;
}

} // namespace sonavell::gstaudio
