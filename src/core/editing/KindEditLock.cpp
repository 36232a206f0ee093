/*
 * Takes an exclusive file lock named after what is being edited, trying once during construction;
 * callers then ask whether it is held.
 */
#include "editing/KindEditLock.h"

#include <cerrno>
#include <string>

namespace sonavell {

KindEditLock::KindEditLock(const std::filesystem::path& planFolder, PlanKind kind)
    : KindEditLock(planFolder, nameOf(kind))
{
}

KindEditLock::KindEditLock(const std::filesystem::path& planFolder, std::string_view what)
    : m_lock(lockFile(planFolder, what), FileLock::Mode::exclusive, FileLock::IfMissing::create, FileLock::Wait::tryOnce)
{
}

bool KindEditLock::heldElsewhere() const
{
    // These errors mean that the lock is taken. A failure of another kind, such as a folder
    // without write permission, gives false here although held() is false too.
    return !held() && (m_lock.error() == EWOULDBLOCK || m_lock.error() == EAGAIN);
}

std::string_view KindEditLock::nameOf(PlanKind kind)
{
    // The kind's name as its files have it: "everyday_c" gives "everyday".
    const std::string_view count = countFileName(kind);
    return count.substr(0, count.size() - 2);
}

std::filesystem::path KindEditLock::lockFile(const std::filesystem::path& planFolder, std::string_view what)
{
    return planFolder / (".sonavell.editing-" + std::string(what));
}

} // namespace sonavell
