#pragma once
// The pre-flight check's view of GStreamer: a file decoded whole through the playback chain
// into a sink that makes no sound (the fixed chain first, then the tolerant one, as a play
// request tries them), and an output opened as a graph would open it, its stream included.
// Blocking; made for a worker thread.

#include "playback/Zones.h"
#include "schedule/Preflight.h"

#include <memory>

namespace sonavell {

class GstPlaybackProbe final : public PlaybackProbe {
public:
    // `zones`: the school's zones, which checkOutput knows by name.
    explicit GstPlaybackProbe(std::shared_ptr<const Zones> zones = {});

    AudioResult decodeSilently(const std::u16string& file) override;
    AudioResult decodeSpokenClip(const std::u16string& file) override;
    // A zone's name opens that zone; any other output is a sink description.
    OutputCheck checkOutput(const std::u16string& output) override;

private:
    std::shared_ptr<const Zones> m_zones;
};

} // namespace sonavell
