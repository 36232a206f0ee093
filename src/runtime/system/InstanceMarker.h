#pragma once
// Marks that an instance of the program is running: the lock file SonavellMutex in the
// user's runtime folder, held open for the life of the process. Nothing ever tests it, so a
// second start is not refused.

#include <filesystem>

namespace sonavell {

class InstanceMarker {
public:
    static constexpr const char* kFileName = "SonavellMutex";

    // $XDG_RUNTIME_DIR, else the temporary folder.
    static std::filesystem::path defaultFolder();

    // Whether a running program holds the marker in the folder. For tools that change the
    // plan files behind a running program's back; the program itself never asks.
    static bool isHeldInFolder(const std::filesystem::path& folder);

    explicit InstanceMarker(const std::filesystem::path& folder);
    ~InstanceMarker();
    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

} // namespace sonavell
