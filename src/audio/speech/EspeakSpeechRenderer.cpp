/*
 * Turns text into a WAV file by running a speech program and waiting for it to end. render() first
 * asks hasVoice(), which fills the voice set from the program's own list, and then runs the
 * program again with the text on its standard input. Both runs go through runProgram(), which
 * joins the child to three pipes, writes the input, then collects output until the child exits or
 * the bound passes, and reports in a Run. The voice set has no lock, so calls on one object must
 * not overlap.
 */
#include "speech/EspeakSpeechRenderer.h"

#include "text/Text.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sonavell {
namespace {

struct Run {
    bool finished = false; // started and exited by itself within the bound
    // Stays -1 unless finished is set. A program that exits with an error has still finished, so
    // callers test both.
    int exitCode = -1;
    std::string output;
    std::string errors;
    std::string why; // when it did not finish
};

// Reads until the pipe is empty or closed; the descriptor must be non-blocking, or this would wait
// for the child. Text past the limit is still read but dropped, so that a talkative child never
// stalls on a full pipe. The size is tested before appending: 262,143 bytes held plus a full
// buffer gives 266,239 at most.
void drainInto(int fd, std::string& text)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        if (text.size() < 256 * 1024)
            text.append(buffer, std::size_t(got));
    }
}

void closeBoth(int (&pipe)[2])
{
    ::close(pipe[0]);
    ::close(pipe[1]);
}

// Runs the program with the argument list (no shell), `input` on its standard input.
Run runProgram(const std::string& program, std::vector<std::string> arguments, const std::string& input,
               std::chrono::seconds bound)
{
    Run run;
    int in[2];
    int out[2];
    int err[2];
    // Close-on-exec keeps this program's pipe ends out of the child. Holding the write end of its
    // own standard input, it would never see the end of that input. The copies made by dup2 don't
    // carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        run.why = std::strerror(errno);
        return run;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        run.why = std::strerror(errno);
        closeBoth(in);
        return run;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        run.why = std::strerror(errno);
        closeBoth(in);
        closeBoth(out);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The program's name becomes argv[0]. It goes in before the pointers are taken, since
    // inserting moves the strings.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = program.find('/') == std::string::npos
        ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
        : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The child has its own copies by now, so its ends are closed here. With in[0] still open on
    // this side, writing to a dead child would not fail.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // posix_spawn returns its error number rather than setting errno.
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        run.why = program + ": " + std::strerror(spawned);
        return run;
    }

    // A program that died early must not end this one with SIGPIPE: it is held back on this
    // thread while writing, and one raised meanwhile is taken back.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t written = 0;
    // A write may take only part of the input, so the rest is offered again. An error other than
    // an interruption, such as a child that has closed its input, just ends the writing; the exit
    // status then tells the outcome.
    while (written < input.size()) {
        const ssize_t wrote = ::write(in[1], input.data() + written, input.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        written += std::size_t(wrote);
    }
    // A zero timeout takes a pending SIGPIPE without waiting for one. It must come before the old
    // mask is restored, which would otherwise deliver the signal.
    const timespec noWait {};
    sigtimedwait(&pipeSignal, nullptr, &noWait);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(in[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    // Both pipes are emptied on each turn, so that neither fills up and holds the child while this
    // side waits for its exit.
    for (;;) {
        drainInto(out[0], run.output);
        drainInto(err[0], run.errors);
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // Past the bound the child is killed and then waited for, so that it leaves no zombie.
        // With 30 s the reason reads "espeak-ng took longer than 30 s".
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            run.why = done < 0 ? std::string(std::strerror(errno))
                               : program + " took longer than " + std::to_string(bound.count()) + " s";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(out[0]);
            ::close(err[0]);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the child wrote between the last turn's reading and its exit is still in the pipes.
    drainInto(out[0], run.output);
    drainInto(err[0], run.errors);
    ::close(out[0]);
    ::close(err[0]);
    run.finished = WIFEXITED(status);
    run.exitCode = run.finished ? WEXITSTATUS(status) : -1;
    if (!run.finished)
        run.why = program + " ended by a signal";
    return run;
}

// The cast matters: std::tolower is undefined for a negative char, as bytes of UTF-8 text can be.
std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

} // namespace

EspeakSpeechRenderer::EspeakSpeechRenderer(std::string program)
    : m_program(std::move(program))
{
}

bool EspeakSpeechRenderer::hasVoice(const std::string& voice, std::string& why)
{
    // An empty set means the list has not been read yet. A failed run leaves it empty, so the next
    // call asks again; once filled, it is not refreshed for the life of this object.
    if (m_voices.empty()) {
        const Run list = runProgram(m_program, {"--voices"}, {}, kBound);
        if (!list.finished || list.exitCode != 0) {
            why = list.why.empty() ? trimmed(list.errors) : list.why;
            return false;
        }
        // "Pty Language Age/Gender VoiceName File Other Languages": the language names the voice.
        std::istringstream lines(list.output);
        std::string line;
        // Drops the heading line, which would otherwise add "language" as a voice.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string priority;
            std::string language;
            // The second field is kept in lower case, as the wanted voice is when looked up, so
            // "en-GB" finds "en-gb".
            if (fields >> priority >> language)
                m_voices.insert(lowered(language));
        }
    }
    if (m_voices.count(lowered(voice)))
        return true;
    why = "voice " + voice + " is not installed";
    return false;
}

SpeechRender EspeakSpeechRenderer::render(const std::u16string& text, const std::string& voice,
                                          const std::filesystem::path& wavFile)
{
    // Given a voice it lacks, espeak-ng speaks with its default one and says nothing: Chinese
    // read by an English voice. So the voice is looked for first.
    std::string why;
    if (!hasVoice(voice, why))
        return SpeechRender {false, fromUtf8(why)};
    // -b 1: the input is UTF-8. The text comes on standard input only, never as an argument.
    const Run run = runProgram(m_program, {"-b", "1", "-v", voice, "-w", wavFile.string(), "--stdin"}, toUtf8(text),
                               kBound);
    if (!run.finished)
        return SpeechRender {false, fromUtf8(run.why)};
    // The program ran but refused: its own words are the reason, cut to 200 bytes, or a general
    // one if it said nothing.
    if (run.exitCode != 0) {
        const std::string said = trimmed(run.errors);
        return SpeechRender {false, fromUtf8(said.empty() ? m_program + " failed" : said.substr(0, 200))};
    }
    return SpeechRender {true, {}};
}

} // namespace sonavell
