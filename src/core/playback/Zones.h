#pragma once
// The school's outputs by name, as [zones] of sonavell.conf sets them: each zone is a sound
// server's sink, any GStreamer sink the user describes, or a Snapcast stream that the
// buildings' clients play in step. Without zones the program plays on its one output, as
// it always did.

#include "playback/AudioGraph.h"
#include "playback/PlanSound.h"
#include "schedule/PlayerState.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sonavell {

struct Zone {
    std::string name;
    // A GStreamer sink description, parsed as the user wrote it; empty for a Snapcast zone.
    std::string sink;
    // A Snapcast stream source fed with raw samples: "tcp://HOST:PORT" (the server listens,
    // mode=server) or "pipe:///PATH"; empty for a sink.
    std::string snapcast;
    // The stream's sample format as the server's source sets it (RATE:BITS:CHANNELS).
    int rate = 48000;
    int bits = 16;
    int channels = 2;
    // The server's buffer: a sample fed now is heard that much later at every client...
    int bufferMs = 1000;
    // ... less the server's chunk: it stamps a chunk, read whole, as begun a chunk before.
    int chunkMs = 20;
    int volume = kFullVolume; // hundredths of a decibel, on top of the program's volume

    bool isSnapcast() const { return !snapcast.empty(); }
    // How much later than it is fed a sample is heard.
    int leadMs() const { return isSnapcast() ? std::max(bufferMs - chunkMs, 0) : 0; }
    bool operator==(const Zone&) const = default;
};

using Zones = std::vector<Zone>;

// The zones a plan plays in: those of `named` that exist, in the table's order; every zone
// when it names none, or only zones that do not exist (a bell rather rings everywhere than
// nowhere).
std::vector<const Zone*> zonesToPlay(const Zones& zones, const std::vector<std::string>& named);

// The run sheet's part on zones: each zone with its output, how far ahead it is fed and its
// state as the pre-flight warnings that stand tell it; then each plan that plays in zones of
// its own. Empty without zones.
std::string zonesSheetText(const Zones& zones, const PlanSounds& sounds, const std::vector<StandingWarning>& warnings);

} // namespace sonavell
