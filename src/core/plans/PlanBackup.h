#pragma once
// A backup of the whole schedule as one archive: the ten plan files, as a save writes them,
// in a ZIP file under a folder "Sonavell". A restore reads such an archive only when every
// kind's two files belong together, and hands back the lists it holds, read as a start-up
// load reads them, for the caller to show before it takes them.

#include "plans/PlanStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sonavell {

struct ZipStamp;

// The folder inside the archive that holds the ten files.
inline constexpr std::string_view kBackupFolder = "Sonavell";

struct PlanBackupWrite {
    SaveResult saved;     // a failed write of the files into the scratch folder
    std::string archive;  // the ZIP file's bytes
};

// Writes the lists of `plans` into `scratchFolder` (an empty folder of the caller's) as a save
// would, and returns them as an archive.
PlanBackupWrite writePlanBackup(const PlanStore& plans, const std::filesystem::path& scratchFolder, const Clock& clock,
                                const ZipStamp& stamp);

struct PlanBackupRead {
    enum class Error {
        none,
        notZip,       // not a ZIP file, or one cut short
        compressed,   // a ZIP file whose entries were compressed or encrypted by another tool
        damagedFile,  // an entry that does not match its checksum
        noPlanFiles,  // none of the ten plan files in it
        damagedPair,  // `kind`'s two files do not belong together
        unwritable,   // the files could not be put into the scratch folder
    };
    Error error = Error::none;
    PlanKind kind = PlanKind::once;
    // The archive's lists, read from `scratchFolder`; null on error. One-time plans whose
    // minute has passed are left out, as at a start-up.
    std::unique_ptr<PlanStore> plans;
    // Kinds the archive holds files of (a kind without files restores an empty list).
    std::array<bool, kAllPlanKinds.size()> present {};
};

// Reads a backup archive through `scratchFolder` (an empty folder of the caller's, which must
// outlive the result, as `clock` must).
PlanBackupRead readPlanBackup(std::string_view archive, const std::filesystem::path& scratchFolder, const Clock& clock);

} // namespace sonavell
