#pragma once
// Where the program's files live, and the helpers that clear the way before a write.

#include "plans/Md5.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <span>

namespace sonavell {

// XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs),
// else $HOME/Documents.
std::filesystem::path documentsFolder();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::filesystem::path appDataFolder();
// documentsFolder()/Sonavell: the ten plan files.
std::filesystem::path planFolder();
// appDataFolder()/Sonavell: options.ini and playLog.txt.
std::filesystem::path settingsFolder();
// $XDG_CACHE_HOME/Sonavell, else $HOME/.cache/Sonavell: what can be made again (spoken
// clips, loudness analyses).
std::filesystem::path cacheFolder();

// Creates the folder named by the text before every "/" of the path, ignoring failures;
// with createLast, finally the path itself.
void createParentFolders(const std::filesystem::path& path, bool createLast);
// Deletes the folder with everything in it; failures are ignored.
void removeFolderTree(const std::filesystem::path& path);
// Makes an existing file owner-writable, the counterpart of clearing read-only attributes.
void makeWritable(const std::filesystem::path& path);
// Before a file is written: a non-folder where its folder must be is deleted, a folder where
// the file must be is removed with its contents, the file is made writable, and missing
// parent folders are created.
void clearWayForFile(const std::filesystem::path& file);

// Reads from `fd` until `size` bytes are in, the file ends, or a FIFO has nothing more to
// give; interrupted reads go on. The number of bytes read, or -1 with errno set.
std::ptrdiff_t readUpTo(int fd, void* buffer, std::size_t size);

// At most `limit` bytes from the start of the file; nullopt (and `error` set to the errno)
// when it cannot be read. Whatever stands at the path, the caller must not hang on it:
// O_NONBLOCK keeps a FIFO from blocking the open, and the limit keeps a device that never
// ends from filling the memory.
std::optional<std::string> readFileStart(const std::filesystem::path& path, std::size_t limit, int& error);

// MD5 of the whole file; false (and `digest` untouched) when it cannot be opened.
bool fileDigest(const std::filesystem::path& path, Md5Digest& digest);
// MD5 of bytes in memory.
Md5Digest md5Of(std::span<const std::byte> bytes);

} // namespace sonavell
