#pragma once
// The short alert for a dropped file that cannot be used (chord.wav from the program's data
// folder), played once through the output device without anyone waiting: the pipeline
// starts on a worker, its end is heard on the user-interface thread through the poster, and
// the worker releases it. One alert sounds at a time; a new one replaces it.

#include "gstreamer/SerialWorker.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace sonavell {

class EventPoster;

// Files this large or larger are not played, nor are empty ones.
inline constexpr std::uintmax_t kMaxAlertSoundSize = 1024 * 1024;

// Whether the file is one that GstAlertSound plays.
bool isPlayableAlertFile(const std::filesystem::path& file);

class GstAlertSound {
public:
    // The poster must outlive the sounds (the program's event loop does).
    explicit GstAlertSound(EventPoster& poster);
    ~GstAlertSound();
    GstAlertSound(const GstAlertSound&) = delete;
    GstAlertSound& operator=(const GstAlertSound&) = delete;

    // Returns at once. Nothing plays when the file is missing, empty or 1 MiB or more, or
    // when no output device answers.
    void play(const std::filesystem::path& file);

    // What the user-interface thread has heard so far.
    bool isPlaying() const;
    int playedToTheEnd() const;

    struct Playback;
    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace sonavell
