// Feeds arbitrary count and data files of one kind to PlanStore::load, then checks that what
// loaded keeps the record rules, that a save and a second load give the same list back, and
// that sorting by name leaves the list ordered.
//
// Input: byte 0 picks the kind (unless SONAVELL_FUZZ_KIND names one); byte 1 holds flags:
// bit 0 puts the data file's MD5 into the count file, so that the record checks are reached,
// bit 1 writes the count file under the temporary name that a crashed save leaves; bytes 2-3
// are the count file's length (little-endian); the count file's bytes follow, then the data
// file's.
//
// With SONAVELL_FUZZ_SEEDS=<folder> the program writes seed inputs of valid records there
// and ends.

#include "calendar/Calendar.h"
#include "calendar/Clock.h"
#include "plans/Folders.h"
#include "plans/NameCollation.h"
#include "plans/PlanStore.h"
#include "plans/RecordCodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sonavell;
namespace fs = std::filesystem;

// Time stands still at one moment, so a once plan that is still due at load cannot expire before
// the checks, the save or the second load.
class FixedClock final : public Clock {
public:
    SystemTime localTime() const override { return m_now; }
    // The third field is the weekday and the fourth the day: Monday 4 March 2024, 08:00:30.
    SystemTime m_now {2024, 3, 1, 4, 8, 0, 30, 0};
};

const FixedClock clock;
fs::path root;
fs::path folder;
// Empty means that each input picks its own kind.
std::optional<PlanKind> fixedKind;

// Aborts so that the fuzzer reports the input as a crash. An abort skips the atexit handlers, so
// the files of a failing input stay under root.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes have left its buffer
    // before a store opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

bool keepsRules(const PlanContent& content)
{
    // Random order is allowed only for a folder; a single file must have it off.
    return content.isFolder || !content.randomOrder;
}

bool keepsRules(const OncePlan& plan)
{
    // A plan due exactly at the clock's time still passes; one due a millisecond earlier must not
    // have been loaded.
    return isValidCalendarValue(plan.fireAt) && compareTimes(plan.fireAt, clock.localTime()) >= 0
        && keepsRules(plan.content);
}

template <class Periodic>
bool keepsPeriodicRules(const Periodic& plan)
{
    // Unlike the holiday rule, this does not compare the two dates with each other.
    return plan.hour >= 0 && plan.hour <= 23 && plan.minute >= 0 && plan.minute <= 59
        && isValidCalendarValue(plan.dateRange.start) && isValidCalendarValue(plan.dateRange.end)
        && keepsRules(plan.content);
}

bool keepsRules(const EverydayPlan& plan) { return keepsPeriodicRules(plan); }
bool keepsRules(const EveryweekPlan& plan) { return keepsPeriodicRules(plan); }
bool keepsRules(const EverymonthPlan& plan)
{
    return plan.dayOfMonth >= 1 && plan.dayOfMonth <= 31 && keepsPeriodicRules(plan);
}
bool keepsRules(const HolidayRange& holiday)
{
    // Both ends must lie at midnight, and the start may equal the end.
    const DateRange& r = holiday.dateRange;
    return isValidCalendarValue(r.start) && isValidCalendarValue(r.end) && compareTimes(r.start, r.end) <= 0
        && r.start.hour + r.start.minute + r.start.second + r.start.milliseconds == 0
        && r.end.hour + r.end.minute + r.end.second + r.end.milliseconds == 0;
}

// Loads, checks and saves through one store, then reads the saved files through a second one.
// Sorting comes last because it reorders the first store's list.
template <PlanKind K>
void exercise(std::int32_t storedCount, std::size_t dataSize)
{
    using Record = typename RecordOf<K>::type;
    PlanStore store(folder, clock);
    store.load(K);
    // A copy, since it must keep the loaded order and size for the comparisons after the save and
    // the sort.
    const std::vector<Record> list = store.list<K>();
    // The division rounds down: a data file of two and a half images may give at most two records.
    check(list.size() <= dataSize / kImageSize<Record>, "more records than the data file holds");
    check(storedCount >= 0 || list.empty(), "records loaded for a negative count");
    // The count is raised to 0 before the cast; as a std::size_t, -1 would be huge and the check
    // would pass for any list.
    check(list.size() <= std::size_t(std::max(storedCount, 0)), "more records than the count");
    for (const Record& record : list)
        check(keepsRules(record), "a loaded record breaks the rules");

    check(store.save(K).ok, "save failed");
    PlanStore again(folder, clock);
    again.load(K);
    check(again.list<K>() == list, "save and load changed the list");

    store.sortByName(K);
    const std::vector<Record>& sorted = store.list<K>();
    check(sorted.size() == list.size(), "sorting changed the size");
    // Starts at 1 to compare neighbours, so an empty or one-record list passes; equal names may
    // stand side by side.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        check(compareNames(sorted[i - 1].name, sorted[i].name) <= 0, "sorted out of order");
}

std::optional<PlanKind> kindNamed(const char* name)
{
    for (PlanKind kind : kAllPlanKinds) {
        std::string count(countFileName(kind));
        // Drops the last two characters of the count file's name; the rest must match exactly, or
        // the result is empty.
        if (count.substr(0, count.size() - 2) == name)
            return kind;
    }
    return std::nullopt;
}

// Record 0 is a single file and record 1 a folder in random order. Their names are out of
// alphabetical order, which gives the sort something to do.
template <class Record>
Record seedRecord(int i)
{
    Record record {};
    setText(record.name, i == 0 ? u"bell" : u"Alarm");
    if constexpr (std::is_same_v<Record, HolidayRange>) {
        record.dateRange = {{2024, 10, 2, 1, 0, 0, 0, 0}, {2024, 10, 1, 7, 0, 0, 0, 0}};
    } else {
        record.content.isFolder = i != 0;
        setText(record.content.contentPath, u"/home/user/music");
        record.content.limitValue = 300;
        record.content.randomOrder = i != 0;
        if constexpr (std::is_same_v<Record, OncePlan>) {
            // Later than the fixed clock's 2024, so the load has no reason to drop it as past.
            record.fireAt = SystemTime {2030, 9, 0, 1, 7, 30, 0, 0};
        } else {
            record.hour = 7;
            record.minute = 30;
            record.dateRange = {{2024, 1, 1, 1, 0, 0, 0, 0}, {2024, 12, 2, 31, 0, 0, 0, 0}};
            if constexpr (std::is_same_v<Record, EverymonthPlan>)
                record.dayOfMonth = 31;
        }
    }
    return record;
}

template <PlanKind K>
void writeSeeds(const fs::path& seeds)
{
    using Record = typename RecordOf<K>::type;
    std::string data(2 * kImageSize<Record>, '\0');
    const auto image = std::as_writable_bytes(std::span(data.data(), data.size()));
    encodeRecord(seedRecord<Record>(0), image.first(kImageSize<Record>));
    encodeRecord(seedRecord<Record>(1), image.last(kImageSize<Record>));
    for (std::uint8_t flags : {1, 3}) {
        std::string input;
        // Read back as an index into kAllPlanKinds, so a seed reaches its own kind only while the
        // enum values follow that array's order.
        input += char(K);
        input += char(flags);
        // Length 20, low byte first: 4 bytes of count and 16 of digest.
        input += char(20);
        input += char(0);
        input += std::string("\x02\0\0\0", 4) + std::string(16, '\0'); // the harness fills in the digest
        input += data;
        writeBytes(seeds / (std::string(dataFileName(K)) + "-" + std::to_string(flags)), input);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Comes before the seeds, because a fixed kind also limits which seeds are written. An unknown
    // name leaves every kind open.
    if (const char* name = std::getenv("SONAVELL_FUZZ_KIND"))
        fixedKind = kindNamed(name);
    if (const char* seeds = std::getenv("SONAVELL_FUZZ_SEEDS")) {
        fs::create_directories(seeds);
        const auto wanted = [](PlanKind kind) { return !fixedKind || *fixedKind == kind; };
        if (wanted(PlanKind::once))
            writeSeeds<PlanKind::once>(seeds);
        if (wanted(PlanKind::everyday))
            writeSeeds<PlanKind::everyday>(seeds);
        if (wanted(PlanKind::everyweek))
            writeSeeds<PlanKind::everyweek>(seeds);
        if (wanted(PlanKind::everymonth))
            writeSeeds<PlanKind::everymonth>(seeds);
        if (wanted(PlanKind::holiday))
            writeSeeds<PlanKind::holiday>(seeds);
        // Ends before the temporary folder is made, so there is nothing to remove.
        std::exit(0);
    }
    // Memory-backed when possible: every input writes and syncs a few files.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real path.
    std::string pattern = (base / "sonavell-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    root = pattern;
    folder = root / "Sonavell";
    fs::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    // The four header bytes must be there, or size - 4 below would wrap round.
    if (size < 4)
        return 0;
    const PlanKind kind = fixedKind.value_or(kAllPlanKinds[input[0] % kAllPlanKinds.size()]);
    const bool fixDigest = input[1] & 1;
    const bool asTemporary = input[1] & 2;
    // Cut to what is left: with 10 input bytes and a stated length of 20, the count file gets 6
    // bytes and the data file none.
    const std::size_t countLength = std::min<std::size_t>(input[2] | (input[3] << 8), size - 4);
    std::string countFile(reinterpret_cast<const char*>(input + 4), countLength);
    const std::string dataFile(reinterpret_cast<const char*>(input + 4 + countLength), size - 4 - countLength);

    if (fixDigest) {
        const Md5Digest digest = md5Of(std::as_bytes(std::span(dataFile.data(), dataFile.size())));
        // A short count file is padded with zeros to 20 bytes so that the digest fits at bytes 4
        // to 19; a longer one keeps its tail.
        countFile.resize(std::max<std::size_t>(countFile.size(), 20), '\0');
        std::memcpy(countFile.data() + 4, digest.data(), digest.size());
    }
    std::int32_t storedCount = 0;
    // Read after the padding, so a file lengthened above counts as complete. A shorter one leaves
    // the count at 0, and exercise then insists on an empty list.
    if (countFile.size() >= 20)
        std::memcpy(&storedCount, countFile.data(), sizeof storedCount);
    if (countFile.size() < 20)
        storedCount = 0;

    std::error_code ignored;
    // Clears what the previous input and its saves left, so that each result depends on its own
    // input alone.
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        fs::remove_all(entry.path(), ignored);
    const std::string countName(countFileName(kind));
    // Only one of the two names is written, so under the temporary name the load finds no regular
    // count file.
    writeBytes(folder / (asTemporary ? countName + ".tmp" : countName), countFile);
    writeBytes(folder / std::string(dataFileName(kind)), dataFile);

    // Turns the kind known at run time into the template argument that selects the record type.
    switch (kind) {
    case PlanKind::once: exercise<PlanKind::once>(storedCount, dataFile.size()); break;
    case PlanKind::everyday: exercise<PlanKind::everyday>(storedCount, dataFile.size()); break;
    case PlanKind::everyweek: exercise<PlanKind::everyweek>(storedCount, dataFile.size()); break;
    case PlanKind::everymonth: exercise<PlanKind::everymonth>(storedCount, dataFile.size()); break;
    case PlanKind::holiday: exercise<PlanKind::holiday>(storedCount, dataFile.size()); break;
    }
    return 0;
}
