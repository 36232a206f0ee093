/*
 * Picks a private folder for the account, derives a subfolder from the plan folder, and takes a
 * non-blocking exclusive flock on a file there. The static functions answer an empty path when no
 * folder qualifies; the constructor keeps that as an empty m_path, and tryAcquire turns it into a
 * failure text. The open descriptor carries the lock, so m_fd must stay open for as long as the
 * lock is wanted. isHeldInFolder probes the same files from outside by trying the lock itself, and
 * holder() reads back the line tryAcquire wrote.
 */
#include "system/InstanceLock.h"

#include "plans/Folders.h"
#include "plans/Md5.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {

namespace {

// A folder that is ours and closed to others, made when missing: anyone else could hold our
// lock or plant a link at its name.
bool isPrivateFolder(const std::filesystem::path& folder, bool create)
{
    // The result of mkdir is ignored because the lstat below judges whatever now stands at the
    // name, new or old.
    if (create)
        ::mkdir(folder.c_str(), 0700);
    // lstat looks at a link itself, so a link to a good folder fails S_ISDIR. Mode 0750 leaves 050
    // under the mask 077 and is refused.
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

} // namespace

std::filesystem::path InstanceLock::accountFolder()
{
    const std::string uid = std::to_string(::getuid());
    // Made by the login manager for every session, service and lingering user.
    if (const std::filesystem::path runtime = "/run/user/" + uid; isPrivateFolder(runtime, false))
        return runtime;
    // Not the temporary folder of TMPDIR: a fixed place, the same for every start.
    if (const std::filesystem::path shared = "/tmp/sonavell-" + uid; isPrivateFolder(shared, true))
        return shared;
    return {};
}

std::filesystem::path InstanceLock::folderFor(const std::filesystem::path& account, const std::filesystem::path& planFolder)
{
    if (account.empty())
        return {};
    std::error_code ignored;
    // Resolves links and dots so that two spellings of one plan folder give the same lock folder.
    // It answers an empty path on an error, and the path is then hashed as given.
    std::filesystem::path schedule = std::filesystem::weakly_canonical(planFolder, ignored);
    if (schedule.empty())
        schedule = planFolder;
    const std::string text = schedule.string();
    Md5 digest;
    digest.update(std::as_bytes(std::span(text.data(), text.size())));
    const Md5Digest sum = digest.finish();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "sonavell-";
    // Eight digest bytes become 16 hex digits: a byte 0xa7 adds 'a', then '7'.
    for (std::size_t k = 0; k < 8; ++k) {
        name += kHex[sum[k] >> 4];
        name += kHex[sum[k] & 15];
    }
    const std::filesystem::path folder = account / name;
    return isPrivateFolder(folder, true) ? folder : std::filesystem::path();
}

std::filesystem::path InstanceLock::defaultFolder()
{
    return folderFor(accountFolder(), planFolder());
}

bool InstanceLock::isHeldInFolder(const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    for (const char* name : {kPlayerLock, kWindowLock}) {
        // O_NONBLOCK keeps the open from waiting should a FIFO stand at the name. A file that
        // cannot be opened counts as not held.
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
    // The descriptor survives a refused flock, so a later try asks again without reopening the
    // file.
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
    // Written after the lock is won, so a refused start leaves the holder's line alone. Emptying
    // the file first keeps the tail of a longer old line from showing; a failed write costs the
    // text, not the lock.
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
    // One byte less than the buffer, so at most 127 bytes of the line are kept; a failed read
    // gives an empty text.
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::string line(text, got > 0 ? std::size_t(got) : 0);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace sonavell
