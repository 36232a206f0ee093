// What a pre-flight check of one bell costs: a 3-minute MP3 (128 kbit/s, tagged as lame
// writes it) decoded whole into a silent sink, the file's pages dropped from the cache first
// as they are for a bell file read once a day. Side by side in one run:
//   ProbeDecode:  GstPlaybackProbe::decodeSilently, in this process;
//   GstLaunch:    gst-launch-1.0 running the same fixed chain into fakesink, a process of its own
//                 (its start-up included).
// Wall time is the benchmark's time; "cpu_ms" is the CPU time of every thread (and of the
// child for GstLaunch) per check.

#include "TempHome.h"
#include "TestAudioFiles.h"

#include "gstreamer/GstPlaybackProbe.h"
#include "text/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace sonavell;

double smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

struct Bell {
    test::TempHome home;
    std::filesystem::path file = home.root() / "bell.mp3";
    bool ok = false;
    Bell()
    {
        test::ToneMp3 tone;
        tone.seconds = 180;
        tone.id3v2Tag = true;
        ok = test::writeToneMp3(file, tone);
    }
};

Bell& bell()
{
    static Bell shared;
    return shared;
}

void dropFromCache(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void ProbeDecode(benchmark::State& state)
{
    if (!bell().ok) {
        state.SkipWithError("no test file");
        return;
    }
    GstPlaybackProbe probe;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dropFromCache(bell().file);
        const double before = cpuSeconds(RUSAGE_SELF);
        state.ResumeTiming();
        if (!probe.decodeSilently(fromPath(bell().file)).ok())
            state.SkipWithError("the file did not decode");
        cpu += cpuSeconds(RUSAGE_SELF) - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
}
BENCHMARK(ProbeDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", smallest);

void GstLaunch(benchmark::State& state)
{
    if (!bell().ok) {
        state.SkipWithError("no test file");
        return;
    }
    const std::string location = "location=" + bell().file.string();
    std::vector<std::string> args = {"gst-launch-1.0", "-q", "filesrc", location, "!", "id3demux", "!",
                                     "mpegaudioparse", "!", "mpg123audiodec", "!", "audioconvert", "!",
                                     "audioresample", "!", "fakesink", "sync=false"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dropFromCache(bell().file);
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        state.ResumeTiming();
        pid_t child = -1;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("gst-launch-1.0 did not start");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("gst-launch-1.0 failed");
        cpu += cpuSeconds(RUSAGE_CHILDREN) - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
}
BENCHMARK(GstLaunch)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", smallest);

} // namespace

BENCHMARK_MAIN();
