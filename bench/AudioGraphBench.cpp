// Figures of the GStreamer audio graph on a real sound server that the program starts
// itself (a PulseAudio null sink, reached through the default-device path):
//
// - PlaybackCpu/N: process CPU time per second of playback with N graphs playing the same
//   file side by side, next to gst-launch-1.0 playing N copies through the same elements
//   in one process; "ratio" is ours over gst-launch's (goal: at most 1.05). Both sides are
//   measured on the long file and on a one-second file, and the figures per second are the
//   difference over the difference in length, so that start-up (gst-launch loads its
//   registry and builds its pipeline, we build graphs) cancels out; "raw_ratio" keeps it.
//   Underflows are pulsesink's own "Got underflow" reports: "underruns" counts those before
//   any stream came within half a second of its end (goal: 0); the end of each stream
//   adds one as the server drains it.
// - StartLatency: from the start of a build (with the volume set, as the queue does) to
//   the first buffer at the sink pad, to run() returning and to the position moving, that
//   is the device playing (goal: median at most 50 ms). The manual time is the last.
// - LoopBlocking: the play queue on these graphs, driven as the event loop drives it (posted
//   reports as they come, a tick every 100 ms, ten times the program's rate), while 16
//   requests start and play, and then while the server is stopped (SIGSTOP) and 16 more fall
//   due. "longest_step_ms" is the longest the loop's thread spent in one tick or one batch of
//   reports (goal: at most 20 ms), "p99_step_ms" the 99th percentile.
// - OnTheMinute: the program's own wiring (lists, scheduler, queue, tick driver) with a daily
//   plan at 08:00, on a wall clock started at 07:59:56 that runs in real time; the delay from
//   the minute to the device playing (the graph's position moving), over ten firings each
//   with the next minute's bell prepared ahead ("prepared_*") and without ("unprepared_*"),
//   side by side in alternation with a cron-like peer that sleeps to the minute and starts
//   gst-launch-1.0 on the same chain and sink (goal: median at most 15 ms, p95 at most 25 ms,
//   at most half the peer's). The server's recording says how much later the peer was heard
//   than ours ("peer_heard_later_ms"); "peer_median_ms" is ours plus that. "largest_lists_*"
//   are prepared firings with the bell among some 45,000 other plans and 51,000 holidays.
//
// SONAVELL_BENCH_SECONDS sets the length of the played file (default 10).

#include "GraphReports.h"
#include "QueuedEventPoster.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "FixedRandom.h"
#include "PlanBuilders.h"
#include "RecordingViews.h"

#include "context/AppContext.h"
#include "schedule/TickDriver.h"

#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "text/Text.h"
#include "gstreamer/GstAudioGraph.h"
#include "gstreamer/GstAudioGraphFactory.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace sonavell;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kVolume = -2000; // a factor of 0.1: the volume element works on every sample
constexpr const char* kLaunchVolume = "volume=0.1";

struct Setup {
    std::filesystem::path folder;
    std::filesystem::path longFile;
    double longSeconds = 10;
    std::filesystem::path oneSecondFile;
    std::filesystem::path shortFile; // for the start latency
};
Setup* g_setup = nullptr;
test::TestSoundServer* g_server = nullptr;

std::atomic<int> g_underflows{0};

void countUnderflows(GstDebugCategory*, GstDebugLevel, const gchar*, const gchar*, gint, GObject*,
                     GstDebugMessage* message, gpointer)
{
    const gchar* text = gst_debug_message_get(message);
    if (text && std::strstr(text, "Got underflow"))
        ++g_underflows;
}

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

struct PlayFigures {
    double cpuSeconds = 0;
    int underrunsWhilePlaying = 0;
    int underflows = 0;
    bool ok = false;
};

PlayFigures playGraphs(const std::filesystem::path& file, double fileSeconds, int streams)
{
    test::QueuedEventPoster poster;
    test::RecordingSink sink;
    GstAudioGraphFactory factory(poster);
    PlayFigures figures;
    const int underflowsBefore = g_underflows;
    const double cpuBefore = processCpuSeconds();
    std::vector<std::unique_ptr<AudioGraph>> graphs;
    for (int i = 0; i < streams; ++i) {
        auto graph = factory.createGraph();
        const AudioResult built = test::buildAndWait(*graph, poster, sink, fromPath(file), test::BuildWith::eitherChain,
                                                     GraphId(i + 1));
        if (!built.ok()) {
            std::cerr << "build failed: " << toUtf8(built.text) << "\n";
            return figures;
        }
        graph->setVolume(kVolume);
        graph->run();
        graphs.push_back(std::move(graph));
    }
    const auto started = SteadyClock::now();
    const auto deadline = started + std::chrono::duration<double>(fileSeconds + 10);
    const auto nearEnd = started + std::chrono::duration<double>(fileSeconds - 0.5);
    int underflowsNearEnd = -1;
    for (;;) {
        int finished = 0;
        for (auto& graph : graphs)
            finished += graph->isFinished() ? 1 : 0;
        if ((SteadyClock::now() >= nearEnd || finished > 0) && underflowsNearEnd < 0)
            underflowsNearEnd = g_underflows;
        if (finished == streams || SteadyClock::now() > deadline) {
            figures.ok = finished == streams;
            break;
        }
        // The play queue's rate: a bell's graph is asked once a second, in the playback tick.
        std::this_thread::sleep_for(1s);
    }
    for (auto& graph : graphs) {
        graph->stop();
        graph->teardown();
    }
    figures.cpuSeconds = processCpuSeconds() - cpuBefore;
    figures.underrunsWhilePlaying = (underflowsNearEnd < 0 ? int(g_underflows) : underflowsNearEnd) - underflowsBefore;
    figures.underflows = g_underflows - underflowsBefore;
    return figures;
}

PlayFigures playGstLaunch(const std::filesystem::path& file, int streams)
{
    std::vector<std::string> argv = {"gst-launch-1.0", "-q"};
    for (int i = 0; i < streams; ++i) {
        argv.insert(argv.end(), {"filesrc", "location=" + file.string(), "!", "id3demux", "!",
                                 "mpegaudioparse", "!", "mpg123audiodec", "!", "audioconvert", "!", "audioresample",
                                 "!", "volume", kLaunchVolume, "!", "pulsesink"});
    }
    std::vector<char*> args;
    for (std::string& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = {"GST_DEBUG=pulse:2", "GST_DEBUG_NO_COLOR=1"};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "GST_DEBUG", 9) != 0)
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::filesystem::path log = g_setup->folder / "gst-launch.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    PlayFigures figures;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return figures;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    figures.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        figures.underflows += line.find("Got underflow") != std::string::npos ? 1 : 0;
    return figures;
}

void PlaybackCpu(benchmark::State& state)
{
    const int streams = int(state.range(0));
    // Each figure is the least of three runs: other load on the machine only ever adds.
    PlayFigures ours, theirs, oursShort, theirsShort;
    auto least = [](PlayFigures& best, const PlayFigures& run, bool first) {
        if (first || run.cpuSeconds < best.cpuSeconds) {
            const int underruns = first ? 0 : best.underrunsWhilePlaying;
            best = run;
            best.underrunsWhilePlaying = std::max(underruns, run.underrunsWhilePlaying);
        } else {
            best.underrunsWhilePlaying = std::max(best.underrunsWhilePlaying, run.underrunsWhilePlaying);
        }
        best.ok = best.ok && run.ok;
    };
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            least(oursShort, playGraphs(g_setup->oneSecondFile, 1.0, streams), round == 0);
            least(theirsShort, playGstLaunch(g_setup->oneSecondFile, streams), round == 0);
            least(ours, playGraphs(g_setup->longFile, g_setup->longSeconds, streams), round == 0);
            least(theirs, playGstLaunch(g_setup->longFile, streams), round == 0);
        }
        if (!ours.ok || !theirs.ok || !oursShort.ok || !theirsShort.ok) {
            state.SkipWithError("playback did not complete");
            return;
        }
        state.SetIterationTime(g_setup->longSeconds);
    }
    const double extraSeconds = g_setup->longSeconds - 1.0;
    const double oursPerSecond = (ours.cpuSeconds - oursShort.cpuSeconds) / extraSeconds;
    const double theirsPerSecond = (theirs.cpuSeconds - theirsShort.cpuSeconds) / extraSeconds;
    state.counters["cpu_ms_per_s"] = oursPerSecond * 1000;
    state.counters["gst_launch_cpu_ms_per_s"] = theirsPerSecond * 1000;
    state.counters["ratio"] = theirsPerSecond > 0 ? oursPerSecond / theirsPerSecond : 0;
    state.counters["raw_ratio"] = theirs.cpuSeconds > 0 ? ours.cpuSeconds / theirs.cpuSeconds : 0;
    state.counters["underruns"] = ours.underrunsWhilePlaying;
    state.counters["underflows"] = ours.underflows;
    state.counters["gst_launch_underflows"] = theirs.underflows;
}
BENCHMARK(PlaybackCpu)->Arg(1)->Arg(16)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void StartLatency(benchmark::State& state)
{
    test::QueuedEventPoster poster;
    test::RecordingSink sink;
    double buildMs = 0, firstBufferMs = 0, runMs = 0, soundMs = 0;
    for (auto _ : state) {
        GstAudioGraph graph(poster);
        std::atomic<std::int64_t> firstBufferNs{-1};
        SteadyClock::time_point start;
        graph.setAssembledHook([&](GstElement* pipeline) {
            GstElement* renderer = gst_bin_get_by_name(GST_BIN(pipeline), "renderer");
            GstPad* input = renderer ? gst_element_get_static_pad(renderer, "sink") : nullptr;
            if (input) {
                gst_pad_add_probe(
                    input, GST_PAD_PROBE_TYPE_BUFFER,
                    [](GstPad*, GstPadProbeInfo*, gpointer data) {
                        auto* at = static_cast<std::pair<std::atomic<std::int64_t>*, SteadyClock::time_point*>*>(data);
                        at->first->store(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - *at->second).count());
                        return GST_PAD_PROBE_REMOVE;
                    },
                    new std::pair<std::atomic<std::int64_t>*, SteadyClock::time_point*>(&firstBufferNs, &start),
                    [](gpointer data) { delete static_cast<std::pair<std::atomic<std::int64_t>*, SteadyClock::time_point*>*>(data); });
                gst_object_unref(input);
            }
            if (renderer)
                gst_object_unref(renderer);
        });
        start = SteadyClock::now();
        if (!test::buildAndWait(graph, poster, sink, fromPath(g_setup->shortFile), test::BuildWith::eitherChain).ok()) {
            state.SkipWithError("build failed");
            return;
        }
        const double built = msSince(start);
        graph.setVolume(-1505);
        graph.run();
        const double ran = msSince(start);
        const auto deadline = SteadyClock::now() + 2s;
        while (graph.positionMs() <= 0 && SteadyClock::now() < deadline)
            std::this_thread::sleep_for(200us);
        const double sounding = msSince(start);
        graph.stop();
        graph.teardown();
        state.SetIterationTime(sounding / 1000);
        buildMs += built;
        firstBufferMs += double(firstBufferNs.load()) / 1e6;
        runMs += ran;
        soundMs += sounding;
    }
    const double n = double(state.iterations());
    state.counters["build_ms"] = buildMs / n;
    state.counters["first_buffer_ms"] = firstBufferMs / n;
    state.counters["run_returned_ms"] = runMs / n;
    state.counters["sounding_ms"] = soundMs / n;
}
BENCHMARK(StartLatency)->UseManualTime()->Iterations(1)->Repetitions(25)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

struct LoopFigures {
    double longestMs = 0;
    double p99Ms = 0;
    int ended = 0;
    int timedOut = 0;
};

// Sixteen requests through the real queue; the loop's steps are timed until all have ended.
LoopFigures runQueueLoop()
{
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);
    factory.setPrerollBound(2s);
    SystemClock clock;
    test::RecordingLogView logPane;
    PlayLog log(g_setup->folder / "loop-log.txt", clock);
    log.setView(&logPane);
    test::FixedRandom random;
    PlayQueue queue(factory, log, clock, random, [] { return kVolume; });
    constexpr int kRequests = 16;
    for (int i = 0; i < kRequests; ++i) {
        PlayRequest request;
        request.planName = u"r";
        request.contentPath = fromPath(g_setup->shortFile);
        request.limitByCount = true;
        request.limitValue = 1;
        queue.enqueue(std::move(request));
    }
    std::vector<double> steps;
    auto timed = [&](auto&& step) {
        const auto began = SteadyClock::now();
        step();
        steps.push_back(msSince(began));
    };
    const auto deadline = SteadyClock::now() + 60s;
    auto nextTick = SteadyClock::now();
    while (queue.size() > 0 && SteadyClock::now() < deadline) {
        poster.waitForTask(5ms);
        timed([&] { poster.drain(); });
        if (SteadyClock::now() >= nextTick) {
            nextTick = SteadyClock::now() + 100ms;
            timed([&] { queue.tick(); });
        }
    }
    LoopFigures figures;
    std::sort(steps.begin(), steps.end());
    figures.longestMs = steps.empty() ? 0 : steps.back();
    figures.p99Ms = steps.empty() ? 0 : steps[std::size_t(double(steps.size() - 1) * 0.99)];
    figures.ended = int(logPane.appended.size());
    for (const test::LogRow& row : logPane.appended)
        figures.timedOut += row.message.find(audioErrorText(AudioError::timeout)) != std::u16string::npos ? 1 : 0;
    return figures;
}

void LoopBlocking(benchmark::State& state)
{
    LoopFigures playing, stopped;
    for (auto _ : state) {
        playing = runQueueLoop();
        g_server->suspend();
        stopped = runQueueLoop();
        g_server->resume();
    }
    if (playing.ended != 16 || stopped.ended != 16)
        state.SkipWithError("not every request ended");
    state.counters["longest_step_ms"] = playing.longestMs;
    state.counters["p99_step_ms"] = playing.p99Ms;
    state.counters["stopped_longest_step_ms"] = stopped.longestMs;
    state.counters["stopped_p99_step_ms"] = stopped.p99Ms;
    state.counters["stopped_timed_out"] = stopped.timedOut;
}
BENCHMARK(LoopBlocking)->Iterations(1)->Unit(benchmark::kSecond);

// A wall clock that runs from a set moment at the pace of the steady clock, so that a minute
// begins when the benchmark wants it, in real time.
class RunningClock final : public Clock {
public:
    void start(const SystemTime& at)
    {
        m_base = ticksOrZero(at);
        m_started = SteadyClock::now();
    }
    SystemTime localTime() const override
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - m_started);
        return fromTicks(m_base + std::uint64_t(elapsed.count() / 100));
    }
    SteadyClock::time_point steadyAt(const SystemTime& t) const
    {
        return m_started + std::chrono::nanoseconds(std::int64_t(ticksOrZero(t) - m_base) * 100);
    }

private:
    std::uint64_t m_base = 0;
    SteadyClock::time_point m_started;
};

struct Firing {
    SteadyClock::time_point minute; // when the minute began
    double playingMs = -1;          // from then to the graph's position moving; -1: it never did
};

// The largest lists the program is measured with, every plan at another minute than 08:00
// (the first daily plan is the bell): 11,214 one-time, 12,264 daily, 11,275 weekly and
// 10,866 monthly plans and 51,150 holidays, none of them today.
void fillLargestLists(PlanStore& plans, const EverydayPlan& bell)
{
    auto otherMinute = [](std::size_t i) { return std::pair<int, int>(int(9 + i % 14), int(1 + i % 59)); };
    for (std::size_t i = 0; i < 11'214; ++i)
        plans.append(test::oncePlan("o" + std::to_string(i), test::at(2025, 1 + int(i % 12), 1 + int(i % 28), 9, 30)));
    plans.append(bell);
    for (std::size_t i = 1; i < 12'264; ++i) {
        const auto [hour, minute] = otherMinute(i);
        plans.append(test::dailyPlan("d" + std::to_string(i), hour, minute));
    }
    for (std::size_t i = 0; i < 11'275; ++i) {
        const auto [hour, minute] = otherMinute(i);
        plans.append(test::weeklyPlan("w" + std::to_string(i), {int(i % 7)}, hour, minute));
    }
    for (std::size_t i = 0; i < 10'866; ++i) {
        const auto [hour, minute] = otherMinute(i);
        plans.append(test::monthlyPlan("m" + std::to_string(i), 1 + int(i % 31), hour, minute));
    }
    for (std::size_t i = 0; i < 51'150; ++i) {
        const SystemTime day = addSeconds(test::at(2030, 1, 1), std::uint32_t(i) * kSecondsPerDay);
        plans.append(test::holiday("h" + std::to_string(i), day, day));
    }
}

// One bell of a daily plan at 08:00 through the program's own wiring.
Firing fireAtTheMinute(bool prepared, int round, const std::filesystem::path& file, bool largestLists = false)
{
    const std::filesystem::path folder = g_setup->folder / ("minute-" + std::to_string(round));
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory(poster);
    RunningClock clock;
    SeededRandom random(1);
    AppContext app({folder / "plans", folder / "settings"}, clock, factory, random);
    if (!prepared)
        app.playQueue.setUpcoming({});
    EverydayPlan plan = test::dailyPlan("bell", 8, 0);
    setText(plan.content.contentPath, fromPath(file));
    plan.content.limitByCount = 1;
    plan.content.limitValue = 1;
    if (largestLists)
        fillLargestLists(app.plans, plan);
    else
        test::fill(app.plans, std::vector<EverydayPlan> {plan});

    clock.start(test::at(2024, 3, 4, 7, 59, 56));
    Firing firing;
    firing.minute = clock.steadyAt(test::at(2024, 3, 4, 8, 0, 0));
    TickDriver driver(clock, [&] { app.scheduler.tick(); }, [&] { app.playQueue.tick(); });
    // As the program's event loop: reports as they come, the tick when the timer fires.
    const auto deadline = firing.minute + 3s;
    auto playing = [&] { return app.playQueue.size() > 0 && app.playQueue.at(0).playing; };
    while (SteadyClock::now() < deadline && !playing()) {
        const auto tickAt = SteadyClock::now() + std::chrono::milliseconds(driver.msUntilNextTick());
        while (SteadyClock::now() < tickAt && !playing()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(tickAt - SteadyClock::now());
            if (poster.waitForTask(std::max(left, 0ms)))
                poster.drain();
        }
        if (!playing())
            driver.runTick();
    }
    while (SteadyClock::now() < deadline && app.playQueue.size() > 0 && app.playQueue.at(0).graph) {
        poster.drain();
        if (app.playQueue.at(0).graph->positionMs() > 0) {
            firing.playingMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - firing.minute).count();
            break;
        }
        std::this_thread::sleep_for(200us);
    }
    std::this_thread::sleep_for(300ms); // enough of it to be heard in the recording
    app.playQueue.stopAllPlaying(PlayOutcome::userStopped);
    poster.drainWithin(50ms);
    return firing;
}

// The cron-like peer: asleep until the minute, then gst-launch-1.0 plays the file through
// the same chain to the same sink. Returns when the minute began.
SteadyClock::time_point peerAtTheMinute(const std::filesystem::path& file)
{
    // A second after our bell was stopped: the sink's buffer and the server's latency still
    // sound its tail for a few hundred milliseconds, which the onset search (it starts 0.3 s
    // before the minute) would otherwise take for the peer.
    const auto minute = SteadyClock::now() + 1000ms;
    std::this_thread::sleep_until(minute);
    test::runProgram({"gst-launch-1.0", "-q", "filesrc", "location=" + file.string(), "!", "id3demux", "!",
                      "mpegaudioparse", "!", "mpg123audiodec", "!", "audioconvert", "!", "audioresample", "!",
                      "volume", kLaunchVolume, "!", "pulsesink"});
    return minute;
}

// Seconds into the recording at which the tone is first heard at or after `from`; -1 if not.
double onsetOf(const test::PcmAudio& heard, int frequencyHz, double from)
{
    constexpr double kWindow = 0.002;
    for (double at = std::max(0.0, from); at + kWindow <= std::min(heard.seconds(), from + 2.0); at += kWindow) {
        if (heard.toneAmplitude(frequencyHz, at, at + kWindow) > 0.02)
            return at;
    }
    return -1;
}

void OnTheMinute(benchmark::State& state)
{
    const std::filesystem::path oursFile = g_setup->folder / "ours-880.mp3";
    const std::filesystem::path peerFile = g_setup->folder / "peer-440.mp3";
    if (!test::writeToneMp3(oursFile, {880, 1.0, 44100, 2, test::Mp3Encoder::lame, true, false})
        || !test::writeToneMp3(peerFile, {440, 0.4, 44100, 2, test::Mp3Encoder::lame, true, false})) {
        state.SkipWithError("could not make the files");
        return;
    }
    const std::filesystem::path wav = g_setup->folder / "on-the-minute.wav";
    std::string why;
    if (!g_server->startRecording(wav, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    const auto recordingStart = SteadyClock::now(); // the recording's own start is a little before
    std::vector<Firing> prepared, unprepared, largest;
    std::vector<SteadyClock::time_point> peer;
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            prepared.push_back(fireAtTheMinute(true, 3 * round, oursFile));
            peer.push_back(peerAtTheMinute(peerFile));
            unprepared.push_back(fireAtTheMinute(false, 3 * round + 1, g_setup->shortFile));
            largest.push_back(fireAtTheMinute(true, 3 * round + 2, g_setup->shortFile, true));
        }
    }
    std::this_thread::sleep_for(300ms);
    g_server->stopRecording();

    auto quantile = [](std::vector<double> values, double q) {
        if (values.empty())
            return -1.0;
        std::sort(values.begin(), values.end());
        return values[std::size_t(double(values.size() - 1) * q + 0.5)];
    };
    auto playingMs = [](const std::vector<Firing>& firings) {
        std::vector<double> ms;
        for (const Firing& firing : firings)
            ms.push_back(firing.playingMs);
        return ms;
    };
    const auto heard = test::readWav16(wav);
    if (!heard) {
        state.SkipWithError("no recording");
        return;
    }
    // Heard delays share one unknown offset (where the recording really began), which their
    // differences do not have.
    auto heardMs = [&](SteadyClock::time_point minute, int frequencyHz) {
        const double at = std::chrono::duration<double>(minute - recordingStart).count();
        const double onset = onsetOf(*heard, frequencyHz, at - 0.3);
        return onset < 0 ? 1e9 : (onset - at) * 1000;
    };
    std::vector<double> oursHeard, peerHeard;
    for (const Firing& firing : prepared)
        oursHeard.push_back(heardMs(firing.minute, 880));
    for (const SteadyClock::time_point minute : peer)
        peerHeard.push_back(heardMs(minute, 440));

    const std::vector<double> preparedMs = playingMs(prepared);
    const std::vector<double> unpreparedMs = playingMs(unprepared);
    const std::vector<double> largestMs = playingMs(largest);
    if (std::any_of(preparedMs.begin(), preparedMs.end(), [](double d) { return d < 0; })
        || std::any_of(unpreparedMs.begin(), unpreparedMs.end(), [](double d) { return d < 0; }))
        state.SkipWithError("a bell did not play");
    state.counters["prepared_median_ms"] = quantile(preparedMs, 0.5);
    state.counters["prepared_p95_ms"] = quantile(preparedMs, 0.95);
    state.counters["unprepared_median_ms"] = quantile(unpreparedMs, 0.5);
    state.counters["unprepared_p95_ms"] = quantile(unpreparedMs, 0.95);
    state.counters["largest_lists_median_ms"] = quantile(largestMs, 0.5);
    state.counters["largest_lists_p95_ms"] = quantile(largestMs, 0.95);
    // The peer's delay as ours plus what it was heard later than ours.
    const double peerLater = quantile(peerHeard, 0.5) - quantile(oursHeard, 0.5);
    state.counters["peer_heard_later_ms"] = peerLater;
    // Both with the recording's unknown start in them: only their difference is a delay.
    state.counters["ours_heard_median_ms"] = quantile(oursHeard, 0.5);
    state.counters["peer_heard_median_ms"] = quantile(peerHeard, 0.5);
    state.counters["peer_median_ms"] = quantile(preparedMs, 0.5) + peerLater;
}
BENCHMARK(OnTheMinute)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    GstAudioGraphFactory::initialize();
    test::TempHome home;
    unsetenv("SONAVELL_AUDIO_SINK");
    Setup setup;
    setup.folder = home.root();
    if (const char* value = std::getenv("SONAVELL_BENCH_SECONDS"))
        setup.longSeconds = std::max(2.0, std::atof(value));
    setup.longFile = home.root() / "long.mp3";
    setup.oneSecondFile = home.root() / "one.mp3";
    setup.shortFile = home.root() / "short.mp3";
    if (!test::writeToneMp3(setup.longFile, {440, setup.longSeconds, 44100, 2, test::Mp3Encoder::lame, true, false})
        || !test::writeToneMp3(setup.oneSecondFile, {440, 1.0, 44100, 2, test::Mp3Encoder::lame, true, false})
        || !test::writeToneMp3(setup.shortFile, {660, 2.0, 44100, 2, test::Mp3Encoder::lame, true, false})) {
        std::cerr << "could not make the MP3 files (sox, lame)\n";
        return 1;
    }
    g_setup = &setup;
    // gst-launch-1.0 builds its plugin registry afresh in the temporary home; not measured.
    test::runProgram({"gst-inspect-1.0", "filesrc"});

    test::TestSoundServer server(home.root() / "server");
    std::string why;
    if (!server.start(why)) {
        std::cerr << "no sound server: " << why << "\n";
        return 1;
    }
    g_server = &server;
    gst_debug_set_threshold_for_name("pulse", GST_LEVEL_WARNING);
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(countUnderflows, nullptr, nullptr);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.stop();
    return 0;
}
