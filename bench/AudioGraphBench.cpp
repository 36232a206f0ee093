// Figures of the GStreamer audio graph on a real sound server that the program starts
// itself (a PulseAudio null sink, reached through the default-device path):
//
// - PlaybackCpu/N: CPU per second of playback with N graphs playing the same file side by
//   side, next to gst-launch-1.0 playing N copies through the same elements to the same sink
//   in one process. In each round (SONAVELL_BENCH_ROUNDS, default 9) ours and two such
//   gst-launch play at the same time, started in an order that turns from round to round,
//   and each whole process is measured from /proc over the same window, from 2 s after all
//   started to 1.5 s before the file's end, so that start-up and the final drain stay out.
//   "ratio" is the median of the rounds' ours over the two gst-launch's mean (goal: at most
//   1.05), "ratio_min" and "ratio_max" its spread; "control_ratio*" is the gst-launch started
//   later over the one started earlier: what noise and the order of start alone give (with
//   one stream only: beside 16 of ours, the test server starves one of two such). A
//   table of each thread's median CPU, wake-ups and preemptions, and both sides' negotiated
//   pulsesink settings (format, buffer attributes) go to stderr.
//   Underflows are pulsesink's own "Got underflow" reports: "underruns" counts those before
//   any stream came within half a second of its end (goal: 0); the end of each stream adds
//   one as the server drains it.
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
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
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
    std::filesystem::path shortFile; // for the start latency
};
Setup* g_setup = nullptr;
test::TestSoundServer* g_server = nullptr;

std::atomic<int> g_underflows{0};

// What pulsesink settled on for its stream (format, buffer attributes), from its own log lines
// at INFO, while `g_recordSinkSettings` is set.
std::atomic<bool> g_recordSinkSettings{false};
std::mutex g_sinkSettingsMutex;
std::vector<std::string> g_sinkSettings;

constexpr const char* kSinkSettingsFunction = "gst_pulseringbuffer_acquire";

void countUnderflows(GstDebugCategory*, GstDebugLevel, const gchar*, const gchar* function, gint, GObject*,
                     GstDebugMessage* message, gpointer)
{
    const gchar* text = gst_debug_message_get(message);
    if (text && std::strstr(text, "Got underflow"))
        ++g_underflows;
    if (text && g_recordSinkSettings && function && std::strcmp(function, kSinkSettingsFunction) == 0) {
        std::lock_guard lock(g_sinkSettingsMutex);
        g_sinkSettings.emplace_back(text);
    }
}

double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// CPU time of one process, whole and by thread, read from /proc: the scheduler's own
// nanosecond count of time on a CPU (schedstat), which is utime + stime without their
// 10 ms ticks, and each thread's switches: voluntary ones are its own waits (its wake-ups),
// involuntary ones other work taking its CPU.
struct ThreadCpu {
    double ms = 0;
    double wakeUps = 0;
    double preempted = 0;
};

struct CpuSnapshot {
    // The process's own figure, with threads that ended, before and after the threads were
    // read: a window runs from one snapshot's end to the next one's start, so that reading
    // /proc, which our side does on its own time, stays out of it.
    double processMsBefore = 0;
    double processMsAfter = 0;
    std::map<std::string, ThreadCpu> threads; // by "name/tid"
};

std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

double processCpuMs(pid_t pid)
{
    clockid_t clock {};
    timespec t {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

CpuSnapshot cpuOf(pid_t pid)
{
    CpuSnapshot snapshot;
    snapshot.processMsBefore = processCpuMs(pid);
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        ThreadCpu thread;
        std::istringstream(firstLine(task.path() / "schedstat")) >> thread.ms;
        thread.ms /= 1e6;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                thread.wakeUps = std::atof(line.c_str() + line.find(':') + 1);
            else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                thread.preempted = std::atof(line.c_str() + line.find(':') + 1);
        }
        snapshot.threads[firstLine(task.path() / "comm") + "/" + task.path().filename().string()] = thread;
    }
    snapshot.processMsAfter = processCpuMs(pid);
    return snapshot;
}

// Our own process and the peers, read by a thread of ours that the figures leave out, so
// that the thread which polls the graphs is not charged with reading /proc.
constexpr const char* kSnapshotThread = "cpu-snapshot";

struct Snapshots {
    CpuSnapshot ours;
    std::vector<CpuSnapshot> peers;
};

Snapshots snapshotOf(const std::vector<pid_t>& peers)
{
    Snapshots all;
    const double before = processCpuMs(getpid());
    std::thread reader([&] {
        pthread_setname_np(pthread_self(), kSnapshotThread);
        all.ours = cpuOf(getpid());
        for (const pid_t peer : peers)
            all.peers.push_back(cpuOf(peer));
    });
    reader.join();
    all.ours.processMsBefore = before;
    all.ours.processMsAfter = processCpuMs(getpid());
    return all;
}

// What one side spent in the measured window.
struct PlayFigures {
    double windowMs = 0;                      // the window's length
    double cpuMs = 0;                         // the process's CPU in it
    std::map<std::string, ThreadCpu> threads; // by thread name, tids dropped
    int underrunsWhilePlaying = 0;
    int underflows = 0;
    bool ok = false;
};

// Both sides play at the same time and are measured over the same window, from kWindowStart
// after both started to kWindowEndBeforeEnd before the file's end: start-up (gst-launch loads
// its registry and builds its pipeline, we build graphs) and the drain at the end lie
// outside it, and whatever else the shared machine does falls on both alike.
constexpr auto kWindowStart = 2s;
constexpr auto kWindowEndBeforeEnd = 1500ms;

void fillWindow(PlayFigures& figures, const CpuSnapshot& from, const CpuSnapshot& to, double windowMs)
{
    figures.windowMs = windowMs;
    figures.cpuMs = to.processMsBefore - from.processMsAfter;
    for (const auto& [key, now] : to.threads) {
        if (key.rfind(kSnapshotThread, 0) == 0)
            continue;
        const auto before = from.threads.find(key);
        const ThreadCpu earlier = before == from.threads.end() ? ThreadCpu {} : before->second;
        ThreadCpu& spent = figures.threads[key.substr(0, key.rfind('/'))];
        spent.ms += now.ms - earlier.ms;
        spent.wakeUps += now.wakeUps - earlier.wakeUps;
        spent.preempted += now.preempted - earlier.preempted;
    }
}

// gst-launch-1.0 playing `streams` copies of the file through our fixed chain to the default
// sink, with pulsesink's log at `pulseLevel` in `log`.
pid_t startGstLaunch(const std::filesystem::path& file, int streams, int pulseLevel, const std::filesystem::path& log)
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
    std::vector<std::string> environment = {"GST_DEBUG=pulse:" + std::to_string(pulseLevel), "GST_DEBUG_NO_COLOR=1"};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "GST_DEBUG", 9) != 0)
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// A gst-launch-1.0 that plays beside our graphs.
struct Peer {
    pid_t pid = -1;
    std::filesystem::path log;
    bool ended = false;
    bool ok = false; // it ended by itself, successfully

    void start(const std::filesystem::path& file, int streams, int pulseLevel, const std::filesystem::path& logFile)
    {
        log = logFile;
        pid = startGstLaunch(file, streams, pulseLevel, log);
        ended = pid < 0;
    }
    void poll()
    {
        int status = 0;
        if (ended || waitpid(pid, &status, WNOHANG) != pid)
            return;
        ended = true;
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Ends it, by its id, when it is still running, and reaps it.
    ~Peer()
    {
        if (!ended)
            test::endProgram(pid, SIGTERM);
    }
};

// Its "Got underflow" reports; pulsesink's settings lines go into `lines` when given.
int readGstLaunchLog(const std::filesystem::path& log, std::vector<std::string>* lines = nullptr)
{
    int underflows = 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        underflows += line.find("Got underflow") != std::string::npos ? 1 : 0;
        // "... pulsesink.c:970:gst_pulseringbuffer_acquire:<pulsesink0> tlength:   70560"
        const std::size_t at = line.find(std::string(":") + kSinkSettingsFunction + ":<");
        const std::size_t text = line.find("> ", at);
        if (lines && at != std::string::npos && text != std::string::npos)
            lines->push_back(line.substr(text + 2));
    }
    return underflows;
}

// N of our graphs built, set to the volume and running.
struct OurGraphs {
    test::QueuedEventPoster poster;
    test::RecordingSink sink;
    GstAudioGraphFactory factory {poster};
    std::vector<std::unique_ptr<AudioGraph>> graphs;
    SteadyClock::time_point firstRun; // when the first graph began to play

    bool start(const std::filesystem::path& file, int streams)
    {
        for (int i = 0; i < streams; ++i) {
            auto graph = factory.createGraph();
            const AudioResult built = test::buildAndWait(*graph, poster, sink, fromPath(file),
                                                         test::BuildWith::eitherChain, GraphId(i + 1));
            if (!built.ok()) {
                std::cerr << "build failed: " << toUtf8(built.text) << "\n";
                return false;
            }
            graph->setVolume(kVolume);
            graph->run();
            if (graphs.empty())
                firstRun = SteadyClock::now();
            graphs.push_back(std::move(graph));
        }
        return true;
    }
    int finished()
    {
        int count = 0;
        for (auto& graph : graphs)
            count += graph->isFinished() ? 1 : 0;
        return count;
    }
    // As the play queue does with a request that has ended.
    void release()
    {
        for (auto& graph : graphs) {
            graph->stop();
            graph->teardown();
        }
        graphs.clear();
    }
    ~OurGraphs() { release(); }
};

struct Round {
    PlayFigures ours;
    PlayFigures theirs;  // the two gst-launch together
    PlayFigures first;   // the gst-launch started before the other
    PlayFigures second;
};

// One round: our graphs and two gst-launch (one beside more than one stream) play the file at
// the same time, each measured over the same window. Whoever starts earlier is served a
// little differently by the server, so the rounds take turns: `turn` 0 starts ours, then the
// two; 1 the two, then ours; 2 one of them, ours, the other.
Round playSideBySide(const std::filesystem::path& file, double fileSeconds, int streams, int turn,
                     int pulseLevel = GST_LEVEL_WARNING)
{
    Round round;
    OurGraphs ours;
    Peer peer, control;
    // Beside 16 of our streams, two gst-launch of 16 each starve one of them in the test server
    // (its streams wait on the server, and it ends only with its stream drained seconds late).
    const bool withControl = streams == 1;
    auto startPeer = [&](Peer& which, int level, const char* log) {
        if (&which == &control && !withControl) {
            control.ended = control.ok = true;
            return;
        }
        which.start(file, streams, level, g_setup->folder / log);
    };
    const int underflowsBefore = g_underflows;
    bool started = true;
    auto startOurs = [&] { started = ours.start(file, streams); };
    switch (turn % 3) {
    case 0:
        startOurs();
        startPeer(peer, pulseLevel, "gst-launch.log");
        startPeer(control, GST_LEVEL_WARNING, "gst-launch-second.log");
        break;
    case 1:
        startPeer(peer, pulseLevel, "gst-launch.log");
        startPeer(control, GST_LEVEL_WARNING, "gst-launch-second.log");
        startOurs();
        break;
    default:
        startPeer(peer, pulseLevel, "gst-launch.log");
        startOurs();
        startPeer(control, GST_LEVEL_WARNING, "gst-launch-second.log");
        break;
    }
    if (peer.pid < 0 || (withControl && control.pid < 0) || !started)
        return round;

    const auto playing = SteadyClock::now();
    const auto length = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(fileSeconds));
    const auto windowFrom = playing + kWindowStart;
    const auto windowTo = playing + length - kWindowEndBeforeEnd;
    const auto deadline = playing + length + 10s;
    // The first graph, started before the others, ends first.
    const auto nearEnd = ours.firstRun + length - 500ms;
    std::optional<Snapshots> from, to;
    auto snapshot = [&] { return snapshotOf(withControl ? std::vector {peer.pid, control.pid} : std::vector {peer.pid}); };
    int underflowsNearEnd = -1;
    bool oursDone = false;
    auto nextPoll = playing + 1s;
    while (!(oursDone && peer.ended && control.ended) && SteadyClock::now() < deadline) {
        const auto now = SteadyClock::now();
        if (!from && now >= windowFrom)
            from = snapshot();
        if (!to && now >= windowTo)
            to = snapshot();
        if (now >= nearEnd && underflowsNearEnd < 0)
            underflowsNearEnd = g_underflows;
        if (now >= nextPoll) {
            // The play queue's rate: a bell's graph is asked once a second, in the playback tick.
            nextPoll += 1s;
            const int finished = oursDone ? streams : ours.finished();
            if (finished > 0 && underflowsNearEnd < 0)
                underflowsNearEnd = g_underflows;
            if (!oursDone && finished == streams)
                ours.release();
            oursDone = finished == streams;
            peer.poll();
            control.poll();
        }
        auto next = nextPoll;
        for (const auto& [done, at] : {std::pair {bool(from), windowFrom}, std::pair {bool(to), windowTo},
                                       std::pair {underflowsNearEnd >= 0, nearEnd}}) {
            if (!done)
                next = std::min(next, at);
        }
        std::this_thread::sleep_until(next);
    }
    if (from && to) {
        const double windowMs = std::chrono::duration<double, std::milli>(windowTo - windowFrom).count();
        fillWindow(round.ours, from->ours, to->ours, windowMs);
        fillWindow(round.first, from->peers[0], to->peers[0], windowMs);
        if (withControl)
            fillWindow(round.second, from->peers[1], to->peers[1], windowMs);
        // Per process: the gst-launch's threads and CPU averaged.
        const double share = withControl ? 0.5 : 1.0;
        for (const PlayFigures* one : {&round.first, &round.second}) {
            round.theirs.cpuMs += one->cpuMs * share;
            for (const auto& [name, spent] : one->threads) {
                ThreadCpu& part = round.theirs.threads[name];
                part.ms += spent.ms * share;
                part.wakeUps += spent.wakeUps * share;
                part.preempted += spent.preempted * share;
            }
        }
        round.theirs.windowMs = windowMs;
    }
    round.ours.ok = oursDone && from && to;
    round.theirs.ok = peer.ok && control.ok && from && to;
    round.ours.underrunsWhilePlaying =
        (underflowsNearEnd < 0 ? int(g_underflows) : underflowsNearEnd) - underflowsBefore;
    round.ours.underflows = g_underflows - underflowsBefore;
    round.theirs.underflows = readGstLaunchLog(peer.log);
    if (withControl)
        round.theirs.underflows = std::max(round.theirs.underflows, readGstLaunchLog(control.log));
    return round;
}

// Both sides' pulsesink settings on the same file, from an unmeasured round: the same format
// and buffer attributes, or the figures compare different work.
bool sameSinkSettings(int streams)
{
    gst_debug_set_threshold_for_name("pulse", GST_LEVEL_INFO);
    g_recordSinkSettings = true;
    playSideBySide(g_setup->shortFile, 2.0, streams, 0, GST_LEVEL_INFO);
    g_recordSinkSettings = false;
    gst_debug_set_threshold_for_name("pulse", GST_LEVEL_WARNING);
    std::vector<std::string> ours, theirs;
    readGstLaunchLog(g_setup->folder / "gst-launch.log", &theirs);
    {
        std::lock_guard lock(g_sinkSettingsMutex);
        ours = std::exchange(g_sinkSettings, {});
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::fprintf(stderr, "pulsesink settings of %d stream(s), ours | gst-launch:\n", streams);
    for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        // The same settings of N streams come N times.
        if (i > 0 && i < ours.size() && i < theirs.size() && ours[i] == ours[i - 1] && theirs[i] == theirs[i - 1])
            continue;
        std::fprintf(stderr, "  %-40s | %s\n", i < ours.size() ? ours[i].c_str() : "",
                     i < theirs.size() ? theirs[i].c_str() : "");
    }
    return !ours.empty() && ours == theirs;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median CPU and switches per second of each thread name over the rounds.
std::map<std::string, ThreadCpu> threadMedians(const std::vector<PlayFigures>& rounds)
{
    std::map<std::string, std::array<std::vector<double>, 3>> perSecond;
    for (const PlayFigures& round : rounds) {
        for (const auto& [name, spent] : round.threads) {
            const double scale = 1000 / round.windowMs;
            perSecond[name][0].push_back(spent.ms * scale);
            perSecond[name][1].push_back(spent.wakeUps * scale);
            perSecond[name][2].push_back(spent.preempted * scale);
        }
    }
    std::map<std::string, ThreadCpu> medians;
    for (auto& [name, values] : perSecond) {
        for (auto& figure : values)
            figure.resize(rounds.size(), 0.0); // a round without the thread spent nothing in it
        medians[name] = {median(values[0]), median(values[1]), median(values[2])};
    }
    return medians;
}

void PlaybackCpu(benchmark::State& state)
{
    const int streams = int(state.range(0));
    int rounds = 9; // three of each order of start
    if (const char* value = std::getenv("SONAVELL_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(value));
    const bool sameSettings = sameSinkSettings(streams);
    std::vector<PlayFigures> ours, theirs;
    std::vector<double> ratios, controlRatios;
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            Round round = playSideBySide(g_setup->longFile, g_setup->longSeconds, streams, i);
            if (!round.ours.ok || !round.theirs.ok) {
                state.SkipWithError("playback did not complete");
                return;
            }
            ratios.push_back(round.ours.cpuMs / round.theirs.cpuMs);
            if (round.second.windowMs > 0)
                controlRatios.push_back(round.second.cpuMs / round.first.cpuMs);
            ours.push_back(std::move(round.ours));
            theirs.push_back(std::move(round.theirs));
        }
        state.SetIterationTime(g_setup->longSeconds * rounds);
    }
    auto perSecond = [](const std::vector<PlayFigures>& side) {
        std::vector<double> values;
        for (const PlayFigures& round : side)
            values.push_back(round.cpuMs / round.windowMs * 1000);
        return values;
    };
    std::fprintf(stderr,
                 "PlaybackCpu/%d, per second of playback, median of %d rounds: CPU ms (wake-ups, times preempted)\n",
                 streams, rounds);
    for (const auto& [side, figures] : {std::pair {"ours", &ours}, std::pair {"gst-launch", &theirs}}) {
        std::fprintf(stderr, "  %-10s whole process %.3f:", side, median(perSecond(*figures)));
        for (const auto& [name, spent] : threadMedians(*figures))
            std::fprintf(stderr, "  %s %.3f (%.0f, %.0f)", name.c_str(), spent.ms, spent.wakeUps, spent.preempted);
        std::fprintf(stderr, "\n");
    }
    for (const auto& [what, values] : {std::pair {"ours / gst-launch", &ratios},
                                       std::pair {"second gst-launch / first", &controlRatios}}) {
        if (values->empty())
            continue;
        std::fprintf(stderr, "  %s by round:", what);
        for (double ratio : *values)
            std::fprintf(stderr, " %.3f", ratio);
        std::fprintf(stderr, "\n");
    }

    int underruns = 0, underflows = 0, theirUnderflows = 0;
    for (const PlayFigures& round : ours) {
        underruns = std::max(underruns, round.underrunsWhilePlaying);
        underflows = std::max(underflows, round.underflows);
    }
    for (const PlayFigures& round : theirs)
        theirUnderflows = std::max(theirUnderflows, round.underflows);
    state.counters["cpu_ms_per_s"] = median(perSecond(ours));
    state.counters["gst_launch_cpu_ms_per_s"] = median(perSecond(theirs));
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    // Two gst-launch of the same chain, side by side: what noise and the order of start give.
    if (!controlRatios.empty()) {
        state.counters["control_ratio"] = median(controlRatios);
        state.counters["control_ratio_min"] = *std::min_element(controlRatios.begin(), controlRatios.end());
        state.counters["control_ratio_max"] = *std::max_element(controlRatios.begin(), controlRatios.end());
    }
    state.counters["same_sink_settings"] = sameSettings ? 1 : 0;
    state.counters["underruns"] = underruns;
    state.counters["underflows"] = underflows;
    state.counters["gst_launch_underflows"] = theirUnderflows;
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
    setup.shortFile = home.root() / "short.mp3";
    if (!test::writeToneMp3(setup.longFile, {440, setup.longSeconds, 44100, 2, test::Mp3Encoder::lame, true, false})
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
