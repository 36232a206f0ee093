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
    return bytes && bytes->size() == kCountFileSize && std::memcmp(bytes->data() + 4, digest.data(), digest.size()) == 0;
}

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
    if (!data || data->size() >= kDataFileLimit)
        return pair;
    const Md5Digest digest = md5Of(std::as_bytes(std::span(data->data(), data->size())));
    std::filesystem::path temporaryCount = countFile;
    temporaryCount += ".tmp";
    if (countMatches(countFile, digest) || countMatches(temporaryCount, digest)) {
        pair.state = PlanPair::State::complete;
        pair.digest = digest;
    }
    return pair;
}

PlanPairStamp stampPlanPair(const std::filesystem::path& planFolder, PlanKind kind)
{
    std::filesystem::path temporaryCount = planFolder / countFileName(kind);
    temporaryCount += ".tmp";
    const std::filesystem::path paths[] = {planFolder / countFileName(kind), planFolder / dataFileName(kind), temporaryCount};
    PlanPairStamp stamp;
    for (std::size_t i = 0; i < stamp.files.size(); ++i) {
        struct stat info {};
        if (::lstat(paths[i].c_str(), &info) != 0)
            continue;
        stamp.files[i] = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                          std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    return stamp;
}

} // namespace sonavell
