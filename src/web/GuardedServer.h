#pragma once
// The console's listening socket, with bounds that Qt HttpServer does not set itself: the
// size of a request's head and body, the number of header lines, the time a request may take
// to arrive whole, how long an idle connection stays open, and how many connections there are.
// With a TLS configuration every connection is TLS and is handed on only once its handshake
// is done, within the same time bound.

#include <QHash>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

namespace sonavell::web {

struct ConnectionLimits {
    qint64 maxHeadBytes = 8 * 1024;
    int maxHeaderLines = 40;
    qint64 maxBodyBytes = 16 * 1024;
    int requestTimeoutMs = 10'000;
    int idleTimeoutMs = 30'000;
    int maxConnections = 64;
    int maxConnectionsPerAddress = 16;
};

// Set on a connection whose latest request is HTTP/1.0, which knows no chunked answers.
inline constexpr char kHttp10Property[] = "sonavellHttp10";

class GuardedServer final : public QTcpServer {
    Q_OBJECT
public:
    GuardedServer(const ConnectionLimits& limits, std::optional<QSslConfiguration> tls, QObject* parent = nullptr);
    ~GuardedServer() override;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void released(const QString& address);

    ConnectionLimits m_limits;
    std::optional<QSslConfiguration> m_tls;
    int m_open = 0;
    QHash<QString, int> m_openByAddress;
};

} // namespace sonavell::web
