#pragma once
// Start-up work done on another core while the user-interface thread reads the plan lists, so
// that neither waits for the other: the kernel is asked to read the plan files ahead (on cold
// caches the disk then reads the next list while this one is checked), and Qt's font database
// (fontconfig's configuration and font list) and the image-format plugins, which the window's
// first text, icon and paint need, are loaded. Both are thread-safe in Qt; the window waits for
// the warm-up before it builds its first widget.

#include <filesystem>
#include <thread>

namespace sonavell {

class StartupWarmUp {
public:
    // Starts the warm-up of the lists in `planFolder`; needs the application object.
    explicit StartupWarmUp(const std::filesystem::path& planFolder);
    // Waits for it.
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

private:
    std::thread m_thread;
};

} // namespace sonavell
