#pragma once
// A small HTTP server on 127.0.0.1 for the online checks: it records every request's bytes
// exactly as they arrived and answers each path with the body set for it.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

namespace sonavell::test {

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer();

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>"
    QByteArray hostSetting() const;
    void close() { m_server.close(); }

    // The body answered for a request whose target begins with `pathPrefix`.
    void setAnswer(const QByteArray& pathPrefix, const QByteArray& body, int status = 200);

    // The request heads (request line and header fields, up to and including the empty
    // line), in the order they arrived.
    const QList<QByteArray>& requests() const { return m_requests; }
    // The head whose request line contains `text`, or empty.
    QByteArray requestContaining(const QByteArray& text) const;

private:
    void onConnection();

    struct Answer {
        QByteArray body;
        int status = 200;
    };

    QTcpServer m_server;
    QMap<QByteArray, Answer> m_answers;
    QList<QByteArray> m_requests;
};

} // namespace sonavell::test
