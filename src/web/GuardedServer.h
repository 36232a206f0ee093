#pragma once
// The console's listening socket, with bounds that Qt HttpServer does not set itself: the
// size of a request's head and body, the number of header lines, the time a request may take
// to arrive whole, how long an idle connection stays open, and how many connections there are,
// in all and from one address. With a TLS configuration every connection is TLS and is handed
// on only once its handshake is done, within the same time bound.
//
// A full table is not a closed door: a new connection takes the place of the oldest one that
// has not shown a live session, and when every connection has, it is answered 503 with
// Retry-After. A refused request is answered and its rest read and dropped (within bounds)
// before the connection closes, so that the client reads the answer instead of a reset.

#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

namespace sonavell::web {

struct ConnectionLimits {
    qint64 maxHeadBytes = 8 * 1024;
    int maxHeaderLines = 40;
    qint64 maxBodyBytes = 16 * 1024;
    // The routes that take a file, each posted to with a body bound of its own.
    QHash<QByteArray, qint64> uploadBodyBytes;
    int headTimeoutMs = 5'000;     // each request's head, and a new connection's TLS handshake
    int requestTimeoutMs = 10'000; // each request whole
    int idleTimeoutMs = 30'000;
    int maxConnections = 64;
    int maxConnectionsPerAddress = 16;
    int maxRefusedConnections = 32; // being answered 503 or draining a refused request, beyond the table
    qint64 maxDrainBytes = 1024 * 1024;
    int drainPauseMs = 2'000; // a refused request's rest stops coming for this long: the connection goes
    int retryAfterSeconds = 5;
};

// Set on a connection whose latest request is HTTP/1.0, which knows no chunked answers.
inline constexpr char kHttp10Property[] = "sonavellHttp10";

class GuardedServer final : public QTcpServer {
    Q_OBJECT
public:
    GuardedServer(const ConnectionLimits& limits, std::optional<QSslConfiguration> tls, QObject* parent = nullptr);
    ~GuardedServer() override;

    // The connection carried a request of a live session: it is not the one that makes room.
    static void markAuthenticated(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr handle) override;

private:
    bool makeRoom(const QString& address);
    void released(QTcpSocket* socket);

    ConnectionLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    QList<QTcpSocket*> m_connections; // oldest first; used as keys only
    QHash<QTcpSocket*, QString> m_addressOf;
    QHash<QString, int> m_openByAddress;
    int m_refusing = 0;
};

} // namespace sonavell::web
