#include "plans/LineAppender.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {

int appendWhole(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                          0666);
    if (fd < 0)
        return errno;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    // The lock keeps another copy's line from landing between our write and a cut-back.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const off_t start = ::lseek(fd, 0, SEEK_END);
    int error = start < 0 ? errno : 0;
    std::size_t written = 0;
    while (error == 0 && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            error = EIO;
        else
            written += std::size_t(n);
    }
    if (error != 0 && written > 0) {
        // Cutting back frees blocks, so it works on a full disk too.
        while (::ftruncate(fd, start) != 0 && errno == EINTR) {
        }
    }
    ::close(fd);
    return error;
}

} // namespace sonavell
