#pragma once
// One MP3 file played through a fixed chain: file source, MPEG audio parser, MP3 decoder,
// volume, output device. Plan playback and the preview player each own one graph at a time.
// The core owns this interface; the GStreamer implementation lives in the audio library,
// and tests pass fakes.
//
// Nothing here waits for the media framework: a build returns at once and its result comes
// back later as a report on the user-interface thread, tagged with the graph's id.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace sonavell {

class PlaybackProbe; // schedule/Preflight.h
class LoudnessMeter;  // playback/Loudness.h
class SpeechRenderer; // playback/Speech.h

// Volume on the scale of hundredths of a decibel.
inline constexpr int kSilentVolume = -10000;
inline constexpr int kFullVolume = 0;

enum class AudioError : std::int32_t {
    none = 0,
    noAudioHardware,  // no output device could be found or opened
    notFound,         // an element of the chain is missing, or could not be linked
    fileNotFound,     // the file is missing or cannot be read
    notDecodable,     // the file holds no MP3 audio that the chain can decode
    stateChange,      // the pipeline refused to start
    timeout,          // the pipeline did not preroll in time
    streamError,      // an error while streaming
    notBuilt,         // an operation on a graph that was never built
    outputStalled,    // the output stopped taking the sound while playing, or skipped part of it
};

struct AudioResult {
    AudioError error = AudioError::none;
    // The error text in the program's language, at most 255 characters.
    std::u16string text;

    bool ok() const { return error == AudioError::none; }
    static AudioResult success() { return {}; }
};

// The fixed text of an error code, in the program's language.
std::u16string audioErrorText(AudioError error);
// `audioErrorText`, with a detail (for example GStreamer's own message) appended, cut to 255.
AudioResult audioFailure(AudioError error, std::u16string_view detail = {});

// How a graph shapes its sound beyond the volume, set before its build. The default builds
// the graph exactly as without it. A fade is linear in amplitude: halfway through a fade-in
// the sound stands at half its level (-6 dB).
struct GraphSound {
    int gainTenthsDb = 0; // added to the volume, -30 .. +6 dB (+12 where loudness is matched)
    int fadeInMs = 0;     // from silence at the start of the file
    int fadeOutMs = 0;    // to silence when stopped before the file's end
    bool operator==(const GraphSound&) const = default;
};

// Which graph a report is about: chosen by the graph's owner, unique among its live graphs.
using GraphId = std::uint64_t;

// Receives the reports of graphs on the user-interface thread.
class GraphEventSink {
public:
    virtual ~GraphEventSink() = default;
    // Exactly once for every build: success when the graph has prerolled and can run at
    // once, else why it failed (AudioError::timeout when it did not preroll within its
    // bound). After a successful build, any failure while playing (a streaming error).
    virtual void onGraphReport(GraphId graph, const AudioResult& result) = 0;
};

class AudioGraph {
public:
    virtual ~AudioGraph() = default;

    // Starts building the chain for the file and returns at once; the result reaches `sink`
    // as a report tagged with `graph`, never from inside this call. The file path is kept
    // first thing, so filePath() names it even when the build fails. A failed build holds
    // nothing, and the graph can be built again; a new build or a teardown drops whatever an
    // earlier build made, and that build's report is never delivered.
    virtual void build(const std::u16string& path, GraphEventSink* sink, GraphId graph) = 0;
    // The same with the more tolerant parser chain.
    virtual void buildAlternate(const std::u16string& path, GraphEventSink* sink, GraphId graph) = 0;
    // For a graph that will wait, built, before it runs (a bell prepared ahead of its minute),
    // set before the build: the file is opened and decoded up to the device, and the device's
    // stream opens only in run(), since one opened early sounds as late as it waited.
    virtual void setOpensDeviceAtRun(bool atRun) { (void)atRun; }
    virtual void setSound(const GraphSound& sound) { (void)sound; }
    // Builds for a chime rung before a plan's content: a WAV or an MP3 file.
    virtual void buildChime(const std::u16string& path, GraphEventSink* sink, GraphId graph)
    {
        buildAlternate(path, sink, graph);
    }

    // After a successful build report: starts playing without waiting for the device.
    virtual AudioResult run() = 0;
    // With a fade-out, a graph stopped before its file's end fades to silence first and
    // stops by itself within the fade-out; it may be torn down at once, the fade goes on.
    virtual void stop() = 0;
    // Releases the chain without waiting for it; does nothing when the graph is not built.
    // No report reaches the sink afterwards.
    virtual void teardown() = 0;
    // -10000 (silent) .. 0 (full).
    virtual void setVolume(int volume) = 0;
    virtual int positionMs() = 0;
    virtual int lengthMs() = 0;
    // The position has reached the length, or the stream has ended.
    virtual bool isFinished() = 0;
    // Clamped to 0 .. lengthMs().
    virtual void seekMs(int ms) = 0;
    virtual std::u16string filePath() const = 0;
};

// Whether the media elements that playback needs are installed.
enum class MediaCheck {
    complete,
    programPartMissing,   // one that ships with the program (the decoder, the tolerant parser)
    frameworkPartMissing, // one of the media framework's own
};

class AudioGraphFactory {
public:
    virtual ~AudioGraphFactory() = default;
    virtual std::unique_ptr<AudioGraph> createGraph() = 0;
    virtual MediaCheck probeFilterClasses() = 0;
    // Plays a short alert file once, without waiting for it. Nothing plays when the file is
    // missing, empty or 1 MiB or more, or when no output device answers.
    virtual void playAlertSound(const std::filesystem::path& file) = 0;
    // What the pre-flight check decodes files and opens the device with (on a worker
    // thread). By default one that finds every file decodable and the device there.
    virtual std::unique_ptr<PlaybackProbe> createPlaybackProbe();
    // What analyses loudness and renders speech ahead of a bell (on a worker thread); none
    // by default: matched plans play at their own gain, and their plan's file plays.
    virtual std::unique_ptr<LoudnessMeter> createLoudnessMeter();
    virtual std::unique_ptr<SpeechRenderer> createSpeechRenderer();
};

// Runs a task on the user-interface thread; safe to call from any thread.
class EventPoster {
public:
    virtual ~EventPoster() = default;
    virtual void post(std::function<void()> task) = 0;
};

} // namespace sonavell
