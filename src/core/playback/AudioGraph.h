#pragma once
// One MP3 file played through a fixed chain: file source, MPEG audio parser, MP3 decoder,
// volume, output device. Plan playback and the preview player each own one graph at a time.
// The core owns this interface; the GStreamer implementation lives in the audio library,
// and tests pass fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sonavell {

// Message numbers carried with a graph's notification, as the main window routes them.
inline constexpr int WM_PREVIEWGRAPHNOTIFY = 32872;
inline constexpr int WM_PLANGRAPHNOTIFY = 32873;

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

// Receives a graph's notification on the user-interface thread: "this graph has events".
class GraphEventSink {
public:
    virtual ~GraphEventSink() = default;
    virtual void onGraphNotify(int message, std::uint64_t instance) = 0;
};

struct AbortEvent {
    bool found = false;
    AudioResult error;
};

class AudioGraph {
public:
    virtual ~AudioGraph() = default;

    // The file path is kept first thing, so filePath() names it even when the build fails.
    // On failure nothing stays held, and the graph can be built again.
    virtual AudioResult build(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance) = 0;
    // The same with the more tolerant parser chain.
    virtual AudioResult buildAlternate(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance) = 0;
    // build, and on failure buildAlternate; the result of the last attempt.
    AudioResult buildEither(const std::u16string& path, GraphEventSink* sink, int message, std::uint64_t instance)
    {
        AudioResult result = build(path, sink, message, instance);
        if (!result.ok())
            result = buildAlternate(path, sink, message, instance);
        return result;
    }

    virtual AudioResult run() = 0;
    virtual void stop() = 0;
    // Releases the chain; does nothing when the graph is not built. No notification
    // reaches the sink afterwards.
    virtual void teardown() = 0;
    // -10000 (silent) .. 0 (full).
    virtual void setVolume(int volume) = 0;
    virtual int positionMs() = 0;
    virtual int lengthMs() = 0;
    // The position has reached the length, or the stream has ended.
    virtual bool isFinished() = 0;
    // Clamped to 0 .. lengthMs().
    virtual void seekMs(int ms) = 0;
    // Takes waiting events up to the first error abort.
    virtual AbortEvent takeAbortEvent() = 0;
    virtual std::u16string filePath() const = 0;
};

class AudioGraphFactory {
public:
    virtual ~AudioGraphFactory() = default;
    virtual std::unique_ptr<AudioGraph> createGraph() = 0;
    // Whether an output device can be found now.
    virtual bool findDefaultAudioRenderer() = 0;
    // 1: every element is present; -1: one that ships with the program is missing (the
    // decoder or the alternate parser); 0: one of the media framework's own is missing.
    virtual int probeFilterClasses() = 0;
};

// Runs a task on the user-interface thread; safe to call from any thread.
class EventPoster {
public:
    virtual ~EventPoster() = default;
    virtual void post(std::function<void()> task) = 0;
};

} // namespace sonavell
