/*
 * Serves an HTTP answer that never finishes, on a loopback port, until the client hangs up or the
 * server is destroyed. One thread accepts a connection, reads the request head and then sends
 * block after block, so further clients wait in the listen queue until the current one is done.
 * The destructor reaches that thread through the atomic stop flag, which the waits on a socket
 * check again about every kPollMs.
 */
#include "EndlessHttpServer.h"

#include <cerrno>
#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sonavell::test {
namespace {

constexpr int kPollMs = 50;

// Waits until `fd` is ready for `events` or the server stops; false when it stops.
bool waitFor(int fd, short events, const std::atomic<bool>& stop)
{
    while (!stop.load()) {
        pollfd entry {fd, events, 0};
        const int ready = ::poll(&entry, 1, kPollMs);
        if (ready > 0)
            return true;
        // A signal only interrupts the wait, which then starts again; any other poll error is
        // reported like a stop.
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

EndlessHttpServer::EndlessHttpServer(Endless what)
    : m_what(what)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_listenFd = fd;
    // Binding to port 0 let the system choose a free port; getsockname() wrote the chosen one into
    // the address.
    m_port = ntohs(address.sin_port);
    // Started last, since serve() reads m_listenFd at once.
    m_thread = std::thread([this] { serve(); });
}

EndlessHttpServer::~EndlessHttpServer()
{
    m_stop = true;
    // The join comes before the close, because the thread uses the listening socket until it ends.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

QByteArray EndlessHttpServer::hostSetting() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}

void EndlessHttpServer::serve()
{
    while (waitFor(m_listenFd, POLLIN, m_stop)) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        answer(fd);
        ::close(fd);
    }
}

void EndlessHttpServer::answer(int fd)
{
    // The request head first, as a real server would read it.
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        if (!waitFor(fd, POLLIN, m_stop))
            return;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, std::size_t(got));
    }

    std::string block = "HTTP/1.1 200 OK\r\n";
    // With no Content-Length, the body lasts until the connection closes.
    if (m_what == Endless::body)
        block += "Content-Type: text/plain\r\nConnection: close\r\n\r\n";
    // The status line goes out with the first pass only. Neither header mode ever sends the blank
    // line that would end the head.
    for (int serial = 0;; ++serial) {
        if (m_what == Endless::slowHeaders) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // One byte a pass, giving "X:X:X:" with no line end, so not even one header completes.
            block += serial % 2 == 0 ? "X" : ":";
        } else if (m_what == Endless::headers)
            block += "X-Filler-" + std::to_string(serial) + ": " + std::string(1000, 'h') + "\r\n";
        else
            block += std::string(16 * 1024, 'b');
        std::size_t sent = 0;
        while (sent < block.size()) {
            if (!waitFor(fd, POLLOUT, m_stop))
                return;
            // MSG_NOSIGNAL makes a hang-up come back as an error, where SIGPIPE would by default
            // end the test program. A send may take only part of the block, hence the offset.
            const ssize_t n = ::send(fd, block.data() + sent, block.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ++m_closedByClient;
                return;
            }
            sent += std::size_t(n);
            m_bytesSent += n;
        }
        block.clear();
    }
}

} // namespace sonavell::test
