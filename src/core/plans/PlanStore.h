#pragma once
// The five in-memory lists of the schedule and their files: per kind a data file holding
// the records back to back and a count file holding their number and the data file's MD5.
// A record's position in its list is its only identity.
//
// Reads are const. Every change is a named operation that raises the store's revision and
// the kind's, and tells the observers; nothing else changes a list.

#include "calendar/Clock.h"
#include "plans/FileWriter.h"
#include "plans/PlanKind.h"
#include "plans/PlanPair.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <tuple>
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

// Hears of every change of a list, after it is made.
class PlanStoreObserver {
public:
    virtual ~PlanStoreObserver() = default;
    virtual void planListChanged(PlanKind kind) = 0;
};

class PlanStore {
public:
    // `planFolder` is where the ten files lie; `clock` gives the time against which one-time
    // plans are dropped at load; `writer` puts the files on disk.
    PlanStore(std::filesystem::path planFolder, const Clock& clock, FileWriter& writer = defaultFileWriter());

    const std::filesystem::path& planFolder() const { return m_planFolder; }

    const std::vector<OncePlan>& once() const { return listOf<OncePlan>(); }
    const std::vector<EverydayPlan>& everyday() const { return listOf<EverydayPlan>(); }
    const std::vector<EveryweekPlan>& everyweek() const { return listOf<EveryweekPlan>(); }
    const std::vector<EverymonthPlan>& everymonth() const { return listOf<EverymonthPlan>(); }
    const std::vector<HolidayRange>& holiday() const { return listOf<HolidayRange>(); }
    template <PlanKind K> const std::vector<typename RecordOf<K>::type>& list() const
    {
        return std::get<std::size_t(K)>(m_lists);
    }
    template <class Record> const std::vector<Record>& listOf() const { return list<kKindOf<Record>>(); }
    std::size_t size(PlanKind kind) const;

    // f(list) with the kind's list, read only.
    template <class F> decltype(auto) visit(PlanKind kind, F&& f) const
    {
        return visitKind(kind, [&](auto tag) -> decltype(auto) { return f(list<decltype(tag)::value>()); });
    }

    // The user's changes.
    template <class Record> void append(Record record);
    // Out of range: nothing happens.
    template <class Record> void replace(std::size_t index, Record record);
    // The kind's whole list becomes `records`, as a reload from the files gives it.
    template <class Record> void replaceList(std::vector<Record> records);
    // Removes records [first, first + count) where they exist.
    void erase(PlanKind kind, std::size_t first, std::size_t count = 1);
    // Removes the records at the given positions, ascending; one pass whatever their number.
    void erase(PlanKind kind, std::span<const std::size_t> positions);
    void setDisabled(PlanKind kind, std::size_t index, bool disabled);
    // Stable sort by name under the user's locale collation, case ignored.
    void sortByName(PlanKind kind);

    // Appends the records of the kind's files to its list. Silent: a damaged or mismatched
    // pair leaves the list as it was. Creates nothing; deletes only oversize files.
    void load(PlanKind kind);
    // The same for several kinds, one after the other; a path read in more than one of them
    // (a bell's file played by daily and weekly plans) is held once.
    void load(std::span<const PlanKind> kinds);
    // Loads that change nothing on disk, for a reader that only looks (the run sheet's command
    // line): an oversize file is passed over as if it had been deleted.
    void setLeaveFilesAlone(bool leave) { m_leaveFilesAlone = leave; }
    // Rewrites both files of the kind from its list, all or nothing: on failure the previous
    // pair still loads. A kind this store has read is written only over the pair it read (or
    // last wrote): a pair changed since, by another program or a sync tool, is kept as it is,
    // and the result says so (changedOnDisk).
    SaveResult save(PlanKind kind);
    // What the kind's files held when this store last read or wrote them; nothing before.
    const std::optional<PairOnDisk>& pairOnDisk(PlanKind kind) const { return m_onDisk[std::size_t(kind)]; }
    // For a list taken from another store's load of the same files (a reload).
    void setPairOnDisk(PlanKind kind, std::optional<PairOnDisk> pair)
    {
        m_onDisk[std::size_t(kind)] = pair;
        m_wroteLast[std::size_t(kind)] = false;
    }
    // Whether the pair on disk that this store knows is the one it wrote itself.
    bool wroteFilesLast(PlanKind kind) const { return m_wroteLast[std::size_t(kind)]; }
    // Whether the kind's files still hold what this store last read or wrote (true for a kind
    // it never read). Reads the data file.
    bool matchesFiles(PlanKind kind) const;
    // For the start of the program: finishes saves that a crash stopped between their two
    // renames and removes the temporaries that crashed saves left behind, of every kind.
    void cleanUpInterruptedSaves();

    // The scheduler's own changes. A fired or expired one-time plan leaves its list (the
    // positions ascending); a periodic plan's next occurrence is kept, and a fired one is
    // kept as its last firing as well.
    void removeOncePlans(std::span<const std::size_t> positions) { erase(PlanKind::once, positions); }
    template <class Periodic> void setNextFireAt(std::size_t index, const SystemTime& next);
    template <class Periodic> void markFired(std::size_t index, const SystemTime& occurrence);

    // Grows with every change of any list, and of the kind's list.
    std::uint64_t revision() const { return m_revision; }
    std::uint64_t revision(PlanKind kind) const { return m_kindRevisions[std::size_t(kind)]; }

    void addObserver(PlanStoreObserver* observer);
    void removeObserver(PlanStoreObserver* observer);

    // The one-time plans that loads left out because their minute had passed, in file order;
    // handed over once.
    std::vector<OncePlan> takeExpiredAtLoad() { return std::exchange(m_expiredAtLoad, {}); }

private:
    template <class Record> std::vector<Record>& mutableList() { return std::get<std::size_t(kKindOf<Record>)>(m_lists); }
    void changed(PlanKind kind);

    // A kind's data file and its digest, read on another thread while earlier kinds decode.
    struct DataFileRead;
    static DataFileRead readAndDigest(const std::filesystem::path& dataFile);
    template <class Record>
    void loadList(std::vector<Record>& list, RecordTextSharing& sharing, DataFileRead* readAhead = nullptr);
    template <class Record> SaveResult saveList(const std::vector<Record>& list);

    std::filesystem::path m_planFolder;
    const Clock& m_clock;
    FileWriter* m_writer;
    std::tuple<std::vector<OncePlan>, std::vector<EverydayPlan>, std::vector<EveryweekPlan>,
               std::vector<EverymonthPlan>, std::vector<HolidayRange>>
        m_lists;
    std::uint64_t m_revision = 0;
    std::array<std::uint64_t, kAllPlanKinds.size()> m_kindRevisions {};
    std::vector<PlanStoreObserver*> m_observers;
    std::array<std::optional<PairOnDisk>, kAllPlanKinds.size()> m_onDisk;
    std::array<bool, kAllPlanKinds.size()> m_wroteLast {};
    std::vector<OncePlan> m_expiredAtLoad;
    bool m_leaveFilesAlone = false;
};

template <class Record>
void PlanStore::append(Record record)
{
    mutableList<Record>().push_back(std::move(record));
    changed(kKindOf<Record>);
}

template <class Record>
void PlanStore::replace(std::size_t index, Record record)
{
    std::vector<Record>& list = mutableList<Record>();
    if (index >= list.size())
        return;
    list[index] = std::move(record);
    changed(kKindOf<Record>);
}

template <class Record>
void PlanStore::replaceList(std::vector<Record> records)
{
    mutableList<Record>() = std::move(records);
    changed(kKindOf<Record>);
}

template <class Periodic>
void PlanStore::setNextFireAt(std::size_t index, const SystemTime& next)
{
    std::vector<Periodic>& list = mutableList<Periodic>();
    if (index >= list.size())
        return;
    list[index].nextFireAt = next;
    changed(kKindOf<Periodic>);
}

template <class Periodic>
void PlanStore::markFired(std::size_t index, const SystemTime& occurrence)
{
    std::vector<Periodic>& list = mutableList<Periodic>();
    if (index >= list.size())
        return;
    list[index].nextFireAt = occurrence;
    list[index].lastFiredAt = occurrence;
    changed(kKindOf<Periodic>);
}

} // namespace sonavell
