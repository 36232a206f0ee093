#include "plans/PlanStore.h"

#include "calendar/Calendar.h"
#include "text/Text.h"
#include "plans/Folders.h"
#include "plans/NameCollation.h"
#include "plans/RecordCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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

struct KindPaths {
    KindPaths(const fs::path& folder, PlanKind kind)
        : count(folder / countFileName(kind))
        , data(folder / dataFileName(kind))
        , countTemp(folder / (std::string(countFileName(kind)) + ".tmp"))
        , dataTemp(folder / (std::string(dataFileName(kind)) + ".tmp"))
    {
    }
    fs::path count;
    fs::path data;
    // A save writes both files under these names, then renames them into place. The names are
    // fixed so that a load after a crash between the two renames finds the new count file.
    fs::path countTemp;
    fs::path dataTemp;
};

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
    t.wHour = 0;
    t.wMinute = 0;
    t.wSecond = 0;
    t.wMilliseconds = 0;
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
    clearTimeOfDay(holiday.dateRange.start);
    clearTimeOfDay(holiday.dateRange.end);
    if (!isValidRange(holiday.dateRange))
        return Verdict::stop;
    return compareTimes(holiday.dateRange.start, holiday.dateRange.end) <= 0 ? Verdict::append : Verdict::stop;
}

SaveResult writeFailure(const fs::path& path, int error)
{
    return {false, u"写文件失败：\n" + fromPath(path) + u"\n\n" + fromUtf8(std::generic_category().message(error))};
}

void removeTemporary(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

// A crash between the two renames of an earlier save leaves the new data file beside the old
// count file, with the count file that matches it still under its temporary name; load reads
// that one. Writing a new temporary would destroy it, so that save is finished first.
int finishInterruptedSave(const KindPaths& paths, FileWriter& writer)
{
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(paths.countTemp, ignored)))
        return 0;
    const std::optional<Bytes> data = readDataFile(paths.data);
    if (!data)
        return 0;
    const Md5Digest digest = md5Of(*data);
    if (matchingCount(paths.count, digest) || !matchingCount(paths.countTemp, digest))
        return 0;
    return writer.replaceFile(paths.countTemp, paths.count);
}


// Both files of a kind, all or nothing: the data file `data` holding `count` records and its
// count file. Every step on the disk is here.
SaveResult writePair(const KindPaths& paths, std::span<const std::byte> data, std::int32_t count,
                     FileWriter& writer, const fs::path& planFolder)
{
    for (const fs::path* path : {&paths.count, &paths.data, &paths.countTemp, &paths.dataTemp})
        clearWayForFile(*path);
    if (const int error = finishInterruptedSave(paths, writer))
        return writeFailure(paths.count, error);

    std::byte countFile[kCountFileSize];
    const Md5Digest digest = md5Of(data);
    std::memcpy(countFile, &count, sizeof count);
    std::memcpy(countFile + sizeof count, digest.data(), digest.size());

    // Until the data file is renamed the old pair stands untouched, so every failure up to
    // then only has to remove the temporaries.
    if (const int error = writer.writeFile(paths.dataTemp, data)) {
        removeTemporary(paths.dataTemp);
        return writeFailure(paths.data, error);
    }
    if (const int error = writer.writeFile(paths.countTemp, countFile)) {
        removeTemporary(paths.dataTemp);
        removeTemporary(paths.countTemp);
        return writeFailure(paths.count, error);
    }
    if (const int error = writer.replaceFile(paths.dataTemp, paths.data)) {
        removeTemporary(paths.dataTemp);
        removeTemporary(paths.countTemp);
        return writeFailure(paths.data, error);
    }
    // The new data file is in place and the temporary count file matches it: load finds the
    // new list from here on, even if this rename fails or never happens.
    if (const int error = writer.replaceFile(paths.countTemp, paths.count))
        return writeFailure(paths.count, error);
    // Some file systems cannot sync a folder; the renames are done and visible either way.
    writer.syncFolder(planFolder);
    return {};
}

} // namespace

PlanStore::PlanStore(fs::path planFolder, const Clock& clock, FileWriter& writer)
    : m_planFolder(std::move(planFolder))
    , m_clock(clock)
    , m_writer(&writer)
{
}

template <class Record>
void PlanStore::loadList(std::vector<Record>& list)
{
    constexpr PlanKind kind = kKindOf<Record>;
    constexpr std::size_t imageSize = kImageSize<Record>;
    const KindPaths paths(m_planFolder, kind);
    if (m_leaveFilesAlone) {
        // The same list as after the deletion: none.
        if (isOversize(paths.count, kCountFileLimit) || isOversize(paths.data, kDataFileLimit))
            return;
    } else {
        deleteIfOversize(paths.count, kCountFileLimit);
        deleteIfOversize(paths.data, kDataFileLimit);
    }
    const SystemTime loadTime = m_clock.localTime();

    const std::optional<Bytes> data = readDataFile(paths.data);
    if (!data)
        return;
    const Md5Digest digest = md5Of(*data);
    std::optional<std::int32_t> count = matchingCount(paths.count, digest);
    if (!count)
        count = matchingCount(paths.countTemp, digest);
    if (!count)
        return;

    // A count beyond the whole records of the file stops at the file's end, as a short read.
    const std::size_t available = data->size() / imageSize;
    const std::size_t wanted = std::min(std::size_t(std::max(*count, 0)), available);
    list.reserve(list.size() + wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        Record record;
        decodeRecord(std::span(*data).subspan(i * imageSize, imageSize), record);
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
SaveResult PlanStore::saveList(const std::vector<Record>& list) const
{
    constexpr std::size_t imageSize = kImageSize<Record>;
    const KindPaths paths(m_planFolder, kKindOf<Record>);
    // Load deletes a data file of this size, so writing it would lose the whole kind at the
    // next start; the old pair is kept instead.
    if (list.size() * imageSize >= kDataFileLimit)
        return writeFailure(paths.data, EFBIG);
    Bytes image(list.size() * imageSize);
    for (std::size_t i = 0; i < list.size(); ++i)
        encodeRecord(list[i], std::span(image).subspan(i * imageSize, imageSize));
    return writePair(paths, image, std::int32_t(list.size()), *m_writer, m_planFolder);
}

void PlanStore::changed(PlanKind kind)
{
    ++m_revision;
    ++m_kindRevisions[std::size_t(kind)];
    for (PlanStoreObserver* observer : m_observers)
        observer->planListChanged(kind);
}

void PlanStore::addObserver(PlanStoreObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void PlanStore::removeObserver(PlanStoreObserver* observer)
{
    std::erase(m_observers, observer);
}

void PlanStore::load(PlanKind kind)
{
    visitKind(kind, [this](auto tag) { loadList(std::get<std::size_t(decltype(tag)::value)>(m_lists)); });
    changed(kind);
}

SaveResult PlanStore::save(PlanKind kind) const
{
    return visit(kind, [this](const auto& list) { return saveList(list); });
}

void PlanStore::erase(PlanKind kind, std::size_t first, std::size_t count)
{
    visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        if (first >= list.size())
            return;
        const std::size_t last = first + std::min(count, list.size() - first);
        list.erase(list.begin() + std::ptrdiff_t(first), list.begin() + std::ptrdiff_t(last));
    });
    changed(kind);
}

void PlanStore::erase(PlanKind kind, std::span<const std::size_t> positions)
{
    if (positions.empty())
        return;
    visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        std::size_t kept = 0;
        std::size_t doomed = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (doomed < positions.size() && positions[doomed] == i) {
                ++doomed;
                continue;
            }
            if (kept != i)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        list.erase(list.begin() + std::ptrdiff_t(kept), list.end());
    });
    changed(kind);
}

void PlanStore::setDisabled(PlanKind kind, std::size_t index, bool disabled)
{
    visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        if (index < list.size())
            list[index].disabled = disabled;
    });
    changed(kind);
}

void PlanStore::sortByName(PlanKind kind)
{
    visitKind(kind, [&](auto tag) {
        auto& list = std::get<std::size_t(decltype(tag)::value)>(m_lists);
        stableSortByName(list, [](const auto& record) { return record.name.view(); });
    });
    changed(kind);
}

std::size_t PlanStore::size(PlanKind kind) const
{
    return visit(kind, [](const auto& list) { return list.size(); });
}

} // namespace sonavell
