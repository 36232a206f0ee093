#pragma once
// The player's small state file beside options.ini: the last time a player was alive, so
// that the next start can tell which bells sounded while none was running.

#include "calendar/SystemTime.h"

#include <filesystem>
#include <optional>

namespace sonavell {

struct PlayerState {
    SystemTime lastAlive;
};

// "playerState" in the settings folder.
std::filesystem::path playerStateFile(const std::filesystem::path& settingsFolder);

// nullopt when the file is missing or damaged.
std::optional<PlayerState> loadPlayerState(const std::filesystem::path& file);
// All or nothing: a temporary beside the file, synced and renamed over it. False on failure.
bool savePlayerState(const std::filesystem::path& file, const PlayerState& state);

} // namespace sonavell
