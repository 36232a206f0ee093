#pragma once
// Whether a kind's two files on disk belong together: the count file's digest is that of
// the data file. A folder being written to by another program (the window saving, a sync
// tool delivering the files one after the other) shows pairs that do not match for a while.

#include "plans/Md5.h"
#include "plans/PlanKind.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace sonavell {

struct PlanPair {
    enum class State {
        absent,   // neither file: the kind has no plans
        complete, // the count file (or one a save left under a temporary name) matches
        damaged,  // one file without the other, or a count file that does not match
    };
    State state = State::absent;
    // The data file's digest when complete.
    Md5Digest digest {};

    bool operator==(const PlanPair&) const = default;
};

PlanPair checkPlanPair(const std::filesystem::path& planFolder, PlanKind kind);

// What the file system says of a kind's two files without reading them: equal stamps,
// unchanged files. A file renamed into place or written changes its stamp.
struct PlanPairStamp {
    struct File {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = -1; // -1: no file
        std::int64_t modifiedNs = 0;
        bool operator==(const File&) const = default;
    };
    std::array<File, 2> files;
    bool operator==(const PlanPairStamp&) const = default;
};

PlanPairStamp stampPlanPair(const std::filesystem::path& planFolder, PlanKind kind);

} // namespace sonavell
