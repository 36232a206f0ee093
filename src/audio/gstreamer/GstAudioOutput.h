#pragma once
// The output end of every graph: the sink that the setting names, or the user's default
// device found explicitly. A fake sink is never picked on its own: without a device the
// build fails with AudioError::noAudioHardware.

#include "playback/AudioGraph.h"

#include <string>

struct _GstElement;

namespace sonavell::gstaudio {

// Initialises GStreamer once for the process.
void initializeGstreamer();

// SONAVELL_AUDIO_SINK when set and not empty, else the build's default; empty means the
// default device.
std::string audioSinkSetting();

struct OutputSink {
    // A sink element (or a bin with a sink pad) that the caller owns; null on failure.
    _GstElement* element = nullptr;
    AudioResult result;
};

// The configured sink parsed from its description, else a pulsesink that reached READY
// (the sound server's default sink), else an alsasink that reached READY.
OutputSink openOutputSink();

} // namespace sonavell::gstaudio
