/*
 * Judges from the disk whether a kind's count file and data file belong together, without decoding
 * a record. checkPlanPair digests the whole data file and looks for a count file holding that
 * digest, first under the final name, then among leftover temporaries. stampPlanPair reads
 * metadata only, so two stamps can be compared without digesting anything.
 */
#include "plans/PlanPair.h"

#include "plans/Folders.h"

#include <cstring>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace sonavell {
namespace {

// The limits of the store's load: a larger file is never read as plans.
constexpr std::size_t kDataFileLimit = 8'388'608;
constexpr std::size_t kCountFileSize = 20; // int32 count, then the data file's MD5

bool countMatches(const std::filesystem::path& countFile, const Md5Digest& digest)
{
    int error = 0;
    const std::optional<std::string> bytes = readFileStart(countFile, kCountFileSize, error);
    // The digest starts at byte 4, after the count, which is not looked at; a shorter file fails
    // before the compare could run past its end.
    return bytes && bytes->size() == kCountFileSize && std::memcmp(bytes->data() + 4, digest.data(), digest.size()) == 0;
}

// Asks about the link itself, so a dangling link counts as present.
bool isPresent(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace

PlanPair checkPlanPair(const std::filesystem::path& planFolder, PlanKind kind)
{
    const std::filesystem::path countFile = planFolder / countFileName(kind);
    const std::filesystem::path dataFile = planFolder / dataFileName(kind);
    PlanPair pair;
    if (!isPresent(countFile) && !isPresent(dataFile))
        return pair;
    pair.state = PlanPair::State::damaged;
    int error = 0;
    const std::optional<std::string> data = readFileStart(dataFile, kDataFileLimit, error);
    // The read is capped at the limit, so getting 8388608 bytes means the file is at least that
    // large.
    if (!data || data->size() >= kDataFileLimit)
        return pair;
    const Md5Digest digest = md5Of(std::as_bytes(std::span(data->data(), data->size())));
    bool matches = countMatches(countFile, digest);
    // A save cut off between its renames leaves the matching count file under a temporary
    // name of its own ("<count file>.<...>.tmp"), and the store loads that pair.
    const std::string prefix = std::string(countFileName(kind)) + ".";
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(planFolder, ignored); !matches && it != std::filesystem::directory_iterator();
         it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        // With the prefix "once_c." (7 characters) a name needs more than 11: "once_c.12-1.tmp"
        // passes, "once_c.tmp" does not.
        if (name.size() > prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".tmp")
            && std::filesystem::is_regular_file(it->symlink_status(ignored)))
            matches = countMatches(it->path(), digest);
    }
    if (matches) {
        pair.state = PlanPair::State::complete;
        pair.digest = digest;
    }
    return pair;
}

PlanPairStamp stampPlanPair(const std::filesystem::path& planFolder, PlanKind kind)
{
    const std::filesystem::path paths[] = {planFolder / countFileName(kind), planFolder / dataFileName(kind)};
    PlanPairStamp stamp;
    for (std::size_t i = 0; i < stamp.files.size(); ++i) {
        struct stat info {};
        // A link is stamped itself, not its target; on failure the entry keeps its defaults, size
        // -1 among them.
        if (::lstat(paths[i].c_str(), &info) != 0)
            continue;
        stamp.files[i] = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                          std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    return stamp;
}

} // namespace sonavell
