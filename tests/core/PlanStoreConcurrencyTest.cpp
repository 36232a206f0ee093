// Two running copies of the program share one plan folder: their saves of the same kind never
// interleave, so every load finds the one list or the other, never an empty or mixed one.

#include "plans/PlanStore.h"

#include "PlanBuilders.h"
#include "FakeClock.h"
#include "PlanFixtures.h"
#include "TempHome.h"
#include "plans/Folders.h"

#include <gtest/gtest.h>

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

constexpr int kRounds = 150;

// In a child process: saves `own` and loads the kind again, round after round. The exit code
// is the number of rounds whose load gave neither list (at most 100).
pid_t startSaver(const fs::path& folder, const std::vector<EverydayPlan>& own, const std::vector<EverydayPlan>& other)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const test::FakeClock clock;
    int wrong = 0;
    for (int round = 0; round < kRounds; ++round) {
        PlanStore writer(folder, clock);
        test::fill(writer, own);
        if (!writer.save(PlanKind::everyday).ok)
            ++wrong;
        PlanStore reader(folder, clock);
        reader.load(PlanKind::everyday);
        if (!sameRecords(reader.everyday(), own) && !sameRecords(reader.everyday(), other))
            ++wrong;
    }
    _exit(std::min(wrong, 100));
}

// The exit code of the child, or -1 when it did not end within the bound (it is then killed).
int exitCodeOf(pid_t pid, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlanStoreConcurrency, TwoProcessesSavingTheSameKindNeverLoseTheList)
{
    test::TempHome home;
    const test::FakeClock clock;
    const fs::path folder = planFolder();
    // Lists of different lengths, so that a count file of the one beside a data file of the
    // other shows at once.
    const auto first = sampleList<EverydayPlan>(u"first", 120);
    const auto second = sampleList<EverydayPlan>(u"second", 80);

    const pid_t a = startSaver(folder, first, second);
    const pid_t b = startSaver(folder, second, first);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(exitCodeOf(a, std::chrono::seconds(120)), 0);
    EXPECT_EQ(exitCodeOf(b, std::chrono::seconds(120)), 0);

    PlanStore store(folder, clock);
    store.load(PlanKind::everyday);
    EXPECT_TRUE(sameRecords(store.everyday(), first) || sameRecords(store.everyday(), second));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
}

} // namespace
} // namespace sonavell
