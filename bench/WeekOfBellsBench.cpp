// Memory over a simulated week of a school's bells: 288 weekly plans on each school day
// (every two minutes from 07:00), 1,440 bells from Monday to Friday, played by the player
// the programs run (the plan store, the scheduler, the play queue, the state file, the play
// log) through the real GStreamer graphs. The clock seam carries the week: the ticks run in
// the seconds the player asks for, as its timer would, and the seconds between pass at once.
// The output is a fake sink that does not wait for the clock, so a bell's decoding and its
// graph are real but its seconds are not (set SONAVELL_AUDIO_SINK for another output).
//
// Printed per day as counters, never asserted: USS (Private_Clean + Private_Dirty + Swap of
// /proc/self/smaps_rollup), PSS and RSS in MiB, malloc's bytes in use, and the bells the play
// log recorded. The figure that matters is the end of the week against the end of its first
// day, when every library a bell needs is loaded.

#include "FakeClock.h"
#include "PlanBuilders.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "context/AppContext.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "player/PlayerEngine.h"
#include "qt/QtEventPoster.h"
#include "schedule/TickDriver.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sstream>

namespace {

using namespace sonavell;
namespace fs = std::filesystem;

constexpr int kBellsPerDay = 288;
constexpr int kSchoolDays = 5;

struct ProcessMemory {
    double rssKiB = 0;
    double pssKiB = 0;
    double ussKiB = 0;
};

ProcessMemory processMemory()
{
    ProcessMemory memory;
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        double kib = 0;
        fields >> key >> kib;
        if (key == "Rss:")
            memory.rssKiB = kib;
        else if (key == "Pss:")
            memory.pssKiB = kib;
        else if (key == "Private_Clean:" || key == "Private_Dirty:" || key == "Swap:")
            memory.ussKiB += kib;
    }
    return memory;
}

double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

std::size_t playLogLines(const fs::path& file)
{
    std::ifstream log(file);
    std::size_t lines = 0;
    for (std::string line; std::getline(log, line);)
        ++lines;
    return lines;
}

// Lets GStreamer's messages reach the queue: while anything is queued, until nothing more
// arrives for a short while.
void deliverEvents(const AppContext& app)
{
    QCoreApplication::processEvents();
    if (app.playQueue.size() == 0)
        return;
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 30) {
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            quiet.restart();
        else
            QThread::usleep(500);
    }
}

void weekOfBells(benchmark::State& state)
{
    if (!std::getenv("SONAVELL_AUDIO_SINK"))
        setenv("SONAVELL_AUDIO_SINK", "fakesink sync=false", 1);
    int argc = 1;
    char name[] = "WeekOfBellsBench";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    test::TempHome home;
    const fs::path tone = home.root() / "bell.mp3";
    if (!test::writeToneMp3(tone, {.seconds = 1.5})) {
        state.SkipWithError("no tone file (sox and lame)");
        return;
    }

    // Monday 2024-03-04, a minute before the first bell.
    test::FakeClock clock(test::at(2024, 3, 4, 6, 59, 0));
    QtEventPoster poster;
    GstAudioGraphFactory audio(poster);
    SeededRandom random(1);
    const AppPaths paths {home.root() / "plans", home.root() / "settings"};
    fs::create_directories(paths.planFolder);
    fs::create_directories(paths.settingsFolder);
    {
        AppContext writer(paths, clock, audio, random);
        std::vector<EveryweekPlan> bells;
        for (int i = 0; i < kBellsPerDay; ++i) {
            const int minutes = 7 * 60 + 2 * i;
            EveryweekPlan bell = test::weeklyPlan("bell " + std::to_string(i), {1, 2, 3, 4, 5}, minutes / 60, minutes % 60);
            setText(bell.content.contentPath, tone.u16string());
            bell.content.limitByCount = true;
            bell.content.limitValue = 1;
            bells.push_back(std::move(bell));
        }
        writer.plans.replaceList(std::move(bells));
        if (!writer.plans.save(PlanKind::everyweek).ok) {
            state.SkipWithError("saving the plans failed");
            return;
        }
    }

    AppContext app(paths, clock, audio, random);
    PlayerEngine engine(app);
    engine.loadOptions();
    engine.loadAndWatchPlans();
    engine.startPlaying(false);
    TickDriver& ticks = *engine.tickDriver();
    const fs::path playLog = app.options.logFilePath();
    const std::size_t linesBefore = playLogLines(playLog);

    std::vector<ProcessMemory> days;
    std::vector<double> heaps;
    for (auto _ : state) {
        // Seven days, Monday to Sunday, each ending at its midnight.
        for (int day = 0; day < 7; ++day) {
            const std::uint64_t dayEnd = ticksOrZero(test::at(2024, 3, 5 + day, 0, 0, 0));
            while (ticksOrZero(clock.localTime()) < dayEnd) {
                clock.advanceMs(std::uint32_t(ticks.msUntilNeededTick(engine.tickNeeds())));
                ticks.runTick();
                deliverEvents(app);
            }
            days.push_back(processMemory());
            heaps.push_back(heapInUse());
        }
    }
    engine.stopPlaying();

    constexpr double kKiBPerMiB = 1024.0;
    const auto perDay = [&](const char* what, auto value) {
        for (std::size_t day = 0; day < days.size(); ++day)
            state.counters[std::string(what) + "_day" + std::to_string(day + 1)] = value(day);
    };
    perDay("ussMiB", [&](std::size_t day) { return days[day].ussKiB / kKiBPerMiB; });
    perDay("heapMiB", [&](std::size_t day) { return heaps[day] / (1024.0 * 1024.0); });
    state.counters["ussGrowthKiB"] = days.back().ussKiB - days.front().ussKiB;
    state.counters["pssGrowthKiB"] = days.back().pssKiB - days.front().pssKiB;
    state.counters["rssGrowthKiB"] = days.back().rssKiB - days.front().rssKiB;
    state.counters["heapGrowthKiB"] = (heaps.back() - heaps.front()) / 1024.0;
    state.counters["bellsLogged"] = double(playLogLines(playLog) - linesBefore);
}

BENCHMARK(weekOfBells)->Name("memory/week-of-bells")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
