#pragma once
// The output end of every graph: the sink that the setting names, or the user's default
// device found explicitly. A fake sink is never picked on its own: without a device the
// build fails with AudioError::noAudioHardware.

#include "gstreamer/GstHandles.h"
#include "playback/AudioGraph.h"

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
};

// The configured sink parsed from its description, else a pulsesink that reached READY
// (the sound server's default sink), else an alsasink that reached READY. Opening a device
// waits for the sound server, without bound: never call it on the user-interface thread.
OutputSink openOutputSink();

} // namespace sonavell::gstaudio
