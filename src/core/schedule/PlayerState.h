#pragma once
// What a player leaves behind for the next one: the occurrences it fired in the current
// minute, so that a restart or a second program within that minute does not sound them
// again, and the last time a player was alive, so that bells missed while none ran can be
// told, and the pre-flight warnings its checks left standing, so that the run sheets of the
// other programs (the window that edits, `--run-sheet`) mark the bells it warned of. Kept in
// a small text file of its own beside options.ini, replaced whole on every write.

#include "calendar/SystemTime.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sonavell {

// An upcoming occurrence with the problems its latest pre-flight check found.
struct StandingWarning {
    SystemTime occurrence; // its minute
    std::u16string planName;
    std::vector<std::u16string> reasons;

    // The same minute, whatever weekday field the times carry.
    bool operator==(const StandingWarning& other) const;
};

struct PlayerState {
    static constexpr const char* kFileName = "playerState.txt";

    // Zero (year 0) when no player has written one yet.
    SystemTime lastAlive;
    // The minute of `fired`, seconds zero.
    SystemTime firedMinute;
    // One key per sounded occurrence of that minute (see occurrenceKey); a plan listed twice
    // is there twice.
    std::vector<std::string> fired;
    // The warnings of the player's checks as it last wrote them.
    std::vector<StandingWarning> warnings;
};

// The warnings of `state` that still stand at `now`: a player wrote the file within the last
// two minutes (it marks it once a minute), so they are its current ones.
std::vector<StandingWarning> standingWarningsOf(const PlayerState& state, const SystemTime& now);

// The state file in the settings folder.
std::filesystem::path playerStatePath(const std::filesystem::path& settingsFolder);

// The state in the file; nullopt when it is missing or unreadable. Lines it does not know
// are skipped, so that an older program reads a newer file.
std::optional<PlayerState> readPlayerState(const std::filesystem::path& file);

// Writes the file all or nothing: a temporary of a unique name beside it (never through a
// link), synced, then renamed over the old one. 0 or the errno of the failed step.
int writePlayerState(const std::filesystem::path& file, const PlayerState& state);

} // namespace sonavell
