#pragma once
// The loudness analysis on GStreamer: a whole file decoded (as the playback chains take it,
// a spoken clip's WAV included) through rganalysis, whose ReplayGain track gain and peak are
// the answer. The gain is toward ReplayGain's reference level (89 dB, about -18 LUFS).
// Blocking; made for a worker thread.

#include "playback/Loudness.h"

namespace sonavell {

class GstLoudnessMeter final : public LoudnessMeter {
public:
    GstLoudnessMeter();
    LoudnessMeasure measure(const std::u16string& file) override;
};

} // namespace sonavell
