#include "GuardedServer.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <cstring>

namespace sonavell::web {
namespace {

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
        m_timer.start(limits.requestTimeoutMs); // the TLS handshake, or the first request
    }

private:
    enum class State { idle, head, body, refused };

    void bytesArrived()
    {
        if (m_state == State::refused) {
            m_socket->readAll();
            return;
        }
        const QByteArray data = m_socket->peek(m_socket->bytesAvailable());
        qsizetype at = 0;
        while (at < data.size() && m_state != State::refused) {
            if (m_state == State::idle) {
                m_state = State::head;
                m_head.clear();
                m_timer.start(m_limits.requestTimeoutMs);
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
        if (length > m_limits.maxBodyBytes) {
            refuse("413 Content Too Large");
            return;
        }
        m_bodyLeft = length;
        m_state = State::body;
        if (m_bodyLeft == 0)
            requestComplete();
    }

    void requestComplete()
    {
        m_state = State::idle;
        m_timer.start(m_limits.idleTimeoutMs);
    }

    void timedOut()
    {
        if (m_state == State::idle) {
            m_socket->abort();
            return;
        }
        if (m_state != State::refused)
            refuse("408 Request Timeout");
        else
            m_socket->abort();
    }

    void refuse(const char* status)
    {
        m_state = State::refused;
        m_socket->readAll();
        const QByteArray answer = QByteArray("HTTP/1.1 ") + status
            + "\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(qsizetype(std::strlen(status)) + 2) + "\r\n\r\n" + status + "\r\n";
        m_socket->write(answer);
        m_socket->disconnectFromHost();
        // A client that does not read its answer is cut off all the same.
        m_timer.start(2000);
    }

    QTcpSocket* m_socket;
    ConnectionLimits m_limits;
    QTimer m_timer;
    State m_state = State::idle;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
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

void GuardedServer::incomingConnection(qintptr handle)
{
    QTcpSocket* socket = m_tls ? new QSslSocket(this) : new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    if (m_open >= m_limits.maxConnections || m_openByAddress.value(address) >= m_limits.maxConnectionsPerAddress) {
        socket->abort();
        delete socket;
        return;
    }
    ++m_open;
    ++m_openByAddress[address];
    connect(socket, &QObject::destroyed, this, [this, address] { released(address); });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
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

void GuardedServer::released(const QString& address)
{
    --m_open;
    if (--m_openByAddress[address] <= 0)
        m_openByAddress.remove(address);
}

} // namespace sonavell::web
