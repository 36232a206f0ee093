/*
 * Passes a command line from one process to another of the same user over a Unix domain socket.
 * send() writes each argument as UTF-8 with a zero byte after it and closes; the close marks the
 * end of the message. On the listening side, onIncoming() gives each connection a notifier,
 * onReadable() collects bytes until that end, and commandLineReceived() is emitted once per whole
 * message. Nothing is sent back.
 */
#include "system/CommandLineChannel.h"

#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sonavell {
namespace {

// The path must be shorter than sun_path, so that at least one zero byte from the memset remains
// behind it as terminator. An empty or longer path is refused.
bool fillAddress(const std::filesystem::path& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.data(), text.size());
    return true;
}

} // namespace

CommandLineChannel::CommandLineChannel(QObject* parent)
    : QObject(parent)
{
}

// Each notifier is deleted before its descriptor is closed, so none watches a closed one. The
// socket file is removed only if this object is listening.
CommandLineChannel::~CommandLineChannel()
{
    for (auto& [fd, connection] : m_connections) {
        delete connection.notifier;
        ::close(fd);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_path.c_str());
    }
}

// A socket file left by an earlier run would make bind() fail, so the path is cleared first. On
// failure m_listenFd is -1 again, and the destructor leaves the path alone.
bool CommandLineChannel::listen(const std::filesystem::path& socketPath)
{
    sockaddr_un address {};
    if (!fillAddress(socketPath, address))
        return false;
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return false;
    ::unlink(socketPath.c_str());
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 4) != 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    ::chmod(socketPath.c_str(), 0600);
    m_path = socketPath;
    m_listener = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listener, &QSocketNotifier::activated, this, &CommandLineChannel::onIncoming);
    return true;
}

void CommandLineChannel::onIncoming()
{
    // Several connections may wait behind one activation; the loop takes them until accept4()
    // fails, which on this non-blocking socket is also how an empty queue shows.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred peer {};
        socklen_t size = sizeof peer;
        // The kernel reports the user of the connecting process; a connection from another user is
        // closed unread.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        Connection& connection = m_connections[fd];
        connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection.notifier, &QSocketNotifier::activated, this, [this, fd] { onReadable(fd); });
    }
}

void CommandLineChannel::onReadable(int fd)
{
    auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            connection.received.append(buffer, qsizetype(got));
            // Too long a message is dropped whole, without a signal.
            if (std::size_t(connection.received.size()) > kMaxMessageBytes) {
                closeConnection(fd);
                return;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // No more data for now: the bytes so far stay in the connection until the notifier fires
        // again.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break; // the end of the message, or an error
    }
    // Arguments, each ended by a zero byte.
    QStringList arguments;
    // Copied because closeConnection() erases the map entry that the reference points into.
    const QByteArray message = connection.received;
    // Without a final zero byte the last argument was cut off, and the message is discarded. An
    // empty message is whole and yields an empty list.
    const bool whole = message.isEmpty() || message.endsWith('\0');
    closeConnection(fd);
    if (!whole)
        return;
    qsizetype start = 0;
    // For "a", zero, "bc", zero, the ends are found at 1 and 4; start moves from 0 to 2 to 5,
    // which is the size, and the loop ends.
    while (start < message.size()) {
        const qsizetype end = message.indexOf('\0', start);
        arguments << QString::fromUtf8(message.mid(start, end - start));
        start = end + 1;
    }
    emit commandLineReceived(arguments);
}

void CommandLineChannel::closeConnection(int fd)
{
    auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // This runs inside the notifier's own signal, so the notifier is only disabled here and
    // deleted later by the event loop.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    m_connections.erase(found);
    ::close(fd);
}

bool CommandLineChannel::send(const std::filesystem::path& socketPath, const QStringList& arguments, int waitMs)
{
    sockaddr_un address {};
    if (!fillAddress(socketPath, address))
        return false;
    QByteArray message;
    for (const QString& argument : arguments)
        message += argument.toUtf8() + '\0';
    // Retries while nobody listens yet, with a new socket each time. A waitMs of 250 gives four
    // attempts, at about 0, 100, 200 and 300 ms; 0 gives one.
    for (int waited = 0;; waited += 100) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            qsizetype done = 0;
            while (done < message.size()) {
                const ssize_t wrote = ::write(fd, message.constData() + done, std::size_t(message.size() - done));
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    break;
                done += wrote;
            }
            ::close(fd);
            // True means that all bytes were handed to the socket, not that the other side has
            // acted on them.
            return done == message.size();
        }
        ::close(fd);
        if (waited >= waitMs)
            return false;
        QThread::msleep(100);
    }
}

} // namespace sonavell
