// Stand-in for the folder helpers until the plan store's own implementation is merged.
#include "plans/Folders.h"

#include <system_error>

namespace sonavell {

// Walks the parent path from its root, so for a/b/c.txt it creates a, then a/b. A folder that
// exists or cannot be created is passed over silently; callers learn of a failure only when they
// use the path.
void createParentFolders(const std::filesystem::path& path, bool createLast)
{
    std::error_code ignored;
    std::filesystem::path prefix;
    std::filesystem::path parent = path.parent_path();
    for (const auto& part : parent) {
        prefix /= part;
        std::filesystem::create_directory(prefix, ignored);
    }
    if (createLast)
        std::filesystem::create_directory(path, ignored);
}

void removeFolderTree(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void makeWritable(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
}

// A non-folder at the immediate parent's place is removed, even a dangling link, while a link to a
// folder stays because status follows it.
void clearWayForFile(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path folder = file.parent_path();
    const auto folderStatus = std::filesystem::symlink_status(folder, error);
    if (!error && std::filesystem::exists(folderStatus) && !std::filesystem::is_directory(std::filesystem::status(folder, error))) {
        makeWritable(folder);
        std::filesystem::remove(folder, error);
    }
    // symlink_status does not follow links, so only a real folder is deleted with its contents; a
    // link to one goes to the branch below.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, error)))
        removeFolderTree(file);
    else if (std::filesystem::exists(file, error))
        makeWritable(file);
    createParentFolders(file, false);
}

} // namespace sonavell
