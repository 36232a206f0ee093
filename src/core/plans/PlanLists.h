#pragma once
// The five in-memory lists of the schedule. A record's position in its list is its only
// identity.
//
// Reads are const. Every change is a named operation that raises the lists' revision and
// the kind's, and tells the observers; nothing else changes a list, and an operation that
// changes nothing raises nothing.

#include "plans/PlanKind.h"

#include <array>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

namespace sonavell {

// Hears of every change of a list, after it is made.
class PlanStoreObserver {
public:
    virtual ~PlanStoreObserver() = default;
    virtual void planListChanged(PlanKind kind) = 0;
};

using PlanListTuple = std::tuple<std::vector<OncePlan>, std::vector<EverydayPlan>, std::vector<EveryweekPlan>,
                                 std::vector<EverymonthPlan>, std::vector<HolidayRange>>;

class PlanLists {
public:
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

protected:
    // For whoever fills the lists from elsewhere (the files), who tells changed() after.
    PlanListTuple& mutableLists() { return m_lists; }
    void changed(PlanKind kind);

private:
    template <class Record> std::vector<Record>& mutableList() { return std::get<std::size_t(kKindOf<Record>)>(m_lists); }

    PlanListTuple m_lists;
    std::uint64_t m_revision = 0;
    std::array<std::uint64_t, kAllPlanKinds.size()> m_kindRevisions {};
    std::vector<PlanStoreObserver*> m_observers;
};

template <class Record>
void PlanLists::append(Record record)
{
    mutableList<Record>().push_back(std::move(record));
    changed(kKindOf<Record>);
}

template <class Record>
void PlanLists::replace(std::size_t index, Record record)
{
    std::vector<Record>& list = mutableList<Record>();
    if (index >= list.size())
        return;
    list[index] = std::move(record);
    changed(kKindOf<Record>);
}

template <class Record>
void PlanLists::replaceList(std::vector<Record> records)
{
    mutableList<Record>() = std::move(records);
    changed(kKindOf<Record>);
}

template <class Periodic>
void PlanLists::setNextFireAt(std::size_t index, const SystemTime& next)
{
    std::vector<Periodic>& list = mutableList<Periodic>();
    if (index >= list.size())
        return;
    list[index].nextFireAt = next;
    changed(kKindOf<Periodic>);
}

template <class Periodic>
void PlanLists::markFired(std::size_t index, const SystemTime& occurrence)
{
    std::vector<Periodic>& list = mutableList<Periodic>();
    if (index >= list.size())
        return;
    list[index].nextFireAt = occurrence;
    list[index].lastFiredAt = occurrence;
    changed(kKindOf<Periodic>);
}

} // namespace sonavell
