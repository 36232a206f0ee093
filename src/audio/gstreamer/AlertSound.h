#pragma once
// The short alert for a dropped file that cannot be used: chord.wav from the program's data
// folder, played once on a worker thread of its own so that the caller never waits.

#include <cstdint>
#include <filesystem>

namespace sonavell {

// Files this large or larger are not played, nor are empty ones.
inline constexpr std::uintmax_t kMaxAlertSoundSize = 1024 * 1024;

// Where chord.wav lies; set once at start-up.
void setAlertSoundFile(const std::filesystem::path& file);
std::filesystem::path alertSoundFile();

// Plays the alert file without waiting for it. Nothing is played when the file is missing,
// empty or 1 MiB or more, or when no output device can be found.
void playAlertSound();

// Whether the file is one that playAlertSound would play.
bool isPlayableAlertFile(const std::filesystem::path& file);
// Plays the file to its end on the calling thread; false when nothing could be played.
bool playAlertFileNow(const std::filesystem::path& file);

} // namespace sonavell
