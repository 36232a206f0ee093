#pragma once
// The output end of every graph: the sink that the setting names, or the user's default
// device found explicitly. A fake sink is never picked on its own: without a device the
// build fails with AudioError::noAudioHardware.

#include "gstreamer/GstHandles.h"
#include "playback/AudioGraph.h"
#include "playback/Zones.h"
#include "schedule/Preflight.h"

#include <string>
#include <vector>

namespace sonavell::gstaudio {

// Initialises GStreamer once for the process.
void initializeGstreamer();

// SONAVELL_AUDIO_SINK when set and not empty, else the build's default; empty means the
// default device.
std::string audioSinkSetting();

struct OutputSink {
    // A sink element (or a bin with a sink pad); null on failure.
    ElementPtr element;
    AudioResult result;
    // The device as the setting names it (its "device" value, else the whole description);
    // empty for the default device.
    std::u16string device;
};

// The configured sink parsed from its description, else a pulsesink that reached READY
// (the sound server's default sink), else an alsasink that reached READY. Opening a device
// waits for the sound server, without bound: never call it on the user-interface thread.
OutputSink openOutputSink();

// The output of `description` (empty: the setting, else the default device), opened as a
// bell opens it: a sound device is given a format and opens its stream, which shows a device
// that the sound server does not have. Nothing sounds. Outputs that are no device (a file, a
// fake sink) are only parsed: opening a file would empty it. Blocking, like openOutputSink.
OutputCheck checkOutput(const std::string& description);

// The outputs of a bell that plays in zones: one bin with a sink pad, a tee that feeds each
// zone through a queue and the zone's own volume. Each zone is opened (as checkOutput opens
// an output) before it joins; a zone that does not open is left out and named in `leftOut`,
// so that the others still play. The zones are heard in step: a zone heard sooner than the
// latest (a sound server's sink beside a Snapcast stream) renders that much later.
struct ZonesOutput {
    OutputSink output;        // null when no zone opened
    int leadMs = 0;           // how much later than it is fed the latest zone is heard
    GstElement* heardSink = nullptr; // not owned: a sink whose position is what is heard
    std::vector<std::u16string> leftOut; // "NAME: why", in the zones' order
};
ZonesOutput openZonesOutput(const std::vector<Zone>& zones);

// A zone opened as checkOutput opens an output; device names the zone and what it plays on.
OutputCheck checkZone(const Zone& zone);
// How a zone is named in notices and errors: "NAME (its sink or its Snapcast stream)".
std::u16string zoneLabel(const Zone& zone);

// The sink that really takes the samples: the output itself, or the sink element inside a
// configured output such as "wavenc ! filesink".
GstElement* innermostSink(GstElement* output);

} // namespace sonavell::gstaudio
