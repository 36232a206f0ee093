// A save is all or nothing: whether a write fails after any number of bytes, a rename fails,
// or the process dies at any step, the next load gives the old list or the new one.

#include "plans/PlanStore.h"

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "PlanFixtures.h"
#include "TempHome.h"
#include "text/Text.h"
#include "plans/Folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace sonavell {
namespace {

namespace fs = std::filesystem;
using test::sameRecords;
using test::sampleList;
using test::TempHome;

// Writes at most `budget` bytes over all files, then fails as a full disk does.
class FailAfterBytes : public PosixFileWriter {
public:
    explicit FailAfterBytes(std::size_t budget) : m_budget(budget) {}
    int writeFile(const fs::path& path, std::span<const std::byte> bytes) override
    {
        if (bytes.size() <= m_budget) {
            m_budget -= bytes.size();
            return PosixFileWriter::writeFile(path, bytes);
        }
        test::writeFile(path, std::string(reinterpret_cast<const char*>(bytes.data()), m_budget));
        m_budget = 0;
        return ENOSPC;
    }

private:
    std::size_t m_budget;
};

// Fails the rename with the given index (0: the data file, 1: the count file).
class FailingRename : public PosixFileWriter {
public:
    explicit FailingRename(int failing) : m_failing(failing) {}
    int replaceFile(const fs::path& from, const fs::path& to) override
    {
        return m_calls++ == m_failing ? EIO : PosixFileWriter::replaceFile(from, to);
    }
    int syncFolder(const fs::path&) override { return EINVAL; }

private:
    int m_failing;
    int m_calls = 0;
};

constexpr int kStopped = 42;

// Ends the process at step `stopAt` of a save. Every file write is two steps: before it, and
// with half of its bytes written.
class StopAtStep : public PosixFileWriter {
public:
    explicit StopAtStep(int stopAt) : m_stopAt(stopAt) {}
    int writeFile(const fs::path& path, std::span<const std::byte> bytes) override
    {
        reach();
        if (m_reached == m_stopAt)
            PosixFileWriter::writeFile(path, bytes.first(bytes.size() / 2));
        reach();
        return PosixFileWriter::writeFile(path, bytes);
    }
    int replaceFile(const fs::path& from, const fs::path& to) override
    {
        reach();
        return PosixFileWriter::replaceFile(from, to);
    }
    int syncFolder(const fs::path& folder) override
    {
        reach();
        return PosixFileWriter::syncFolder(folder);
    }

private:
    void reach()
    {
        if (m_reached++ == m_stopAt)
            _exit(kStopped);
    }
    int m_stopAt;
    int m_reached = 0;
};

// No temporary of the kind's files, whatever its name, is left in the folder.
bool noTemporaries(const fs::path& folder, PlanKind kind)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view file : {countFileName(kind), dataFileName(kind)}) {
            if (name.starts_with(std::string(file) + ".") && name.ends_with(".tmp"))
                return false;
        }
    }
    return true;
}

template <PlanKind K>
std::vector<typename RecordOf<K>::type> loaded(const fs::path& folder, const Clock& clock)
{
    PlanStore store(folder, clock);
    store.load(K);
    return store.list<K>();
}

template <PlanKind K>
SaveResult save(const fs::path& folder, const Clock& clock, const std::vector<typename RecordOf<K>::type>& list,
                FileWriter& writer = defaultFileWriter())
{
    PlanStore store(folder, clock, writer);
    test::fill(store, list);
    return store.save(K);
}

template <PlanKind K>
void expectEveryCutLeavesTheOldList()
{
    using Record = typename RecordOf<K>::type;
    TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    const auto oldList = sampleList<Record>(u"old", 2);
    const auto newList = sampleList<Record>(u"new", 3);
    ASSERT_TRUE(save<K>(folder, clock, oldList).ok);

    const std::size_t dataSize = newList.size() * kImageSize<Record>;
    const std::size_t total = dataSize + 20;
    for (std::size_t budget = 0; budget <= total; ++budget) {
        FailAfterBytes writer(budget);
        const SaveResult result = save<K>(folder, clock, newList, writer);
        ASSERT_EQ(result.ok, budget == total) << dataFileName(K) << " " << budget;
        ASSERT_TRUE(sameRecords(loaded<K>(folder, clock), result.ok ? newList : oldList))
            << dataFileName(K) << " " << budget;
        if (!result.ok) {
            const fs::path failed = folder / (budget < dataSize ? dataFileName(K) : countFileName(K));
            ASSERT_EQ(toUtf8(result.message), "写文件失败：\n" + failed.string() + "\n\nNo space left on device");
            ASSERT_TRUE(noTemporaries(folder, K)) << budget;
        }
    }
}

TEST(PlanStoreCrash, WriteFailingAfterAnyNumberOfBytesKeepsTheOldList)
{
    expectEveryCutLeavesTheOldList<PlanKind::once>();
    expectEveryCutLeavesTheOldList<PlanKind::everyday>();
    expectEveryCutLeavesTheOldList<PlanKind::everyweek>();
    expectEveryCutLeavesTheOldList<PlanKind::everymonth>();
    expectEveryCutLeavesTheOldList<PlanKind::holiday>();
}

TEST(PlanStoreCrash, FailedRenamesLeaveALoadableList)
{
    TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    constexpr PlanKind kind = PlanKind::everyday;
    const auto oldList = sampleList<EverydayPlan>(u"old", 2);
    const auto newList = sampleList<EverydayPlan>(u"new", 3);
    const auto newest = sampleList<EverydayPlan>(u"newest", 1);
    ASSERT_TRUE(save<kind>(folder, clock, oldList).ok);

    FailingRename dataRename(0);
    SaveResult result = save<kind>(folder, clock, newList, dataRename);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(toUtf8(result.message), "写文件失败：\n" + (folder / "everyday_d").string() + "\n\nInput/output error");
    EXPECT_TRUE(sameRecords(loaded<kind>(folder, clock), oldList));
    EXPECT_TRUE(noTemporaries(folder, kind));

    // The data file is in place but the count file is not: the temporary one still matches.
    FailingRename countRename(1);
    result = save<kind>(folder, clock, newList, countRename);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(toUtf8(result.message), "写文件失败：\n" + (folder / "everyday_c").string() + "\n\nInput/output error");
    EXPECT_TRUE(sameRecords(loaded<kind>(folder, clock), newList));

    // A save that then fails on its count file must not throw that count file away.
    FailAfterBytes fullDisk(newest.size() * kImageSize<EverydayPlan>);
    EXPECT_FALSE(save<kind>(folder, clock, newest, fullDisk).ok);
    EXPECT_TRUE(sameRecords(loaded<kind>(folder, clock), newList));

    // A folder that cannot be synced does not fail the save.
    FailingRename noFailure(-1);
    EXPECT_TRUE(save<kind>(folder, clock, newest, noFailure).ok);
    EXPECT_TRUE(sameRecords(loaded<kind>(folder, clock), newest));
    EXPECT_TRUE(noTemporaries(folder, kind));
}

TEST(PlanStoreCrash, AStoreWhoseCountRenameFailedSavesAgainOverItsOwnDataFile)
{
    TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    constexpr PlanKind kind = PlanKind::everyday;
    ASSERT_TRUE(save<kind>(folder, clock, sampleList<EverydayPlan>(u"old", 2)).ok);
    FailingRename countRename(1);
    PlanStore store(folder, clock, countRename);
    store.load(kind);
    test::fill(store, sampleList<EverydayPlan>(u"new", 3));
    EXPECT_FALSE(store.save(kind).ok);
    // The pair on disk is the new one (its count file under a temporary name): this store's.
    EXPECT_TRUE(store.matchesFiles(kind));
    test::fill(store, sampleList<EverydayPlan>(u"newest", 1));
    EXPECT_TRUE(store.save(kind).ok);
    EXPECT_TRUE(sameRecords(loaded<kind>(folder, clock), sampleList<EverydayPlan>(u"newest", 1)));
    EXPECT_TRUE(noTemporaries(folder, kind));
}

// The exit code of the child, or -1 when it did not end within ten seconds.
int waitForChild(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Saves the list in a child process that ends itself at the given step; the child's exit code.
int saveInChild(const fs::path& folder, const std::vector<EverydayPlan>& list, int stopAt)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const test::FakeClock clock;
        StopAtStep writer(stopAt);
        _exit(save<PlanKind::everyday>(folder, clock, list, writer).ok ? 0 : 1);
    }
    return pid < 0 ? -1 : waitForChild(pid);
}

TEST(PlanStoreCrash, ProcessEndedAtAnyStepOfASaveLeavesTheOldOrTheNewList)
{
    TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    constexpr PlanKind kind = PlanKind::everyday;
    const auto oldList = sampleList<EverydayPlan>(u"old", 2);
    const auto newList = sampleList<EverydayPlan>(u"new", 3);
    const auto newest = sampleList<EverydayPlan>(u"newest", 1);

    // Steps: data temporary (before, half), count temporary (before, half), data rename,
    // count rename, folder sync; 7 lets the save finish.
    int step = 0;
    for (;; ++step) {
        ASSERT_TRUE(save<kind>(folder, clock, oldList).ok);
        const int exitCode = saveInChild(folder, newList, step);
        ASSERT_TRUE(exitCode == kStopped || exitCode == 0) << step << ": " << exitCode;

        const auto list = loaded<kind>(folder, clock);
        EXPECT_TRUE(sameRecords(list, oldList) || sameRecords(list, newList)) << step;
        // Once the new data file is in place (step 5 on), the new list loads.
        EXPECT_TRUE(sameRecords(list, step < 5 ? oldList : newList)) << step;

        // Whatever the crash left behind, the next save works.
        ASSERT_TRUE(save<kind>(folder, clock, newest).ok) << step;
        EXPECT_TRUE(sameRecords(loaded<kind>(folder, clock), newest)) << step;
        EXPECT_TRUE(noTemporaries(folder, kind)) << step;
        if (exitCode == 0)
            break;
    }
    EXPECT_EQ(step, 7);
}

TEST(PlanStoreCrash, ProcessEndedWhileFinishingAnInterruptedSave)
{
    TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    constexpr PlanKind kind = PlanKind::everyday;
    const auto oldList = sampleList<EverydayPlan>(u"old", 2);
    const auto newList = sampleList<EverydayPlan>(u"new", 3);
    const auto newest = sampleList<EverydayPlan>(u"newest", 1);

    // The first step now finishes the earlier save by renaming its count file into place.
    int step = 0;
    for (;; ++step) {
        ASSERT_TRUE(save<kind>(folder, clock, oldList).ok);
        FailingRename countRename(1);
        ASSERT_FALSE(save<kind>(folder, clock, newList, countRename).ok);
        ASSERT_TRUE(sameRecords(loaded<kind>(folder, clock), newList));

        const int exitCode = saveInChild(folder, newest, step);
        ASSERT_TRUE(exitCode == kStopped || exitCode == 0) << step << ": " << exitCode;
        const auto list = loaded<kind>(folder, clock);
        EXPECT_TRUE(sameRecords(list, step < 6 ? newList : newest)) << step;
        if (exitCode == 0)
            break;
    }
    EXPECT_EQ(step, 8);
}

TEST(PlanStoreCrash, StartUpFinishesAnInterruptedPairAndRemovesWhatCrashedSavesLeft)
{
    TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    const auto oldList = sampleList<EverydayPlan>(u"old", 2);
    const auto newList = sampleList<EverydayPlan>(u"new", 3);
    ASSERT_TRUE(save<PlanKind::everyday>(folder, clock, oldList).ok);
    ASSERT_TRUE(save<PlanKind::holiday>(folder, clock, sampleList<HolidayRange>(u"h", 1)).ok);
    // Stopped between the renames: the new count file is still a temporary.
    FailingRename countRename(1);
    ASSERT_FALSE(save<PlanKind::everyday>(folder, clock, newList, countRename).ok);
    // Stopped with half its data temporary written, by another process.
    ASSERT_EQ(saveInChild(folder, oldList, 1), kStopped);
    test::writeFile(folder / "holiday_d.123-4.tmp", "half");

    PlanStore store(folder, clock);
    store.cleanUpInterruptedSaves();
    for (const PlanKind kind : kAllPlanKinds)
        EXPECT_TRUE(noTemporaries(folder, kind)) << dataFileName(kind);
    // The pair is whole again under its own names.
    EXPECT_TRUE(sameRecords(loaded<PlanKind::everyday>(folder, clock), newList));
    Md5Digest digest;
    ASSERT_TRUE(fileDigest(folder / "everyday_d", digest));
    const std::string count = test::readFile(folder / "everyday_c");
    ASSERT_EQ(count.size(), 20u);
    EXPECT_EQ(count.substr(4), std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

} // namespace
} // namespace sonavell
