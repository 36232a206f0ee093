#pragma once
// The output end of every graph: the sink that the setting names, or the user's default
// device found explicitly. A fake sink is never picked on its own: without a device the
// build fails with AudioError::noAudioHardware.

#include "gstreamer/GstHandles.h"
#include "playback/AudioGraph.h"
#include "schedule/Preflight.h"

#include <string>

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

// The sink that really takes the samples: the output itself, or the sink element inside a
// configured output such as "wavenc ! filesink".
GstElement* innermostSink(GstElement* output);

} // namespace sonavell::gstaudio
