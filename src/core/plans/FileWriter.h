#pragma once
// How the plan store puts bytes on disk: whole files written and synced, renamed into place,
// and the folder synced. Tests hand in writers that fail or stop the process at any step.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace sonavell {

class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Creates `path`, which must not exist yet, writes all of `bytes` and syncs the file to
    // the disk. Whatever stands at that name (a link above all) is never opened or followed:
    // the call fails with EEXIST. 0 on success, else the errno of the failed call.
    virtual int writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes) = 0;
    // Puts `from` in the place of `to` in one step (rename). 0 or errno.
    virtual int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Makes the latest renames in the folder durable. 0 or errno.
    virtual int syncFolder(const std::filesystem::path& folder) = 0;
};

// The writer of the real program: exclusive open/write/fsync/close, rename, fsync of the folder.
class PosixFileWriter : public FileWriter {
public:
    int writeFile(const std::filesystem::path& path, std::span<const std::byte> bytes) override;
    int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override;
    int syncFolder(const std::filesystem::path& folder) override;
};

// One PosixFileWriter for the whole process.
FileWriter& defaultFileWriter();

// A whole file of the folder replaced all or nothing: a temporary beside it, written and
// synced by `writer`, renamed over the old one, the folder synced. 0 or the errno of the
// failed step; the temporary never stays behind.
int replaceWholeFile(const std::filesystem::path& folder, const char* fileName, std::string_view text,
                     FileWriter& writer = defaultFileWriter());

// The bytes of a whole small file such as replaceWholeFile writes. A file that is not there
// is no error (`missing`); any other failure to open it gives its errno.
struct WholeFile {
    std::string bytes;
    bool missing = false;
    int error = 0;
};
WholeFile readWholeFile(const std::filesystem::path& file);

} // namespace sonavell
