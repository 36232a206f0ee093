#pragma once
// The schedule's files: per kind a data file holding the records back to back and a count
// file holding their number and the data file's MD5. Loads and saves take the folder's lock,
// write through temporaries, finish a save that a crash stopped between its renames, and read
// the later kinds' data files ahead while the earlier ones decode.

#include "calendar/Clock.h"
#include "plans/FileWriter.h"
#include "plans/PlanKind.h"
#include "plans/PlanLists.h"
#include "plans/PlanPair.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace sonavell {

struct RecordTextSharing;

struct SaveResult {
    bool ok = true;
    // "写文件失败：\n<path>\n\n<reason>" when the save failed; empty otherwise.
    std::u16string message;
    // Another program or machine changed the pair since this store read it: nothing was
    // written, and the list must be read again before it can be saved.
    bool changedOnDisk = false;
};

// What a kind's two files held when a store last read or wrote them: whether they belonged
// together, and the data file's digest (also of a data file without its count file).
struct PairOnDisk {
    PlanPair::State state = PlanPair::State::absent;
    Md5Digest dataDigest {};
    bool operator==(const PairOnDisk&) const = default;
};

class PlanFiles {
public:
    // `planFolder` is where the ten files lie; `clock` gives the time against which one-time
    // plans are dropped at load; `writer` puts the files on disk.
    PlanFiles(std::filesystem::path planFolder, const Clock& clock, FileWriter& writer);

    const std::filesystem::path& planFolder() const { return m_planFolder; }

    // Appends the records of each kind's files to its list among `lists`, then calls
    // `loaded(kind)`. Silent: a damaged or mismatched pair leaves the list as it was. Creates
    // nothing but the lock file; deletes only oversize files. A path read in more than one
    // kind is held once.
    void load(std::span<const PlanKind> kinds, PlanListTuple& lists, const std::function<void(PlanKind)>& loaded);
    void setLeaveFilesAlone(bool leave) { m_leaveFilesAlone = leave; }
    // Rewrites both files of the list's kind, all or nothing, only over the pair last read or
    // written.
    template <class Record> SaveResult save(const std::vector<Record>& list);

    const std::optional<PairOnDisk>& pairOnDisk(PlanKind kind) const { return m_onDisk[std::size_t(kind)]; }
    void setPairOnDisk(PlanKind kind, std::optional<PairOnDisk> pair)
    {
        m_onDisk[std::size_t(kind)] = pair;
        m_wroteLast[std::size_t(kind)] = false;
    }
    bool wroteFilesLast(PlanKind kind) const { return m_wroteLast[std::size_t(kind)]; }
    bool matchesFiles(PlanKind kind) const;
    void cleanUpInterruptedSaves();
    std::vector<OncePlan> takeExpiredAtLoad() { return std::exchange(m_expiredAtLoad, {}); }

private:
    // A kind's data file and its digest, read on another thread while earlier kinds decode.
    struct DataFileRead;
    static DataFileRead readAndDigest(const std::filesystem::path& dataFile);
    template <class Record>
    void loadList(std::vector<Record>& list, RecordTextSharing& sharing, DataFileRead* readAhead = nullptr);

    std::filesystem::path m_planFolder;
    const Clock& m_clock;
    FileWriter* m_writer;
    std::array<std::optional<PairOnDisk>, kAllPlanKinds.size()> m_onDisk;
    std::array<bool, kAllPlanKinds.size()> m_wroteLast {};
    std::vector<OncePlan> m_expiredAtLoad;
    bool m_leaveFilesAlone = false;
};

} // namespace sonavell
