#pragma once
// One program of a kind per user: an exclusive lock on a file in the user's runtime folder,
// held for the life of the process, and a line in the file that says who holds it. The
// folder never comes from the environment (XDG_RUNTIME_DIR, TMPDIR): a player started by
// systemd, by cron or over ssh must find the lock of the one already playing. The
// player lock ("SonavellMutex") is held by whichever program plays the bells, the window
// lock by the one window program. The system drops a lock with its process, so a crash
// leaves nothing that stops the next start.

#include <filesystem>
#include <string>

namespace sonavell {

class InstanceLock {
public:
    static constexpr const char* kPlayerLock = "SonavellMutex";
    static constexpr const char* kWindowLock = "SonavellWindow";

    // The account's runtime folder /run/user/UID when it is there, the user's and closed to
    // others; else /tmp/sonavell-UID, made so. Empty when neither is usable.
    static std::filesystem::path accountFolder();
    // The locks of the programs that play the schedule in `planFolder`: a private folder
    // named after it inside `account`. One per schedule, so that a player of another
    // schedule (another home) is not held back. Empty when it cannot be made.
    static std::filesystem::path folderFor(const std::filesystem::path& account, const std::filesystem::path& planFolder);
    // folderFor(accountFolder(), the user's plan folder).
    static std::filesystem::path defaultFolder();

    // Whether a running program (the window program or the service) holds its lock in the
    // folder. For tools that change the plan files behind a running program's back.
    static bool isHeldInFolder(const std::filesystem::path& folder);

    InstanceLock(std::filesystem::path folder, const char* name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock if no other process holds it, and writes `holder` and the process id
    // into its file. False when another holds it (or the file cannot be made: then the
    // reason is in holder()).
    bool tryAcquire(const std::string& holder);
    bool isHeld() const { return m_held; }
    // The lock file could not be made at all (no private runtime folder, an unusable file):
    // nobody can hold the lock, and the caller goes on without it.
    bool isUnavailable() const { return !m_failure.empty(); }
    // What the holder wrote ("sonavelld 1234"), or why the lock could not be taken; empty
    // when unknown.
    std::string holder() const;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_held = false;
    std::string m_failure;
};

} // namespace sonavell
