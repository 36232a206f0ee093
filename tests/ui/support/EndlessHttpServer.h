#pragma once
// A hostile HTTP server on 127.0.0.1 (an ephemeral port), in a thread of its own: it answers
// every request with header fields that never end (at full speed, or a byte every tenth of a
// second), or with a body that never ends, until the client closes the connection.
// Connections are served one after the other.

#include <QByteArray>

#include <atomic>
#include <thread>

namespace sonavell::test {

class EndlessHttpServer {
public:
    enum class Endless { headers, slowHeaders, body };

    explicit EndlessHttpServer(Endless what);
    ~EndlessHttpServer();
    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    bool listening() const { return m_listenFd >= 0; }
    // "127.0.0.1:<port>"
    QByteArray hostSetting() const;
    // Connections whose client closed them while the answer was still being sent.
    int closedByClient() const { return m_closedByClient.load(); }
    long long bytesSent() const { return m_bytesSent.load(); }

private:
    void serve();
    void answer(int fd);

    Endless m_what;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_closedByClient {0};
    std::atomic<long long> m_bytesSent {0};
    std::thread m_thread;
};

} // namespace sonavell::test
