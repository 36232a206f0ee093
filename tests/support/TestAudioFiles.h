#pragma once
// MP3 files made at run time for tests and benchmarks, and what a test needs to judge what a
// graph played: a WAV reader with level and tone measurements. Runs the outside tools
// (sox, lame, gst-launch-1.0) with fixed argument lists, no shell.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sonavell::test {

// Starts a program found on PATH with the arguments, its output and errors appended to
// `log`; its process id, or -1 when it could not be started.
pid_t startProgram(const std::vector<std::string>& argv, const std::filesystem::path& log);
// Runs a program found on PATH with the arguments, its output discarded; returns its exit
// code, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& argv);

enum class Mp3Encoder {
    lame,      // sox makes the tone, lame encodes it: a LAME/Info header before the audio
    gstreamer, // audiotestsrc ! lamemp3enc: constant bit rate, no header frame, no tags
};

struct ToneMp3 {
    int frequencyHz = 440;
    double seconds = 2.0;
    int sampleRate = 44100;
    int channels = 2;
    Mp3Encoder encoder = Mp3Encoder::lame;
    bool id3v2Tag = false;       // lame only: an ID3v2 tag (and an ID3v1 tag) with a title
    bool variableBitrate = false; // lame only: -V 4 instead of a constant bit rate
    int bitrateKbps = 128;        // the constant bit rate
    double amplitude = 0.5;       // the sine's peak, 1.0 at full scale
};

// Writes the tone as an MP3 file; false when a tool failed.
bool writeToneMp3(const std::filesystem::path& file, const ToneMp3& tone);

// The file's bytes with its ID3v2 tag repeated in front, as tag editors that prepend a new
// tag leave them. False when the file has no ID3v2 tag.
bool writeWithRepeatedId3v2Tag(const std::filesystem::path& from, const std::filesystem::path& to);
// The first `fraction` of the file's bytes.
bool writeTruncatedCopy(const std::filesystem::path& from, const std::filesystem::path& to, double fraction);

// 16-bit PCM from a WAV file, as samples -1..1, channels interleaved.
struct PcmAudio {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    double seconds() const;
    // Root mean square over all channels of [fromSeconds, toSeconds).
    double rms(double fromSeconds = 0, double toSeconds = 1e9) const;
    // Amplitude of the sine at `frequencyHz` in [fromSeconds, toSeconds), channel 0 (Goertzel).
    double toneAmplitude(double frequencyHz, double fromSeconds, double toSeconds) const;
};

std::optional<PcmAudio> readWav16(const std::filesystem::path& file);

} // namespace sonavell::test
