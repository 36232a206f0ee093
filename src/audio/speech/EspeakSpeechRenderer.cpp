#include "speech/EspeakSpeechRenderer.h"

#include "text/Text.h"

#include <cerrno>
#include <cstring>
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

SpeechRender failed(std::string why)
{
    return SpeechRender {false, fromUtf8(why)};
}

// Reads what the program said on its error output, without waiting for more.
std::string drain(int fd)
{
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        if (text.size() < 1000)
            text.append(buffer, std::size_t(got));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

EspeakSpeechRenderer::EspeakSpeechRenderer(std::string program)
    : m_program(std::move(program))
{
}

SpeechRender EspeakSpeechRenderer::render(const std::u16string& text, const std::string& voice,
                                          const std::filesystem::path& wavFile)
{
    int input[2];
    int errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return failed(std::strerror(errno));
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return failed(std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    // -b 1: the input is UTF-8. The text comes on standard input only.
    const std::string file = wavFile.string();
    std::vector<std::string> arguments = {m_program, "-b", "1", "-v", voice, "-w", file, "--stdin"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = m_program.find('/') == std::string::npos
        ? posix_spawnp(&pid, m_program.c_str(), &actions, nullptr, argv.data(), environ)
        : posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(errors[0]);
        return failed(m_program + ": " + std::strerror(spawned));
    }

    // A program that died early must not end this one with SIGPIPE: it is held back on this
    // thread while writing, and one raised meanwhile is taken back.
    const std::string bytes = toUtf8(text);
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = ::write(input[1], bytes.data() + written, bytes.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        written += std::size_t(wrote);
    }
    const timespec noWait {};
    sigtimedwait(&pipeSignal, nullptr, &noWait);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(input[1]);
    ::fcntl(errors[0], F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + kBound;
    int status = 0;
    std::string said;
    for (;;) {
        said += drain(errors[0]);
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0) {
            ::close(errors[0]);
            return failed(std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(errors[0]);
            return failed(m_program + " took longer than 30 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    said += drain(errors[0]);
    ::close(errors[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failed(said.empty() ? m_program + " failed" : said);
    return SpeechRender {true, {}};
}

} // namespace sonavell
