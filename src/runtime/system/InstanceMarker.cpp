#include "system/InstanceMarker.h"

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
