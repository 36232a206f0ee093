#include "plans/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {
namespace fs = std::filesystem;

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path homeFolder()
{
    const std::string home = environment("HOME");
    if (!home.empty())
        return home;
    // A service started without HOME still has a home in the user database.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

fs::path configHome()
{
    // The base-directory rules ignore a relative XDG_CONFIG_HOME.
    const std::string config = environment("XDG_CONFIG_HOME");
    if (!config.empty() && config.front() == '/')
        return config;
    return homeFolder() / ".config";
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file. The file is a shell fragment of
// lines XDG_xxx_DIR="$HOME/Documents" or ="/absolute/path"; the last valid line wins, as when
// a shell sources it.
std::optional<fs::path> documentsFromUserDirs(const fs::path& file, const fs::path& home)
{
    int error = 0;
    const std::string text = readFileStart(file, 1 << 20, error).value_or(std::string());
    std::optional<fs::path> result;
    const std::string key = "XDG_DOCUMENTS_DIR";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
            continue;
        at = line.find_first_not_of(" \t", at + key.size());
        if (at == std::string::npos || line[at] != '=')
            continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line[at] != '"')
            continue;
        std::string value;
        bool closed = false;
        for (++at; at < line.size(); ++at) {
            if (line[at] == '"') {
                closed = true;
                break;
            }
            if (line[at] == '\\' && at + 1 < line.size())
                ++at;
            value += line[at];
        }
        if (!closed)
            continue;
        for (const std::string_view prefix : {"$HOME", "${HOME}"}) {
            if (value.compare(0, prefix.size(), prefix) == 0
                && (value.size() == prefix.size() || value[prefix.size()] == '/')) {
                value = home.string() + value.substr(prefix.size());
                break;
            }
        }
        if (!value.empty() && value.front() == '/')
            result = fs::path(value);
    }
    return result;
}

} // namespace

fs::path documentsFolder()
{
    const fs::path home = homeFolder();
    if (auto documents = documentsFromUserDirs(configHome() / "user-dirs.dirs", home))
        return *documents;
    return home / "Documents";
}

fs::path appDataFolder()
{
    return configHome();
}

fs::path planFolder()
{
    return documentsFolder() / "Sonavell";
}

fs::path settingsFolder()
{
    return appDataFolder() / "Sonavell";
}

fs::path cacheFolder()
{
    const std::string cache = environment("XDG_CACHE_HOME");
    if (!cache.empty() && cache.front() == '/')
        return fs::path(cache) / "Sonavell";
    return homeFolder() / ".cache" / "Sonavell";
}

void createParentFolders(const fs::path& path, bool createLast)
{
    const std::string text = path.string();
    std::error_code ignored;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '/')
            fs::create_directory(text.substr(0, i), ignored);
    }
    if (createLast)
        fs::create_directory(path, ignored);
}

void removeFolderTree(const fs::path& path)
{
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(path, ignored)))
        return;
    // Entries of a folder without owner write or search permission cannot be removed, so
    // every folder of the tree is opened up before it is entered. Symbolic links are removed
    // as links and never followed.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path, ignored);
}

void makeWritable(const fs::path& path)
{
    std::error_code ignored;
    // A link's target may lie anywhere, so only a file of this name is changed.
    if (fs::is_regular_file(fs::symlink_status(path, ignored)))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
}

void clearWayForFile(const fs::path& file)
{
    std::error_code ignored;
    const fs::path folder = file.parent_path();
    // A file in the folder's place goes; unlink never removes a directory, so a folder that
    // another process has just made is kept (fs::remove would take it while it is empty).
    if (!folder.empty() && !fs::is_directory(fs::status(folder, ignored)))
        ::unlink(folder.c_str());
    if (fs::is_directory(fs::symlink_status(file, ignored)))
        removeFolderTree(file);
    makeWritable(file);
    createParentFolders(file, false);
}

std::ptrdiff_t readUpTo(int fd, void* buffer, std::size_t size)
{
    auto* bytes = static_cast<std::byte*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            break; // a FIFO that nobody writes to
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return std::ptrdiff_t(done);
}

std::optional<std::string> readFileStart(const fs::path& path, std::size_t limit, int& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    // In blocks, so that a small file never costs a buffer of the limit's size.
    constexpr std::size_t kBlock = 8192;
    std::string bytes;
    while (bytes.size() < limit) {
        const std::size_t had = bytes.size();
        const std::size_t wanted = std::min(kBlock, limit - had);
        bytes.resize(had + wanted);
        const std::ptrdiff_t got = readUpTo(fd, bytes.data() + had, wanted);
        if (got < 0) {
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        bytes.resize(had + std::size_t(got));
        if (std::size_t(got) < wanted)
            break;
    }
    ::close(fd);
    return bytes;
}

bool fileDigest(const fs::path& path, Md5Digest& digest)
{
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; only a plain file counts.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    Md5 md5;
    std::byte block[1024];
    for (;;) {
        const std::ptrdiff_t got = readUpTo(fd, block, sizeof block);
        if (got < 0) {
            // A digest of part of the file would be a wrong answer, not a smaller one.
            ::close(fd);
            return false;
        }
        md5.update(std::span(block, std::size_t(got)));
        if (std::size_t(got) < sizeof block)
            break;
    }
    ::close(fd);
    digest = md5.finish();
    return true;
}

Md5Digest md5Of(std::span<const std::byte> bytes)
{
    Md5 md5;
    md5.update(bytes);
    return md5.finish();
}

} // namespace sonavell
