#pragma once
// The five in-memory lists of the schedule and their files: per kind a data file holding
// the records back to back and a count file holding their number and the data file's MD5.
// A record's position in its list is its only identity.

#include "calendar/Clock.h"
#include "plans/FileWriter.h"
#include "plans/PlanKind.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sonavell {

struct SaveResult {
    bool ok = true;
    // "写文件失败：\n<path>\n\n<reason>" when the save failed; empty otherwise.
    std::u16string message;
};

class PlanStore {
public:
    // `planFolder` is where the ten files lie; `clock` gives the time against which one-time
    // plans are dropped at load; `writer` puts the files on disk.
    PlanStore(std::filesystem::path planFolder, const Clock& clock, FileWriter& writer = defaultFileWriter());

    const std::filesystem::path& planFolder() const { return m_planFolder; }

    // Every mutable access counts as a change of the lists (see changeCount).
    std::vector<OncePlan>& once() { return changed(m_once); }
    std::vector<EverydayPlan>& everyday() { return changed(m_everyday); }
    std::vector<EveryweekPlan>& everyweek() { return changed(m_everyweek); }
    std::vector<EverymonthPlan>& everymonth() { return changed(m_everymonth); }
    std::vector<HolidayRange>& holiday() { return changed(m_holiday); }
    const std::vector<OncePlan>& once() const { return m_once; }
    const std::vector<EverydayPlan>& everyday() const { return m_everyday; }
    const std::vector<EveryweekPlan>& everyweek() const { return m_everyweek; }
    const std::vector<EverymonthPlan>& everymonth() const { return m_everymonth; }
    const std::vector<HolidayRange>& holiday() const { return m_holiday; }

    template <PlanKind K> std::vector<typename RecordOf<K>::type>& list();

    // Appends the records of the kind's files to its list. Silent: a damaged or mismatched
    // pair leaves the list as it was. Creates nothing; deletes only oversize files.
    void load(PlanKind kind);
    // Loads that change nothing on disk, for a reader that only looks (the run sheet's command
    // line): an oversize file is passed over as if it had been deleted.
    void setLeaveFilesAlone(bool leave) { m_leaveFilesAlone = leave; }
    // Rewrites both files of the kind from its list, all or nothing: on failure the previous
    // pair still loads.
    SaveResult save(PlanKind kind);
    // For the start of the program: finishes saves that a crash stopped between their two
    // renames and removes the temporaries that crashed saves left behind, of every kind.
    void cleanUpInterruptedSaves();
    // Stable sort by name under the user's locale collation, case ignored.
    void sortByName(PlanKind kind);
    std::size_t size(PlanKind kind) const;

    // The one-time plans that loads left out because their minute had passed, in file order;
    // handed over once.
    std::vector<OncePlan> takeExpiredAtLoad() { return std::exchange(m_expiredAtLoad, {}); }

    // Grows whenever a list may have changed: at every mutable access, load and sort. The
    // scheduler compares it to skip re-checking lists that cannot have changed.
    std::uint64_t changeCount() const { return m_changeCount; }

private:
    // The scheduler's own changes (fired one-time plans, nextFireAt, lastFiredAt) leave a
    // list's next check in the same minute unchanged, so they do not count.
    friend class Scheduler;

    template <class List> List& changed(List& list)
    {
        ++m_changeCount;
        return list;
    }

    template <class Record> void loadList(PlanKind kind, std::vector<Record>& list);
    template <class Record> SaveResult saveList(PlanKind kind, const std::vector<Record>& list);

    std::filesystem::path m_planFolder;
    const Clock& m_clock;
    FileWriter* m_writer;
    std::vector<OncePlan> m_once;
    std::vector<EverydayPlan> m_everyday;
    std::vector<EveryweekPlan> m_everyweek;
    std::vector<EverymonthPlan> m_everymonth;
    std::vector<HolidayRange> m_holiday;
    std::vector<OncePlan> m_expiredAtLoad;
    bool m_leaveFilesAlone = false;
    std::uint64_t m_changeCount = 0;
};

template <> inline std::vector<OncePlan>& PlanStore::list<PlanKind::once>() { return changed(m_once); }
template <> inline std::vector<EverydayPlan>& PlanStore::list<PlanKind::everyday>() { return changed(m_everyday); }
template <> inline std::vector<EveryweekPlan>& PlanStore::list<PlanKind::everyweek>() { return changed(m_everyweek); }
template <> inline std::vector<EverymonthPlan>& PlanStore::list<PlanKind::everymonth>() { return changed(m_everymonth); }
template <> inline std::vector<HolidayRange>& PlanStore::list<PlanKind::holiday>() { return changed(m_holiday); }

} // namespace sonavell
