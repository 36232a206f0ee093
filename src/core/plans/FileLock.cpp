#include "plans/FileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {

FileLock::FileLock(const std::filesystem::path& lockFile, Mode mode, IfMissing ifMissing, Wait wait)
{
    // O_NONBLOCK only keeps a FIFO of that name from blocking the open; flock still waits.
    const int create = ifMissing == IfMissing::create ? O_CREAT : 0;
    const int fd = ::open(lockFile.c_str(), O_RDONLY | create | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = EINVAL;
        ::close(fd);
        return;
    }
    const int operation = (mode == Mode::exclusive ? LOCK_EX : LOCK_SH) | (wait == Wait::tryOnce ? LOCK_NB : 0);
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            m_error = errno;
            ::close(fd);
            return;
        }
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    // Closing the last descriptor of the open file releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace sonavell
