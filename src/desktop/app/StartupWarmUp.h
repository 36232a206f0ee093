#pragma once
// Start-up work done on another core while the user-interface thread reads the plan lists,
// so that the window does not wait for it afterwards: the kernel is asked to read the plan
// files ahead, and Qt's font database (fontconfig's configuration and font list) and the
// image-format plugins, which the window's first text, icon and paint need, are loaded. Both
// are thread-safe in Qt; the window waits for the warm-up before it builds its first widget.

#include <filesystem>
#include <thread>

namespace sonavell {

// Asks the kernel to start reading the plan folder's files now, so that a start on cold
// caches finds them in memory when it reads them. Returns at once; a missing file is skipped.
void readAheadPlanFiles(const std::filesystem::path& planFolder);

class StartupWarmUp {
public:
    // Starts the warm-up; needs the application object.
    StartupWarmUp();
    // Waits for it.
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace sonavell
