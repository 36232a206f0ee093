/*
 * Edits the schedule's lists when the kind is known only at run time. Each edit goes through
 * visitKind to the matching vector, and its lambda reports whether anything was altered, so a call
 * that hits nothing stays silent. The change is complete before changed() raises the revisions and
 * calls the observers.
 */
#include "plans/PlanLists.h"

#include "plans/NameCollation.h"

#include <algorithm>

namespace sonavell {

void PlanLists::changed(PlanKind kind)
{
    // Both revisions rise first, so an observer that reads them sees the new values. Observers
    // must not register or unregister during the call, as the loop walks m_observers itself.
    ++m_revision;
    ++m_kindRevisions[std::size_t(kind)];
    for (PlanStoreObserver* observer : m_observers)
        observer->planListChanged(kind);
}

// Pointers are not owned: an observer must be removed before it is destroyed.
void PlanLists::addObserver(PlanStoreObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void PlanLists::removeObserver(PlanStoreObserver* observer)
{
    std::erase(m_observers, observer);
}

void PlanLists::erase(PlanKind kind, std::size_t first, std::size_t count)
{
    const bool erased = visitKind(kind, [&](auto tag) {
        // The kind's number is the tuple index, so PlanKind and PlanListTuple must keep the same
        // order.
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        if (first >= list.size() || count == 0)
            return false;
        // Clamping count before adding keeps a huge count from overflowing.
        const std::size_t last = first + std::min(count, list.size() - first);
        list.erase(list.begin() + std::ptrdiff_t(first), list.begin() + std::ptrdiff_t(last));
        return true;
    });
    if (erased)
        changed(kind);
}

void PlanLists::erase(PlanKind kind, std::span<const std::size_t> positions)
{
    const bool erased = visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        std::size_t kept = 0;
        std::size_t doomed = 0;
        // With five records and positions {1, 3}, records 2 and 4 move to 1 and 2, and the last
        // two slots are cut. A repeated or descending position would block those after it.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (doomed < positions.size() && positions[doomed] == i) {
                ++doomed;
                continue;
            }
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        // Positions past the end remove nothing.
        const bool any = kept != list.size();
        list.erase(list.begin() + std::ptrdiff_t(kept), list.end());
        return any;
    });
    if (erased)
        changed(kind);
}

void PlanLists::setDisabled(PlanKind kind, std::size_t index, bool disabled)
{
    const bool set = visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        if (index >= list.size() || bool(list[index].disabled) == disabled)
            return false;
        list[index].disabled = disabled;
        return true;
    });
    if (set)
        changed(kind);
}

// Indexes held from before the sort may name other records afterwards.
void PlanLists::sortByName(PlanKind kind)
{
    visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        stableSortByName(list, [](const auto& record) { return record.name.view(); });
    });
    changed(kind);
}

std::size_t PlanLists::size(PlanKind kind) const
{
    return visit(kind, [](const auto& list) { return list.size(); });
}

} // namespace sonavell
