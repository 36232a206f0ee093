#include "plans/PlanFiles.h"

#include "calendar/Calendar.h"
#include "text/Text.h"
#include "plans/FileLock.h"
#include "plans/Folders.h"
#include "plans/RecordCodec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavell {
namespace fs = std::filesystem;

namespace {

// Files of these sizes or more are deleted at load, never read.
constexpr std::uintmax_t kCountFileLimit = 1'048'576;
constexpr std::uintmax_t kDataFileLimit = 8'388'608;
constexpr std::size_t kCountFileSize = 20; // int32 count, then the 16-byte MD5 of the data file

using Bytes = std::vector<std::byte>;

// Held exclusively by a save for its whole pair and shared by a load, so that two running
// copies never interleave their renames and no load sees half of another's save.
constexpr char kLockFileName[] = ".sonavell.lock";
constexpr std::string_view kTemporarySuffix = ".tmp";

struct KindPaths {
    KindPaths(const fs::path& folder, PlanKind kind)
        : count(folder / countFileName(kind))
        , data(folder / dataFileName(kind))
    {
    }
    fs::path count;
    fs::path data;
};

// A save writes both files under names of its own, "<file>.<pid>-<n>.tmp", then renames them
// into place. A crash between the two renames leaves the count file that matches the new data
// file under such a name, where load and the next save look for it.
fs::path uniqueTemporary(const fs::path& file)
{
    static std::atomic<unsigned> serial {0};
    return file.parent_path()
        / (file.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial)
           + std::string(kTemporarySuffix));
}

bool isTemporaryOf(const fs::path& file, const std::string& name)
{
    const std::string prefix = file.filename().string() + ".";
    return name.size() > prefix.size() + kTemporarySuffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - kTemporarySuffix.size(), kTemporarySuffix.size(), kTemporarySuffix) == 0;
}

// The temporaries of `file` in its folder, whatever they are (links included).
std::vector<fs::path> temporariesOf(const fs::path& file)
{
    std::vector<fs::path> found;
    std::error_code ignored;
    for (auto it = fs::directory_iterator(file.parent_path(), ignored); it != fs::directory_iterator();
         it.increment(ignored)) {
        if (isTemporaryOf(file, it->path().filename().string()))
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool isOversize(const fs::path& path, std::uintmax_t limit)
{
    std::error_code ignored;
    // A folder, a missing file or a link are left alone; only a file of that name counts.
    if (!fs::is_regular_file(fs::symlink_status(path, ignored)))
        return false;
    const std::uintmax_t size = fs::file_size(path, ignored);
    return !ignored && size >= limit;
}

void deleteIfOversize(const fs::path& path, std::uintmax_t limit)
{
    std::error_code ignored;
    if (isOversize(path, limit))
        fs::remove(path, ignored);
}

// At most maxBytes from the start of a plain file; nullopt when it cannot be read.
std::optional<Bytes> readPrefix(const fs::path& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    Bytes bytes(std::min<std::size_t>(maxBytes, std::size_t(info.st_size)));
    const std::ptrdiff_t got = readUpTo(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    bytes.resize(std::size_t(got));
    return bytes;
}

// The data file read whole. One read serves both the digest and the records, so the records
// are exactly the bytes that the digest vouched for.
std::optional<Bytes> readDataFile(const fs::path& path)
{
    std::optional<Bytes> bytes = readPrefix(path, kDataFileLimit);
    // It grew past the limit after the size check: as unreadable as an oversize file.
    if (bytes && bytes->size() >= kDataFileLimit)
        return std::nullopt;
    return bytes;
}

// The record count of a count file whose digest is `digest`; nullopt for a short, unreadable
// or mismatching one.
std::optional<std::int32_t> matchingCount(const fs::path& countPath, const Md5Digest& digest)
{
    const std::optional<Bytes> bytes = readPrefix(countPath, kCountFileSize);
    if (!bytes || bytes->size() < kCountFileSize)
        return std::nullopt;
    if (std::memcmp(bytes->data() + 4, digest.data(), digest.size()) != 0)
        return std::nullopt;
    std::int32_t count = 0;
    std::memcpy(&count, bytes->data(), sizeof count);
    return count;
}

enum class Verdict { append, skip, stop };

bool isValidTimeOfDay(std::int32_t hour, std::int32_t minute)
{
    // As unsigned numbers, so that negative values fail too.
    return std::uint32_t(hour) <= 23 && std::uint32_t(minute) <= 59;
}

bool isValidRange(const DateRange& range)
{
    return isValidCalendarValue(range.start) && isValidCalendarValue(range.end);
}

void clearRandomOrderOfFile(PlanContent& content)
{
    // Only a folder has an order to choose.
    if (!content.isFolder)
        content.randomOrder = false;
}

void clearTimeOfDay(SystemTime& t)
{
    t.hour = 0;
    t.minute = 0;
    t.second = 0;
    t.milliseconds = 0;
}

Verdict check(OncePlan& plan, const SystemTime& loadTime)
{
    if (!isValidCalendarValue(plan.fireAt))
        return Verdict::stop;
    clearRandomOrderOfFile(plan.content);
    // Its minute has passed: it can never fire, and the scheduler would only remove it.
    return compareTimes(plan.fireAt, loadTime) < 0 ? Verdict::skip : Verdict::append;
}

template <class Periodic>
Verdict checkPeriodic(Periodic& plan)
{
    if (!isValidTimeOfDay(plan.hour, plan.minute))
        return Verdict::stop;
    clearRandomOrderOfFile(plan.content);
    // Checked even when limitDateRange is 0: the dates are kept for when the limit is switched on.
    return isValidRange(plan.dateRange) ? Verdict::append : Verdict::stop;
}

Verdict check(EverydayPlan& plan, const SystemTime&)
{
    return checkPeriodic(plan);
}

Verdict check(EveryweekPlan& plan, const SystemTime&)
{
    return checkPeriodic(plan);
}

Verdict check(EverymonthPlan& plan, const SystemTime&)
{
    if (std::uint32_t(plan.dayOfMonth) - 1 > 30)
        return Verdict::stop;
    return checkPeriodic(plan);
}

Verdict check(HolidayRange& holiday, const SystemTime&)
{
    // Only the dates of a holiday count; stored times of day are dropped, not refused.
    DateRange range = holiday.dateRange;
    clearTimeOfDay(range.start);
    clearTimeOfDay(range.end);
    holiday.dateRange = range;
    if (!isValidRange(range))
        return Verdict::stop;
    return compareTimes(range.start, range.end) <= 0 ? Verdict::append : Verdict::stop;
}

SaveResult writeFailure(const fs::path& path, std::u16string_view reason)
{
    return {false, u"写文件失败：\n" + fromPath(path) + u"\n\n" + std::u16string(reason)};
}

SaveResult writeFailure(const fs::path& path, int error)
{
    return writeFailure(path, fromUtf8(std::generic_category().message(error)));
}

void removeTemporary(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The record count from the first count file among `candidates` that matches `digest`, and
// that file.
std::optional<std::pair<std::int32_t, fs::path>> firstMatchingCount(const std::vector<fs::path>& candidates,
                                                                    const Md5Digest& digest)
{
    for (const fs::path& candidate : candidates) {
        std::error_code ignored;
        // Only a plain file counts: a link at a temporary name is nothing a save of ours left.
        if (!fs::is_regular_file(fs::symlink_status(candidate, ignored)))
            continue;
        if (const std::optional<std::int32_t> count = matchingCount(candidate, digest))
            return std::pair(*count, candidate);
    }
    return std::nullopt;
}

bool isPresent(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// The pair as a load that read `data` (nullopt: no readable data file) finds it.
PairOnDisk pairFound(const KindPaths& paths, const std::optional<Bytes>& data, const Md5Digest& digest,
                     bool countMatches)
{
    if (!data)
        return {isPresent(paths.count) || isPresent(paths.data) ? PlanPair::State::damaged : PlanPair::State::absent, {}};
    return {countMatches ? PlanPair::State::complete : PlanPair::State::damaged, digest};
}

PairOnDisk readPairOnDisk(const KindPaths& paths)
{
    const std::optional<Bytes> data = readDataFile(paths.data);
    if (!data)
        return pairFound(paths, data, {}, false);
    const Md5Digest digest = md5Of(*data);
    const bool matches = matchingCount(paths.count, digest) || firstMatchingCount(temporariesOf(paths.count), digest);
    return pairFound(paths, data, digest, matches);
}

// A crash between the two renames of an earlier save leaves the new data file beside the old
// count file, with the count file that matches it still under its temporary name; load reads
// that one. Removing the temporaries would destroy it, so that save is finished first. Then
// every temporary left is a crashed save's: no save runs beside the caller, who holds the
// folder's lock exclusively.
int settleEarlierSaves(const KindPaths& paths, FileWriter& writer)
{
    const std::vector<fs::path> countTemporaries = temporariesOf(paths.count);
    if (!countTemporaries.empty()) {
        if (const std::optional<Bytes> data = readDataFile(paths.data)) {
            const Md5Digest digest = md5Of(*data);
            if (!matchingCount(paths.count, digest)) {
                if (const auto match = firstMatchingCount(countTemporaries, digest)) {
                    if (const int error = writer.replaceFile(match->second, paths.count))
                        return error;
                }
            }
        }
    }
    for (const fs::path* file : {&paths.count, &paths.data}) {
        for (const fs::path& temporary : temporariesOf(*file))
            removeTemporary(temporary);
    }
    return 0;
}


// Both files of a kind, all or nothing: the data file `data` holding `count` records and its
// count file. Every step on the disk is here. With `expected`, only over that pair; `written`
// is the pair that loads once the new data file is in place.
SaveResult writePair(const KindPaths& paths, std::span<const std::byte> data, std::int32_t count,
                     FileWriter& writer, const fs::path& planFolder, const std::optional<PairOnDisk>& expected,
                     std::optional<PairOnDisk>& written)
{
    for (const fs::path* path : {&paths.count, &paths.data})
        clearWayForFile(*path);
    // A folder where the lock file cannot be made cannot take the pair either; the save goes
    // on unlocked and reports the failure of the write itself.
    const FileLock lock(planFolder / kLockFileName, FileLock::Mode::exclusive);
    if (const int error = settleEarlierSaves(paths, writer))
        return writeFailure(paths.count, error);
    // Checked under the lock, so that no save of another running copy falls in between; a
    // sync tool takes no lock, but renames each file into place whole.
    if (expected && readPairOnDisk(paths) != *expected) {
        SaveResult changed = writeFailure(paths.data, u"读入之后已被其他程序或其他电脑修改");
        changed.changedOnDisk = true;
        return changed;
    }
    const fs::path dataTemp = uniqueTemporary(paths.data);
    const fs::path countTemp = uniqueTemporary(paths.count);

    std::byte countFile[kCountFileSize];
    const Md5Digest digest = md5Of(data);
    std::memcpy(countFile, &count, sizeof count);
    std::memcpy(countFile + sizeof count, digest.data(), digest.size());

    // Until the data file is renamed the old pair stands untouched, so every failure up to
    // then only has to remove the temporaries.
    if (const int error = writer.writeFile(dataTemp, data)) {
        removeTemporary(dataTemp);
        return writeFailure(paths.data, error);
    }
    if (const int error = writer.writeFile(countTemp, countFile)) {
        removeTemporary(dataTemp);
        removeTemporary(countTemp);
        return writeFailure(paths.count, error);
    }
    if (const int error = writer.replaceFile(dataTemp, paths.data)) {
        removeTemporary(dataTemp);
        removeTemporary(countTemp);
        return writeFailure(paths.data, error);
    }
    written = PairOnDisk {PlanPair::State::complete, digest};
    // The new data file is in place and the temporary count file matches it: load finds the
    // new list from here on, even if this rename fails or never happens.
    if (const int error = writer.replaceFile(countTemp, paths.count))
        return writeFailure(paths.count, error);
    // Some file systems cannot sync a folder; the renames are done and visible either way.
    writer.syncFolder(planFolder);
    return {};
}

} // namespace

PlanFiles::PlanFiles(fs::path planFolder, const Clock& clock, FileWriter& writer)
    : m_planFolder(std::move(planFolder))
    , m_clock(clock)
    , m_writer(&writer)
{
}

struct PlanFiles::DataFileRead {
    std::optional<Bytes> data;
    Md5Digest digest {};
};

PlanFiles::DataFileRead PlanFiles::readAndDigest(const fs::path& dataFile)
{
    DataFileRead read {readDataFile(dataFile)};
    if (read.data)
        read.digest = md5Of(*read.data);
    return read;
}

template <class Record>
void PlanFiles::loadList(std::vector<Record>& list, RecordTextSharing& sharing, DataFileRead* readAhead)
{
    constexpr PlanKind kind = kKindOf<Record>;
    constexpr std::size_t imageSize = kImageSize<Record>;
    const KindPaths paths(m_planFolder, kind);
    // Without a folder there is nothing to read, and the lock file would be the first file.
    std::error_code ignored;
    std::optional<PairOnDisk>& onDisk = m_onDisk[std::size_t(kind)];
    m_wroteLast[std::size_t(kind)] = false;
    if (!fs::is_directory(fs::status(m_planFolder, ignored))) {
        onDisk = PairOnDisk {};
        return;
    }
    // A store that leaves the files alone does not make the lock file either.
    const FileLock lock(m_planFolder / kLockFileName, FileLock::Mode::shared,
                        m_leaveFilesAlone ? FileLock::IfMissing::goUnlocked : FileLock::IfMissing::create);
    if (m_leaveFilesAlone) {
        // The same list as after the deletion: none.
        if (isOversize(paths.count, kCountFileLimit) || isOversize(paths.data, kDataFileLimit))
            return;
    } else {
        deleteIfOversize(paths.count, kCountFileLimit);
        deleteIfOversize(paths.data, kDataFileLimit);
    }
    const SystemTime loadTime = m_clock.localTime();

    // An oversize file read ahead came back empty, as the one deleted above would read.
    const DataFileRead read = readAhead ? std::move(*readAhead) : readAndDigest(paths.data);
    const std::optional<Bytes>& data = read.data;
    const Md5Digest& digest = read.digest;
    std::optional<std::int32_t> count;
    if (data) {
        count = matchingCount(paths.count, digest);
        if (!count) {
            if (const auto match = firstMatchingCount(temporariesOf(paths.count), digest))
                count = match->first;
        }
    }
    onDisk = pairFound(paths, data, digest, count.has_value());
    if (!count)
        return;

    // A count beyond the whole records of the file stops at the file's end, as a short read.
    const std::size_t available = data->size() / imageSize;
    const std::size_t wanted = std::min(std::size_t(std::max(*count, 0)), available);
    list.reserve(list.size() + wanted);
    sharing.names.reserve(sharing.names.size() + wanted);
    if constexpr (!std::is_same_v<Record, HolidayRange>)
        sharing.paths.reserve(sharing.paths.size() + wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        Record record;
        decodeRecord(std::span(*data).subspan(i * imageSize, imageSize), record, sharing);
        switch (check(record, loadTime)) {
        case Verdict::stop:
            return;
        case Verdict::skip:
            if constexpr (std::is_same_v<Record, OncePlan>)
                m_expiredAtLoad.push_back(record);
            continue;
        case Verdict::append:
            list.push_back(std::move(record));
            break;
        }
    }
}

template <class Record>
SaveResult PlanFiles::save(const std::vector<Record>& list)
{
    constexpr std::size_t imageSize = kImageSize<Record>;
    const KindPaths paths(m_planFolder, kKindOf<Record>);
    // Load deletes a data file of this size, so writing it would lose the whole kind at the
    // next start; the old pair is kept instead.
    if (list.size() * imageSize >= kDataFileLimit)
        return writeFailure(paths.data, EFBIG);
    // A record the load would stop at would lose itself and every record after it at the
    // next start: the old pair is kept instead.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Record checked = list[i];
        if (check(checked, SystemTime {}) == Verdict::stop)
            return writeFailure(paths.data, u"第 " + decimal(std::int64_t(i + 1))
                                    + u" 条记录的日期或时间无效：读回时它和其后的记录都会丢失，所以没有保存。");
    }
    Bytes image(list.size() * imageSize);
    for (std::size_t i = 0; i < list.size(); ++i)
        encodeRecord(list[i], std::span(image).subspan(i * imageSize, imageSize));
    std::optional<PairOnDisk> written;
    SaveResult result = writePair(paths, image, std::int32_t(list.size()), *m_writer, m_planFolder,
                                  m_onDisk[std::size_t(kKindOf<Record>)], written);
    if (written) {
        m_onDisk[std::size_t(kKindOf<Record>)] = written;
        m_wroteLast[std::size_t(kKindOf<Record>)] = true;
    }
    return result;
}

void PlanFiles::load(std::span<const PlanKind> kinds, PlanListTuple& lists, const std::function<void(PlanKind)>& loaded)
{
    // Reading a data file and its digest take longer than decoding it, so the files of the
    // later kinds are read on threads of their own meanwhile, under one shared lock held over
    // the whole load, so that no save of ours falls between a read and its count file.
    std::error_code ignored;
    std::optional<FileLock> lock;
    std::vector<std::future<DataFileRead>> readsAhead;
    if (kinds.size() > 1 && fs::is_directory(fs::status(m_planFolder, ignored))) {
        lock.emplace(m_planFolder / kLockFileName, FileLock::Mode::shared,
                     m_leaveFilesAlone ? FileLock::IfMissing::goUnlocked : FileLock::IfMissing::create);
        for (const PlanKind kind : kinds.subspan(1))
            readsAhead.push_back(std::async(std::launch::async, readAndDigest, KindPaths(m_planFolder, kind).data));
    }
    RecordTextSharing sharing;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        std::optional<DataFileRead> readAhead;
        if (i > 0 && !readsAhead.empty())
            readAhead = readsAhead[i - 1].get();
        // Names are shared within a list only: the same name in two kinds is rare, and a table
        // of every name of the load would cost more time than it saves.
        sharing.names = TextSharing();
        visitKind(kinds[i], [&](auto tag) {
            loadList(std::get<std::size_t(decltype(tag)::value)>(lists), sharing, readAhead ? &*readAhead : nullptr);
        });
        loaded(kinds[i]);
    }
}

bool PlanFiles::matchesFiles(PlanKind kind) const
{
    const std::optional<PairOnDisk>& known = m_onDisk[std::size_t(kind)];
    if (!known)
        return true;
    std::error_code ignored;
    if (!fs::is_directory(fs::status(m_planFolder, ignored)))
        return *known == PairOnDisk {};
    const FileLock lock(m_planFolder / kLockFileName, FileLock::Mode::shared, FileLock::IfMissing::goUnlocked);
    return readPairOnDisk(KindPaths(m_planFolder, kind)) == *known;
}

void PlanFiles::cleanUpInterruptedSaves()
{
    std::error_code ignored;
    if (!fs::is_directory(fs::status(m_planFolder, ignored)))
        return;
    const FileLock lock(m_planFolder / kLockFileName, FileLock::Mode::exclusive);
    for (const PlanKind kind : kAllPlanKinds)
        settleEarlierSaves(KindPaths(m_planFolder, kind), *m_writer);
}

template SaveResult PlanFiles::save(const std::vector<OncePlan>&);
template SaveResult PlanFiles::save(const std::vector<EverydayPlan>&);
template SaveResult PlanFiles::save(const std::vector<EveryweekPlan>&);
template SaveResult PlanFiles::save(const std::vector<EverymonthPlan>&);
template SaveResult PlanFiles::save(const std::vector<HolidayRange>&);

} // namespace sonavell
