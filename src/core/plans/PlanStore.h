#pragma once
// The five in-memory lists of the schedule (PlanLists) and their files (PlanFiles): what the
// program holds and edits, and where it reads and writes it.

#include "plans/PlanFiles.h"
#include "plans/PlanLists.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace sonavell {

class PlanStore : public PlanLists {
public:
    // `planFolder` is where the ten files lie; `clock` gives the time against which one-time
    // plans are dropped at load; `writer` puts the files on disk.
    PlanStore(std::filesystem::path planFolder, const Clock& clock, FileWriter& writer = defaultFileWriter())
        : m_files(std::move(planFolder), clock, writer)
    {
    }

    const std::filesystem::path& planFolder() const { return m_files.planFolder(); }

    // Appends the records of the kind's files to its list. Silent: a damaged or mismatched
    // pair leaves the list as it was. Creates nothing; deletes only oversize files.
    void load(PlanKind kind) { load(std::span(&kind, 1)); }
    // The same for several kinds, one after the other; a path read in more than one of them
    // (a bell's file played by daily and weekly plans) is held once.
    void load(std::span<const PlanKind> kinds)
    {
        m_files.load(kinds, mutableLists(), [this](PlanKind kind) { changed(kind); });
    }
    // Loads that change nothing on disk, for a reader that only looks (the run sheet's command
    // line): an oversize file is passed over as if it had been deleted.
    void setLeaveFilesAlone(bool leave) { m_files.setLeaveFilesAlone(leave); }
    // Rewrites both files of the kind from its list, all or nothing: on failure the previous
    // pair still loads. A kind this store has read is written only over the pair it read (or
    // last wrote): a pair changed since, by another program or a sync tool, is kept as it is,
    // and the result says so (changedOnDisk).
    SaveResult save(PlanKind kind)
    {
        return visit(kind, [this](const auto& list) { return m_files.save(list); });
    }
    // What the kind's files held when this store last read or wrote them; nothing before.
    const std::optional<PairOnDisk>& pairOnDisk(PlanKind kind) const { return m_files.pairOnDisk(kind); }
    // For a list taken from another store's load of the same files (a reload).
    void setPairOnDisk(PlanKind kind, std::optional<PairOnDisk> pair) { m_files.setPairOnDisk(kind, pair); }
    // Whether the pair on disk that this store knows is the one it wrote itself.
    bool wroteFilesLast(PlanKind kind) const { return m_files.wroteFilesLast(kind); }
    // Whether the kind's files still hold what this store last read or wrote (true for a kind
    // it never read). Reads the data file.
    bool matchesFiles(PlanKind kind) const { return m_files.matchesFiles(kind); }
    // For the start of the program: finishes saves that a crash stopped between their two
    // renames and removes the temporaries that crashed saves left behind, of every kind.
    void cleanUpInterruptedSaves() { m_files.cleanUpInterruptedSaves(); }

    // The one-time plans that loads left out because their minute had passed, in file order;
    // handed over once.
    std::vector<OncePlan> takeExpiredAtLoad() { return m_files.takeExpiredAtLoad(); }

private:
    PlanFiles m_files;
};

} // namespace sonavell
