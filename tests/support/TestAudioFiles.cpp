/*
 * Makes tone MP3 files by running outside encoders, writes altered copies of them, and measures
 * recorded sound. Programs are launched through startProgram, and runProgram adds the wait for
 * their exit. Files are read and written whole as byte strings, so tags and WAV chunks are parsed
 * by offset in memory. readWav16 turns a recording into a PcmAudio, whose methods then give its
 * length, its level and the strength of one tone.
 */
#include "TestAudioFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sonavell::test {

// The child gets this process's environment as it stands at the call, so a variable set or unset
// beforehand reaches the program. The caller owns the returned process id and must wait for it, or
// the ended child stays a zombie.
pid_t startProgram(const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer. The other entries point
    // into argv's strings, which outlive the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order they were added: stdout is the log by now, so stderr becomes a
    // second handle on the same open file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int runProgram(const std::vector<std::string>& argv)
{
    const pid_t pid = startProgram(argv, "/dev/null");
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal handled in this process can interrupt the wait while the child still runs, so EINTR
    // means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program ended by a signal has no exit code and counts as -1, so comparing with 0 is enough
    // to detect failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::string number(double value)
{
    std::string text = std::to_string(value);
    return text;
}

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Reads up to 4 bytes as a little-endian number, starting from the highest: the bytes 44 AC give
// 0xAC, then 0xAC44 = 44100. The cast to uint8_t keeps bytes above 7F from being sign-extended.
// The caller must have checked that the bytes exist.
std::uint32_t le(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
    return value;
}

} // namespace

bool writeToneMp3(const std::filesystem::path& file, const ToneMp3& tone)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (tone.encoder == Mp3Encoder::gstreamer) {
        // Ten-millisecond buffers make the length exact.
        const int perBuffer = tone.sampleRate / 100;
        // At 44100 Hz and 2.0 s this is 200 buffers of 441 samples, 88200 samples per channel.
        const int buffers = int(std::lround(tone.seconds * 100));
        const std::string caps = "audio/x-raw,rate=" + std::to_string(tone.sampleRate)
            + ",channels=" + std::to_string(tone.channels);
        const int code = runProgram({"gst-launch-1.0", "-q", "audiotestsrc", "wave=sine",
                                     "freq=" + std::to_string(tone.frequencyHz), "volume=" + number(tone.amplitude),
                                     "samplesperbuffer=" + std::to_string(perBuffer),
                                     "num-buffers=" + std::to_string(buffers), "!", caps, "!", "audioconvert",
                                     "!", "lamemp3enc", "target=bitrate", "bitrate=" + std::to_string(tone.bitrateKbps), "cbr=true", "!",
                                     "filesink", "location=" + file.string()});
        return code == 0 && std::filesystem::exists(file);
    }
    // lame reads the tone from a WAV file beside the target: bell.mp3 is made from bell.mp3.wav,
    // which is removed after encoding.
    const std::filesystem::path wav = file.string() + ".wav";
    if (runProgram({"sox", "-n", "-r", std::to_string(tone.sampleRate), "-c", std::to_string(tone.channels), "-b",
                    "16", wav.string(), "synth", number(tone.seconds), "sine", std::to_string(tone.frequencyHz),
                    "vol", number(tone.amplitude)})
        != 0)
        return false;
    std::vector<std::string> lame = {"lame", "--quiet"};
    if (tone.variableBitrate) {
        lame.insert(lame.end(), {"-V", "4"});
    } else {
        lame.insert(lame.end(), {"-b", std::to_string(tone.bitrateKbps)});
    }
    if (tone.id3v2Tag)
        lame.insert(lame.end(), {"--add-id3v2", "--tt", "Bell " + std::to_string(tone.frequencyHz), "--ta", "Test"});
    lame.push_back(wav.string());
    lame.push_back(file.string());
    const int code = runProgram(lame);
    std::filesystem::remove(wav, ignored);
    return code == 0 && std::filesystem::exists(file);
}

bool writeWithRepeatedId3v2Tag(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::string bytes = readBytes(from);
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0)
        return false;
    // The tag size is four 7-bit bytes, behind a 10-byte header.
    const std::size_t size = (std::size_t(bytes[6] & 0x7f) << 21) | (std::size_t(bytes[7] & 0x7f) << 14)
        | (std::size_t(bytes[8] & 0x7f) << 7) | std::size_t(bytes[9] & 0x7f);
    // Size bytes 00 00 02 01 mean 2 * 128 + 1 = 257, so that tag and its header take 267 bytes. A
    // file shorter than its tag claims is refused.
    if (10 + size > bytes.size())
        return false;
    return writeBytes(to, bytes.substr(0, 10 + size) + bytes);
}

bool writeTruncatedCopy(const std::filesystem::path& from, const std::filesystem::path& to, double fraction)
{
    const std::string bytes = readBytes(from);
    // The length is rounded down: half of 1001 bytes is 500.
    return !bytes.empty() && writeBytes(to, bytes.substr(0, std::size_t(double(bytes.size()) * fraction)));
}

double PcmAudio::seconds() const
{
    if (sampleRate <= 0 || channels <= 0)
        return 0;
    return double(samples.size()) / channels / sampleRate;
}

// The window is cut in whole frames, so the channels stay together. Its end is clamped to the
// recording, which lets the default end mean "to the last frame"; an empty window, or one starting
// past the end, gives 0. A sine of peak 0.5 reads about 0.354.
double PcmAudio::rms(double fromSeconds, double toSeconds) const
{
    if (sampleRate <= 0 || channels <= 0)
        return 0;
    const std::size_t frames = samples.size() / std::size_t(channels);
    const std::size_t first = std::size_t(std::max(0.0, fromSeconds) * sampleRate);
    const std::size_t last = std::min(frames, std::size_t(std::max(0.0, std::min(toSeconds, 1e7)) * sampleRate));
    if (first >= last)
        return 0;
    double sum = 0;
    for (std::size_t i = first * std::size_t(channels); i < last * std::size_t(channels); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double((last - first) * std::size_t(channels)));
}

double PcmAudio::toneAmplitude(double frequencyHz, double fromSeconds, double toSeconds) const
{
    if (sampleRate <= 0 || channels <= 0)
        return 0;
    const std::size_t frames = samples.size() / std::size_t(channels);
    const std::size_t first = std::size_t(std::max(0.0, fromSeconds) * sampleRate);
    const std::size_t last = std::min(frames, std::size_t(std::max(0.0, toSeconds) * sampleRate));
    if (first >= last)
        return 0;
    // The recurrence keeps just two past values and needs no table. A sine of peak A over N
    // samples ends with a magnitude near A * N / 2, hence the factor 2 / N at the end: peak 0.5
    // over 44100 samples gives 11025, which scales back to 0.5. The match is closest when the
    // window holds whole periods.
    const double coefficient = 2 * std::cos(2 * M_PI * frequencyHz / sampleRate);
    double previous = 0, beforePrevious = 0;
    for (std::size_t i = first; i < last; ++i) {
        const double current = samples[i * std::size_t(channels)] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Rounding can leave the power slightly below zero when the tone is absent, and the square
    // root would then be NaN.
    return 2 * std::sqrt(std::max(0.0, power)) / double(last - first);
}

std::optional<PcmAudio> readWav16(const std::filesystem::path& file)
{
    const std::string bytes = readBytes(file);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    PcmAudio audio;
    bool haveFormat = false;
    std::size_t at = 12;
    // Each chunk is a 4-byte name, a 4-byte size and the body. Unknown chunks are stepped over,
    // and the first data chunk after a fmt chunk ends the walk.
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        std::size_t size = le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // A recorder stopped by a signal may leave the data size open.
        if (id == "data" && (size == 0 || size == 0xffffffffu || body + size > bytes.size()))
            size = bytes.size() - body;
        if (body + size > bytes.size())
            return std::nullopt;
        if (id == "fmt ") {
            // The body starts with the format tag (1 is integer PCM), then channels at 2, sample
            // rate at 4 and bits per sample at 14, so fewer than 16 bytes cannot hold them.
            if (size < 16 || le(bytes, body, 2) != 1 || le(bytes, body + 14, 2) != 16)
                return std::nullopt; // only 16-bit integer PCM
            audio.channels = int(le(bytes, body + 2, 2));
            audio.sampleRate = int(le(bytes, body + 4, 4));
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            audio.samples.reserve(size / 2);
            // Stops before a lone last byte, which a recording cut off mid-sample can have.
            // Dividing by 32768 maps -32768 to exactly -1.
            for (std::size_t i = body; i + 1 < body + size; i += 2)
                audio.samples.push_back(float(std::int16_t(le(bytes, i, 2))) / 32768.0f);
            return audio;
        }
        // Chunks are padded to an even length that the size leaves out: a 5-byte body moves on by
        // 6.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace sonavell::test
