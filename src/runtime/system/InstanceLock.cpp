/*
 * The lock belongs to an open descriptor: tryAcquire keeps its own until the destructor closes it,
 * while isHeldInFolder and holder open short-lived ones. m_failure records why no lock file could
 * be opened, and holder gives that text precedence over the file's line.
 */
#include "system/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {

std::filesystem::path InstanceLock::defaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    // A shared temporary folder: only a folder that is ours and closed to others will do,
    // or anyone could hold our lock or plant a link at its name.
    std::error_code ignored;
    // The result of mkdir is not needed: the folder may remain from an earlier run, and the lstat
    // check decides either way.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ignored) / ("sonavell-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    // lstat does not follow a link, so a link fails S_ISDIR. Mode 0755 leaves 055 under the mask
    // and is refused; 0700 leaves 0.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

bool InstanceLock::isHeldInFolder(const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    for (const char* name : {kPlayerLock, kWindowLock}) {
        // O_NONBLOCK keeps the open from waiting if the name is a FIFO.
        const int fd = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Refused while a program holds it, shared or exclusive; taken for a moment otherwise.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

InstanceLock::InstanceLock(std::filesystem::path folder, const char* name)
    : m_path(folder.empty() ? std::filesystem::path() : folder / name)
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::tryAcquire(const std::string& holder)
{
    if (m_held)
        return true;
    if (m_path.empty()) {
        m_failure = "no private runtime folder";
        return false;
    }
    // The descriptor survives a refused flock, so a later try reuses it.
    if (m_fd < 0)
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        m_failure = m_path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    m_held = true;
    m_failure.clear();
    const std::string line = holder + " " + std::to_string(::getpid()) + "\n";
    // Written only once the lock is held; truncating first removes the rest of a longer old line.
    // A failed write does not give up the lock.
    if (::ftruncate(m_fd, 0) == 0)
        [[maybe_unused]] ssize_t written = ::pwrite(m_fd, line.data(), line.size(), 0);
    return true;
}

std::string InstanceLock::holder() const
{
    if (!m_failure.empty())
        return m_failure;
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    char text[128] {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // A failed read returns -1 and counts as an empty line.
    std::string line(text, got > 0 ? std::size_t(got) : 0);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace sonavell
