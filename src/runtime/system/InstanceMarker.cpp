#include "system/InstanceMarker.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sonavell {

std::filesystem::path InstanceMarker::defaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    std::error_code ignored;
    return std::filesystem::temp_directory_path(ignored);
}

bool InstanceMarker::isHeldInFolder(const std::filesystem::path& folder)
{
    const int fd = ::open((folder / kFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Every instance holds a shared lock, so an exclusive one is refused while any runs.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

InstanceMarker::InstanceMarker(const std::filesystem::path& folder)
    : m_path(folder / kFileName)
{
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Shared, so that every instance holds it alike; its result is never looked at.
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_SH | LOCK_NB);
}

InstanceMarker::~InstanceMarker()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace sonavell
