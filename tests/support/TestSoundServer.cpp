/*
 * Runs a private PulseAudio server with a null sink as child processes of the test, and records
 * what is played into that sink. start must succeed before startRecording, and
 * waitForRecordingToCatchUp measures from the moment the recorder connected. The process ids carry
 * the state: a positive id is a child still to be ended and reaped, and -1 means there is none.
 */
#include "TestSoundServer.h"

#include "TestAudioFiles.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonavell::test {

using namespace std::chrono_literals;

// Signals the child and polls for its exit for 2 s, then falls back to SIGKILL, which cannot be
// ignored, and reaps it. The guard matters because kill takes 0 as the caller's process group and
// -1 as every process it may signal.
void endProgram(pid_t pid, int signal)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

TestSoundServer::TestSoundServer(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
    // The logs go here, and startProgram creates a log file but not its folder.
    std::filesystem::create_directories(m_folder);
}

TestSoundServer::~TestSoundServer()
{
    stop();
}

bool TestSoundServer::start(std::string& why)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        why = "XDG_RUNTIME_DIR is not set";
        return false;
    }
    chmod(runtime, 0700);
    // The server and this process's clients find each other in XDG_RUNTIME_DIR alone.
    unsetenv("PULSE_SERVER");
    // Staying in the foreground keeps the returned id that of the server itself. With -n the
    // default script is not loaded, so the modules come from this command line, and the idle
    // setting keeps the server up while no client is connected.
    m_server = startProgram({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "-L", "module-native-protocol-unix", "-L",
                             std::string("module-null-sink sink_name=") + kSinkName
                                 + " rate=44100 channels=2 norewinds=1"},
                            m_folder / "pulseaudio.log");
    if (m_server < 0) {
        why = "pulseaudio could not be started";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (runProgram({"pactl", "info"}) != 0) {
        int status = 0;
        if (waitpid(m_server, &status, WNOHANG) == m_server) {
            // waitpid has just reaped the server, so its id may be reused and must not be
            // signalled later. On the timeout below the id is kept, and stop still ends the
            // server.
            m_server = -1;
            why = "pulseaudio ended; see " + (m_folder / "pulseaudio.log").string();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why = "pulseaudio did not answer within 10 s";
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    if (runProgram({"pactl", "set-default-sink", kSinkName}) != 0) {
        why = "pactl set-default-sink failed";
        return false;
    }
    return true;
}

bool TestSoundServer::startRecording(const std::filesystem::path& wav, std::string& why)
{
    m_recorder = startProgram({"parec", "-d", std::string(kSinkName) + ".monitor", "--format=s16le", "--rate=44100",
                               "--channels=2", "--file-format=wav", wav.string()},
                              m_folder / "parec.log");
    if (m_recorder < 0) {
        why = "parec could not be started";
        return false;
    }
    // The recorder is connected once the server lists its stream.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (runProgram({"sh", "-c", "pactl list short source-outputs | grep -q ."}) == 0) {
            m_recording = wav;
            m_recordingSince = std::chrono::steady_clock::now();
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    why = "parec did not connect within 5 s";
    return false;
}

bool TestSoundServer::waitForRecordingToCatchUp(std::chrono::milliseconds bound)
{
    // 16-bit stereo at 44.1 kHz behind a 44-byte header; the recorder writes as it goes.
    constexpr double kBytesPerSecond = 44100.0 * 4;
    // Taken once, so the goal does not move while waiting: a call 3 s after the recorder connected
    // waits for 529200 bytes behind the header.
    const double wanted = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_recordingSince).count();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::error_code error;
        const auto size = std::filesystem::file_size(m_recording, error);
        if (!error && size > 44 && double(size - 44) / kBytesPerSecond >= wanted)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

void TestSoundServer::stopRecording()
{
    endProgram(m_recorder, SIGINT);
    m_recorder = -1;
}

void TestSoundServer::suspend()
{
    if (m_server > 0)
        ::kill(m_server, SIGSTOP);
}

void TestSoundServer::resume()
{
    if (m_server > 0)
        ::kill(m_server, SIGCONT);
}

void TestSoundServer::kill()
{
    endProgram(m_server, SIGKILL);
    m_server = -1;
}

// The recorder goes first, while its server still exists. Calling this again, as the destructor
// does, has no effect once both ids are -1.
void TestSoundServer::stop()
{
    stopRecording();
    resume(); // a stopped server would not hear the SIGTERM
    endProgram(m_server, SIGTERM);
    m_server = -1;
}

} // namespace sonavell::test
