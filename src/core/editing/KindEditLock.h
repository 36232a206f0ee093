#pragma once
// A person editing a kind's list: the window holds the kind's lock while one of its dialogs
// on that list is open, and every other front end (the web console) takes it only for the
// moment of its own save. A save that finds it held is refused rather than merged with an
// edit in progress. One lock file a kind in the plan folder, ".sonavell.editing-everyday"...,
// and ".sonavell.editing-calendar" for the school's calendar.

#include "plans/FileLock.h"
#include "plans/PlanKind.h"

#include <filesystem>
#include <string_view>

namespace sonavell {

class KindEditLock {
public:
    // Tries once, never waits.
    KindEditLock(const std::filesystem::path& planFolder, PlanKind kind);
    // The lock of the school's calendar (schoolCalendar.txt).
    static constexpr std::string_view kCalendar = "calendar";
    KindEditLock(const std::filesystem::path& planFolder, std::string_view what);

    bool held() const { return m_lock.held(); }
    // Another program, or another front end of this one, holds it now.
    bool heldElsewhere() const;

    static std::filesystem::path lockFile(const std::filesystem::path& planFolder, std::string_view what);
    static std::string_view nameOf(PlanKind kind);

private:
    FileLock m_lock;
};

} // namespace sonavell
