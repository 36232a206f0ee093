#pragma once
// The occurrences sounded in the current minute, kept in the player's state file so that an
// occurrence sounds at most once across reloads of the plan files and restarts of either
// program. A plan is known by its kind, name and content; a plan listed twice sounds twice.

#include "calendar/Clock.h"
#include "schedule/OccurrenceGate.h"
#include "schedule/PlayerState.h"

#include <filesystem>
#include <map>
#include <string>

namespace sonavell {

class FiredOccurrences final : public OccurrenceGate {
public:
    FiredOccurrences(std::filesystem::path stateFile, const Clock& clock);

    // Takes over what the state file says was sounded; a player calls it once at start-up.
    void restore();
    bool admit(PlanKind kind, const SystemTime& minute, const PlayRequest& request) override;
    // The kind's list was read anew from its files, so its plans will be asked again: those
    // sounded this minute are refused from now on, as after a restart.
    void forgetAnswers(PlanKind kind);
    // Records that the player is alive now: at most once a minute unless `always`.
    void markAlive(bool always = false);
    // The pre-flight warnings that stand now, written with the next flush when they changed.
    void setWarnings(std::vector<StandingWarning> warnings);
    // Writes the state file if anything changed since the last write: once after a tick, so
    // that a minute with many bells costs one write, not one per bell.
    void flush();

    const PlayerState& state() const { return m_state; }
    // The errno of the latest failed write of the state file, or 0.
    int lastWriteError() const { return m_writeError; }

private:
    std::filesystem::path m_file;
    const Clock& m_clock;
    PlayerState m_state;
    // Answers given since the kind's list was last read, per key: the first n asks of a key
    // that sounded n times this minute are refused.
    std::map<std::string, int> m_answered;
    int m_writeError = 0;
    bool m_dirty = false;
};

// The key of a plan's occurrence: "<kind>:" and the MD5 of its name and content, in hex.
std::string occurrenceKey(PlanKind kind, const PlayRequest& request);

} // namespace sonavell
