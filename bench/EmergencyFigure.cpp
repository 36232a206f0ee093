// How soon an emergency broadcast is heard, and the others stop being heard, after it is
// asked for: three requests play on a real sound server (its own, with a null sink), then
// either the emergency broadcast starts or, side by side in alternate rounds, the same file
// is queued as a plain play and started. A recorder in this process reads the sink's monitor
// and stamps every sample with the time it arrived, so that the figures count from the
// request itself; they include the monitor's own latency (a few milliseconds), so they are
// an upper bound. Printed, never asserted: bench/emergency-figures.sh runs it.

#include "FixedRandom.h"
#include "QueuedEventPoster.h"
#include "TempHome.h"
#include "TestAudioFiles.h"
#include "TestSoundServer.h"

#include "calendar/Clock.h"
#include "gstreamer/GstAudioGraphFactory.h"
#include "playback/PlayLog.h"
#include "playback/PlayQueue.h"
#include "text/Text.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace sonavell;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The capture format in Recorder::start spells out the same 44100. Sample times, the tone filter
// and the window length all derive from this constant, so the two must change together.
constexpr int kRate = 44100;
// Must stay well away from the others' tones: over a 10 ms window the Hann peak reaches about 200
// Hz to each side. 1760 is 1100 Hz above the nearest; the others, 165 Hz apart, do leak into each
// other, which is harmless because they are judged together.
constexpr int kAlarmHz = 1760;
constexpr int kOthersHz[] = {330, 495, 660};
constexpr double kWindowSeconds = 0.01;
constexpr double kHeard = 0.05;     // the broadcast's tone stands at 0.5, a plain play's at 0.16
constexpr double kSilent = 0.005;   // the others stand at 0.16 each

// The sink's monitor, each buffer with the moment it was captured.
class Recorder {
public:
    bool start()
    {
        GError* error = nullptr;
        // The fixed caps are what onSample relies on: interleaved 16-bit stereo at kRate. The
        // appsink emits new-sample only with emit-signals on, and sync=false hands buffers over as
        // they arrive. The two times are in microseconds, so 20 ms and 5 ms.
        m_pipeline = gst_parse_launch("pulsesrc device=testsink.monitor buffer-time=20000 latency-time=5000 "
                                      "! audio/x-raw,format=S16LE,rate=44100,channels=2 "
                                      "! appsink name=out sync=false emit-signals=true",
                                      &error);
        if (!m_pipeline) {
            std::fprintf(stderr, "recorder: %s\n", error ? error->message : "?");
            return false;
        }
        // The monotonic clock, as std::chrono::steady_clock reads it, not the server's own.
        GstClock* monotonic = gst_system_clock_obtain();
        g_object_set(monotonic, "clock-type", GST_CLOCK_TYPE_MONOTONIC, nullptr);
        // Without this the pipeline could choose the clock its audio source provides, and base
        // time plus PTS in onSample would not compare with the steady_clock times taken in
        // playRound.
        gst_pipeline_use_clock(GST_PIPELINE(m_pipeline), monotonic);
        gst_object_unref(monotonic);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "out");
        // The callback runs on the pipeline's streaming thread and keeps a bare pointer to this
        // object, so the recorder must stay at its address while the pipeline runs.
        g_signal_connect(sink, "new-sample", G_CALLBACK(&Recorder::onSample), this);
        gst_object_unref(sink);
        // Only an outright failure counts: a live source answers with another code than plain
        // success, and the state may still be changing on return.
        return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    ~Recorder()
    {
        if (m_pipeline) {
            // Going to NULL stops the streaming thread, so no onSample is still using the mutex or
            // the chunks when they are destroyed.
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }

    // The left channel's samples from `from` to `to`, and the time of the first.
    std::vector<float> samplesBetween(SteadyClock::time_point from, SteadyClock::time_point to,
                                      SteadyClock::time_point& first)
    {
        std::lock_guard lock(m_mutex);
        std::vector<float> samples;
        bool started = false;
        for (const Chunk& chunk : m_chunks) {
            const std::size_t frames = chunk.left.size();
            for (std::size_t i = 0; i < frames; ++i) {
                // Each sample's time is its chunk's capture time plus its offset: sample 441 lies
                // 10 ms after the first. Both ends of the range are inclusive, and `first` is left
                // untouched if nothing falls inside.
                const auto at = chunk.captured + std::chrono::nanoseconds(std::int64_t(double(i) * 1e9 / kRate));
                if (at < from || at > to)
                    continue;
                if (!started) {
                    first = at;
                    started = true;
                }
                samples.push_back(chunk.left[i]);
            }
        }
        return samples;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_chunks.clear();
    }

private:
    struct Chunk {
        SteadyClock::time_point captured; // of the first sample
        std::vector<float> left;
    };

    static GstFlowReturn onSample(GstElement* sink, gpointer data)
    {
        // The appsink's action signal: no link to its library needed.
        GstSample* sample = nullptr;
        // The sample returned belongs to the caller, hence the unref at the end; it is null when
        // the sink has stopped or reached its end.
        g_signal_emit_by_name(sink, "pull-sample", &sample);
        if (!sample)
            return GST_FLOW_OK;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        auto* self = static_cast<Recorder*>(data);
        // A buffer without a timestamp cannot be placed in time and is dropped. Mapping comes last
        // in the condition, so that the unmap below only ever follows a successful map.
        if (buffer && GST_BUFFER_PTS_IS_VALID(buffer) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The PTS counts from the pipeline's base time; the sum is an absolute reading of the
            // monotonic clock.
            const GstClockTime at = gst_element_get_base_time(self->m_pipeline) + GST_BUFFER_PTS(buffer);
            Chunk chunk {SteadyClock::time_point(std::chrono::nanoseconds(at)), {}};
            const auto* pcm = reinterpret_cast<const std::int16_t*>(map.data);
            // Steps over left and right pairs and stops before an incomplete one: 8 bytes are 4
            // values, giving 2 left samples. A value of 16384 becomes 0.5.
            for (std::size_t i = 0; i + 1 < map.size / 2; i += 2)
                chunk.left.push_back(float(pcm[i]) / 32768.0f);
            gst_buffer_unmap(buffer, &map);
            // Taken only after the conversion, so that a reader holds up the streaming thread for
            // no more than the append.
            std::lock_guard lock(self->m_mutex);
            self->m_chunks.push_back(std::move(chunk));
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    GstElement* m_pipeline = nullptr;
    std::mutex m_mutex;
    std::vector<Chunk> m_chunks;
};

// The tone's amplitude in the window (Hann-windowed Goertzel).
double amplitude(const std::vector<float>& samples, std::size_t from, std::size_t count, double frequency)
{
    const double w = 2 * std::numbers::pi * frequency / kRate;
    double s1 = 0, s2 = 0, windowSum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Divides by count - 1, so the window needs at least two samples; the caller also keeps
        // from + count within the vector.
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(count - 1));
        windowSum += hann;
        const double s = samples[from + i] * hann + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    // A sine of amplitude A sums to about A / 2 times the window's sum, so this scaling gives back
    // A itself, comparable with kHeard and kSilent. The max keeps a rounding error below zero from
    // turning into NaN.
    return 2 * std::sqrt(std::max(0.0, power)) / windowSum;
}

// A value of -1 means not found; silentMs also stays -1 in plain rounds, where the others play on.
struct Round {
    double heardMs = -1;   // the broadcast's (or the plain play's) tone first heard
    double silentMs = -1;  // every other tone gone for good
};

// Members are built in the order they stand: the factory is given the poster, and the queue is
// given the factory, log, clock and random source, so these must be declared before it.
struct Bench {
    test::TempHome home;
    test::QueuedEventPoster poster;
    GstAudioGraphFactory factory {poster};
    SystemClock clock;
    PlayLog log {home.configHome() / "Sonavell" / "playLog.txt", clock};
    test::FixedRandom random;
    PlayQueue queue {factory, log, clock, random, [] { return -1000; }};
    Recorder recorder;
    std::filesystem::path alarm = home.root() / "alarm.mp3";
    std::vector<std::filesystem::path> others;

    // Takes the place of an event loop: runs the posted tasks and ticks the queue about every 100
    // ms, the first time 100 ms after the call. It ends early once `done` holds, but does not tell
    // the caller whether it did.
    void runFor(std::chrono::milliseconds span, const std::function<bool()>& done = {})
    {
        const auto end = SteadyClock::now() + span;
        auto nextTick = SteadyClock::now() + 100ms;
        while (SteadyClock::now() < end && !(done && done())) {
            poster.waitForTask(2ms);
            poster.drain();
            if (SteadyClock::now() >= nextTick) {
                queue.tick();
                nextTick = SteadyClock::now() + 100ms;
            }
        }
    }

    PlayRequest request(const std::u16string& name, const std::filesystem::path& file)
    {
        PlayRequest r;
        r.planName = name;
        r.contentPath = fromPath(file);
        r.limitValue = 100;
        return r;
    }

    Round playRound(bool emergency)
    {
        for (std::size_t i = 0; i < others.size(); ++i)
            queue.enqueue(request(u"other" + fromUtf8(std::to_string(i)), others[i]));
        runFor(5s, [&] {
            int playing = 0;
            for (int i = 0; i < queue.size(); ++i)
                playing += queue.at(i).playing && queue.at(i).graph && queue.at(i).graph->positionMs() > 400;
            return playing == int(others.size());
        });
        // Drops the previous round and the start-up, so the chunks held never outgrow one round.
        recorder.clear();
        runFor(200ms);
        // Read before the request is made, so the time spent inside the call itself counts too.
        const auto asked = SteadyClock::now();
        if (emergency) {
            queue.startEmergency(fromPath(alarm), u"figure");
        } else {
            queue.enqueue(request(u"plain", alarm));
            queue.tick(); // its turn comes at once: the others started long ago
        }
        runFor(800ms);
        // Taken before anything is stopped, so the silence made by the clean-up below cannot pass
        // for the others falling silent.
        const auto until = SteadyClock::now();
        if (emergency)
            queue.endEmergency(u"figure");
        queue.stopAllPlaying(PlayOutcome::userStopped);
        runFor(600ms);

        SteadyClock::time_point first;
        const std::vector<float> heard = recorder.samplesBetween(asked, until, first);
        const std::size_t window = std::size_t(kWindowSeconds * kRate);
        Round round;
        std::size_t lastLoud = 0;
        bool othersEverLoud = false;
        // Windows of 441 samples advance by 220, about 5 ms, which is the resolution of the
        // figures.
        for (std::size_t at = 0; at + window <= heard.size(); at += window / 2) {
            // Time is taken at the window's end, so it errs late: if the first sample came 2 ms
            // after the request, the first window reads 12 ms.
            const double ms = std::chrono::duration<double, std::milli>(first - asked).count()
                + double(at + window) * 1000.0 / kRate;
            if (round.heardMs < 0 && amplitude(heard, at, window, kAlarmHz) > kHeard)
                round.heardMs = ms;
            for (int hz : kOthersHz) {
                if (amplitude(heard, at, window, hz) > kSilent) {
                    // Overwritten by each later loud window, so a short gap in the tones does not
                    // count as silence.
                    lastLoud = at + window;
                    othersEverLoud = true;
                }
            }
        }
        // With the last loud window ending at sample 2205, the others went silent 50 ms after the
        // first sample.
        if (emergency && othersEverLoud)
            round.silentMs = std::chrono::duration<double, std::milli>(first - asked).count()
                + double(lastLoud) * 1000.0 / kRate;
        else if (emergency)
            round.silentMs = 0;
        return round;
    }
};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // Picks the nearest rank: of 10 values the median is index 5 (9 * 0.5 + 0.5) and q = 1 gives
    // index 9, the largest.
    return values[std::size_t(double(values.size() - 1) * q + 0.5)];
}

} // namespace

int main()
{
    GstAudioGraphFactory::initialize();
    unsetenv("SONAVELL_AUDIO_SINK");
    // Ten rounds if unset; text that is no number reads as 0 and is raised to 1.
    const int rounds = std::max(1, std::getenv("EMERGENCY_ROUNDS") ? std::atoi(std::getenv("EMERGENCY_ROUNDS")) : 10);
    Bench bench;
    if (!test::writeToneMp3(bench.alarm, {kAlarmHz, 1.0, kRate, 2, test::Mp3Encoder::lame, true, false})) {
        std::fprintf(stderr, "could not make the MP3 files (sox, lame)\n");
        return 1;
    }
    for (int hz : kOthersHz) {
        bench.others.push_back(bench.home.root() / ("other" + std::to_string(hz) + ".mp3"));
        if (!test::writeToneMp3(bench.others.back(), {hz, 20.0, kRate, 2, test::Mp3Encoder::lame, true, false}))
            return 1;
    }
    test::TestSoundServer server(bench.home.root() / "server");
    std::string why;
    if (!server.start(why)) {
        std::fprintf(stderr, "no sound server: %s\n", why.c_str());
        return 1;
    }
    // Comes after the server's start because the recorder captures from that server's monitor.
    if (!bench.recorder.start())
        return 1;
    bench.runFor(500ms);

    std::vector<double> emergencyHeard, emergencySilent, plainHeard;
    for (int i = 0; i < rounds; ++i) {
        const Round emergency = bench.playRound(true);
        const Round plain = bench.playRound(false);
        std::printf("round %2d: emergency heard %6.1f ms, others silent %6.1f ms; plain play heard %6.1f ms\n", i + 1,
                    emergency.heardMs, emergency.silentMs, plain.heardMs);
        // A tone never heard becomes a huge value, so that it shows up in the maximum instead of
        // sorting as the fastest round.
        emergencyHeard.push_back(emergency.heardMs < 0 ? 1e9 : emergency.heardMs);
        emergencySilent.push_back(emergency.silentMs < 0 ? 1e9 : emergency.silentMs);
        plainHeard.push_back(plain.heardMs < 0 ? 1e9 : plain.heardMs);
    }
    std::printf("\nfrom the request, over three playing requests (%d rounds each, side by side):\n", rounds);
    std::printf("  %-34s median %6.1f ms   max %6.1f ms\n", "emergency broadcast heard", quantile(emergencyHeard, 0.5),
                quantile(emergencyHeard, 1));
    std::printf("  %-34s median %6.1f ms   max %6.1f ms\n", "the three others silent", quantile(emergencySilent, 0.5),
                quantile(emergencySilent, 1));
    std::printf("  %-34s median %6.1f ms   max %6.1f ms   (the others play on)\n", "plain play of the same file heard",
                quantile(plainHeard, 0.5), quantile(plainHeard, 1));
    server.stop();
    return 0;
}
