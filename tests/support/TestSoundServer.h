#pragma once
// A real PulseAudio server for one test, with a null sink as its default device whose
// output the test records: the program's default-device path plays into it unchanged.
// The test's own temporary HOME and XDG_RUNTIME_DIR (TempHome) keep it away from any
// server of the machine's user. Everything it starts it stops, by process id.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace sonavell::test {

class TestSoundServer {
public:
    // Logs of the server and the recorder go into `folder`.
    explicit TestSoundServer(std::filesystem::path folder);
    ~TestSoundServer();
    TestSoundServer(const TestSoundServer&) = delete;
    TestSoundServer& operator=(const TestSoundServer&) = delete;

    // Starts the server and waits (bounded) until it answers; false with a reason otherwise.
    bool start(std::string& why);
    // Records the null sink's monitor as a 16-bit stereo 44.1 kHz WAV file.
    bool startRecording(const std::filesystem::path& wav, std::string& why);
    // Waits (bounded) until the recording holds as many seconds as have passed since it
    // began: everything the server played until now is in the file.
    bool waitForRecordingToCatchUp(std::chrono::milliseconds bound);
    // Ends the recording so that the file is complete.
    void stopRecording();
    // SIGSTOP: the server stays connected but answers nothing; SIGCONT lets it go on.
    void suspend();
    void resume();
    // SIGKILL, as a crash: no client hears a goodbye.
    void kill();
    void stop();

    static constexpr const char* kSinkName = "testsink";

private:
    std::filesystem::path m_folder;
    pid_t m_server = -1;
    pid_t m_recorder = -1;
    std::filesystem::path m_recording;
    std::chrono::steady_clock::time_point m_recordingSince;
};

// Sends the signal and waits up to two seconds for the process to end, then kills it.
void endProgram(pid_t pid, int signal);

} // namespace sonavell::test
