#include "plans/FileWriter.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace sonavell {

int PosixFileWriter::writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    // O_EXCL with O_NOFOLLOW: a link planted at a temporary name must not carry the data to
    // wherever it points.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += std::size_t(written);
    }
    // Without the sync a power cut after the rename could leave the new name on empty blocks.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // close reports late write errors of some file systems (NFS), so its result counts too.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

int PosixFileWriter::replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int PosixFileWriter::syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

FileWriter& defaultFileWriter()
{
    static PosixFileWriter writer;
    return writer;
}

int replaceWholeFile(const std::filesystem::path& folder, const char* fileName, std::string_view text,
                     FileWriter& writer)
{
    const std::filesystem::path file = folder / fileName;
    const std::filesystem::path temporary = folder / (std::string(fileName) + "." + std::to_string(::getpid()) + ".tmp");
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    int error = writer.writeFile(temporary, std::as_bytes(std::span(text.data(), text.size())));
    if (error == 0)
        error = writer.replaceFile(temporary, file);
    if (error != 0) {
        std::filesystem::remove(temporary, ignored);
        return error;
    }
    writer.syncFolder(folder);
    return 0;
}

WholeFile readWholeFile(const std::filesystem::path& file)
{
    WholeFile whole;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            whole.missing = true;
        else
            whole.error = errno ? errno : EIO;
        return whole;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    whole.bytes = std::move(bytes).str();
    return whole;
}

} // namespace sonavell
