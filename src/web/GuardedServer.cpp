#include "GuardedServer.h"

#include <QElapsedTimer>
#include <QSslSocket>
#include <QTimer>

#include <cstring>

#include <sys/socket.h>

namespace sonavell::web {
namespace {

constexpr char kAuthenticated[] = "sonavell_authenticated";

// Watches the bytes of one connection as they arrive, before the HTTP server reads them:
// it looks at them with peek() and frames each request (head up to the blank line, then
// Content-Length bytes of body). A request that breaks a bound is answered here, its bytes
// are drained so that the server never sees them, and the connection is closed. This relies
// on Qt HttpServer 6.4 reading all that has arrived in its own readyRead slot, connected after
// ours, so that peek() shows each byte once; the web console's end-to-end test pins it.
class ConnectionGuard final : public QObject {
public:
    ConnectionGuard(QTcpSocket* socket, const ConnectionLimits& limits)
        : QObject(socket)
        , m_socket(socket)
        , m_limits(limits)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ConnectionGuard::timedOut);
        // Connected before the server's own slot, so that it runs first.
        connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::bytesArrived);
        // A long answer that the client goes on taking is no idle connection.
        connect(socket, &QIODevice::bytesWritten, this, [this] {
            if (m_state == State::idle)
                m_timer.start(m_limits.idleTimeoutMs);
        });
        m_timer.start(limits.headTimeoutMs); // the TLS handshake, or the first request's head
    }

    // Answers with the status and closes once the client has stopped sending, or the bounds of
    // the drain are reached.
    void refuse(const char* status, const QByteArray& extraHeaders = {})
    {
        m_state = State::refused;
        m_refusedAt.start();
        m_drained += m_socket->skip(m_socket->bytesAvailable());
        const QByteArray answer = QByteArray("HTTP/1.1 ") + status + "\r\n" + extraHeaders
            + "Connection: close\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(qsizetype(std::strlen(status)) + 2) + "\r\n\r\n" + status + "\r\n";
        m_socket->write(answer);
        connect(m_socket, &QIODevice::bytesWritten, this, &ConnectionGuard::shutDownWhenWritten);
        if (auto* tls = qobject_cast<QSslSocket*>(m_socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, &ConnectionGuard::shutDownWhenWritten);
        m_socket->flush();
        shutDownWhenWritten();
        m_timer.start(m_limits.drainPauseMs);
    }

private:
    enum class State { idle, head, body, refused };

    void bytesArrived()
    {
        if (m_state == State::refused) {
            drain();
            return;
        }
        const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
        qsizetype at = 0;
        while (at < data.size() && m_state != State::refused) {
            if (m_state == State::idle) {
                m_state = State::head;
                m_head.clear();
                m_requestStarted.start();
                m_timer.start(m_limits.headTimeoutMs);
            }
            if (m_state == State::head) {
                at = takeHead(data, at);
            } else {
                const qint64 taken = std::min<qint64>(m_bodyLeft, data.size() - at);
                m_bodyLeft -= taken;
                at += qsizetype(taken);
                if (m_bodyLeft == 0)
                    requestComplete();
            }
        }
    }

    qsizetype takeHead(const QByteArray& data, qsizetype at)
    {
        const qsizetype before = m_head.size();
        const qsizetype room = qsizetype(m_limits.maxHeadBytes) + 4 - before;
        m_head.append(data.mid(at, room));
        const qsizetype end = m_head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0) {
            if (m_head.size() > m_limits.maxHeadBytes)
                refuse("431 Request Header Fields Too Large");
            return data.size();
        }
        m_head.truncate(end + 4);
        const qsizetype used = m_head.size() - before;
        if (m_head.size() > m_limits.maxHeadBytes + 4) {
            refuse("431 Request Header Fields Too Large");
            return data.size();
        }
        inspectHead();
        return at + used;
    }

    void inspectHead()
    {
        const QList<QByteArray> lines = m_head.trimmed().split('\n');
        if (lines.size() - 1 > m_limits.maxHeaderLines) {
            refuse("431 Request Header Fields Too Large");
            return;
        }
        m_socket->setProperty(kHttp10Property, lines.front().trimmed().endsWith(" HTTP/1.0"));
        qint64 length = 0;
        bool lengthSeen = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                refuse("400 Bad Request");
                return;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 parsed = value.toLongLong(&ok);
                if (!ok || parsed < 0 || (lengthSeen && parsed != length) || value.isEmpty()
                    || value.front() < '0' || value.front() > '9') {
                    refuse("400 Bad Request");
                    return;
                }
                length = parsed;
                lengthSeen = true;
            } else if (name == "transfer-encoding") {
                // The console's forms are small and browsers send them with a length.
                refuse("501 Not Implemented");
                return;
            } else if (name == "upgrade") {
                refuse("400 Bad Request");
                return;
            }
        }
        if (length > bodyBound(lines.front().trimmed())) {
            refuse("413 Content Too Large");
            return;
        }
        m_bodyLeft = length;
        m_state = State::body;
        m_timer.start(std::max<qint64>(1, m_limits.requestTimeoutMs - m_requestStarted.elapsed()));
        if (m_bodyLeft == 0)
            requestComplete();
    }

    // A file's route takes a larger body; every other request keeps the console's bound.
    qint64 bodyBound(const QByteArray& requestLine) const
    {
        const QList<QByteArray> words = requestLine.split(' ');
        if (words.size() != 3 || words[0] != "POST")
            return m_limits.maxBodyBytes;
        const qsizetype query = words[1].indexOf('?');
        const QByteArray path = query < 0 ? words[1] : words[1].left(query);
        return m_limits.uploadBodyBytes.value(path, m_limits.maxBodyBytes);
    }

    void requestComplete()
    {
        m_state = State::idle;
        m_timer.start(m_limits.idleTimeoutMs);
    }

    void timedOut()
    {
        if (m_state == State::idle || m_state == State::refused) {
            m_socket->abort();
            return;
        }
        refuse("408 Request Timeout");
    }

    // The rest of a refused request is read and dropped: a socket closed with unread bytes
    // resets the connection, and the client loses the answer it has not read yet.
    void drain()
    {
        m_drained += m_socket->skip(m_socket->bytesAvailable());
        if (m_drained > m_limits.maxDrainBytes || m_refusedAt.elapsed() > m_limits.requestTimeoutMs) {
            m_socket->abort();
            return;
        }
        m_timer.start(m_limits.drainPauseMs);
    }

    // Once the answer is out, the sending side closes: the client reads the answer and its end,
    // and closes in turn.
    void shutDownWhenWritten()
    {
        if (m_shutDown || m_socket->bytesToWrite() > 0)
            return;
        if (auto* tls = qobject_cast<QSslSocket*>(m_socket); tls && tls->encryptedBytesToWrite() > 0)
            return;
        m_shutDown = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    }

    QTcpSocket* m_socket;
    ConnectionLimits m_limits;
    QTimer m_timer;
    QElapsedTimer m_requestStarted;
    QElapsedTimer m_refusedAt;
    State m_state = State::idle;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    qint64 m_drained = 0;
    bool m_shutDown = false;
};

} // namespace

GuardedServer::GuardedServer(const ConnectionLimits& limits, std::optional<QSslConfiguration> tls, QObject* parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_tls(std::move(tls))
{
}

GuardedServer::~GuardedServer()
{
    // The connections go with the server; their counts go first.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

void GuardedServer::markAuthenticated(QTcpSocket* socket)
{
    socket->setProperty(kAuthenticated, true);
}

void GuardedServer::incomingConnection(qintptr handle)
{
    QTcpSocket* socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    if (!makeRoom(address)) {
        // A plain answer means nothing on a TLS port, and answers at the door are bounded too.
        if (m_tls || m_refusing >= m_limits.maxRefusedConnections) {
            socket->abort();
            delete socket;
            return;
        }
        ++m_refusing;
        connect(socket, &QObject::destroyed, this, [this] { --m_refusing; });
        (new ConnectionGuard(socket, m_limits))
            ->refuse("503 Service Unavailable", "Retry-After: " + QByteArray::number(m_limits.retryAfterSeconds) + "\r\n");
        return;
    }
    m_connections.append(socket);
    m_addressOf.insert(socket, address);
    ++m_openByAddress[address];
    connect(socket, &QObject::destroyed, this, [this, socket] { released(socket); });
    new ConnectionGuard(socket, m_limits);

    auto* tlsSocket = qobject_cast<QSslSocket*>(socket);
    if (!tlsSocket) {
        addPendingConnection(socket);
        return;
    }
    tlsSocket->setSslConfiguration(*m_tls);
    connect(tlsSocket, &QSslSocket::encrypted, this, [this, tlsSocket] { addPendingConnection(tlsSocket); });
    connect(tlsSocket, &QSslSocket::sslErrors, tlsSocket, [tlsSocket] { tlsSocket->abort(); });
    connect(tlsSocket, &QAbstractSocket::errorOccurred, tlsSocket, [tlsSocket] {
        if (!tlsSocket->isEncrypted())
            tlsSocket->abort();
    });
    tlsSocket->startServerEncryption();
}

// Room for one more connection from the address: when the table or the address's share of it
// is full, the oldest connection (of that address, when its share is full) that never carried
// a live session is closed. False when every candidate did.
bool GuardedServer::makeRoom(const QString& address)
{
    const bool addressFull = m_openByAddress.value(address) >= m_limits.maxConnectionsPerAddress;
    if (!addressFull && m_connections.size() < m_limits.maxConnections)
        return true;
    for (QTcpSocket* candidate : std::as_const(m_connections)) {
        if (candidate->property(kAuthenticated).toBool() || (addressFull && m_addressOf.value(candidate) != address))
            continue;
        released(candidate); // counted out now, as it is deleted only later
        candidate->abort();
        return true;
    }
    return false;
}

void GuardedServer::released(QTcpSocket* socket)
{
    if (!m_connections.removeOne(socket))
        return;
    const QString address = m_addressOf.take(socket);
    if (--m_openByAddress[address] <= 0)
        m_openByAddress.remove(address);
}

} // namespace sonavell::web
