#pragma once
// The pre-flight check's view of GStreamer: a file decoded whole through the playback chain
// into a sink that makes no sound (the fixed chain first, then the tolerant one, as a play
// request tries them), and an output opened as a graph would open it, its stream included.
// Blocking; made for a worker thread.

#include "schedule/Preflight.h"

namespace sonavell {

class GstPlaybackProbe final : public PlaybackProbe {
public:
    GstPlaybackProbe();

    AudioResult decodeSilently(const std::u16string& file) override;
    AudioResult decodeSpokenClip(const std::u16string& file) override;
    OutputCheck checkOutput(const std::u16string& output) override;
};

} // namespace sonavell
