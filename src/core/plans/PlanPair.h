#pragma once
// Whether a kind's two files on disk belong together: the count file's digest is that of
// the data file. A folder being written to by another program (the window saving, a sync
// tool delivering the files one after the other) shows pairs that do not match for a while.

#include "plans/Md5.h"
#include "plans/PlanKind.h"

#include <filesystem>

namespace sonavell {

struct PlanPair {
    enum class State {
        absent,   // neither file: the kind has no plans
        complete, // the count file (or the one a save left under its temporary name) matches
        damaged,  // one file without the other, or a count file that does not match
    };
    State state = State::absent;
    // The data file's digest when complete.
    Md5Digest digest {};

    bool operator==(const PlanPair&) const = default;
};

PlanPair checkPlanPair(const std::filesystem::path& planFolder, PlanKind kind);

} // namespace sonavell
