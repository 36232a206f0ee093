/*
 * Serves canned answers over real TCP connections, driven by Qt signals, so requests are read only
 * while an event loop runs. Each connection gathers bytes until a complete head has arrived,
 * records it, answers with the body set for its path and closes.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace sonavell::test {

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so port() and hostSetting() mean something only
    // after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray LoopbackHttpServer::hostSetting() const
{
    return "127.0.0.1:" + QByteArray::number(port());
}

void LoopbackHttpServer::setAnswer(const QByteArray& pathPrefix, const QByteArray& body, int status)
{
    m_answers[pathPrefix] = Answer {body, status};
}

QByteArray LoopbackHttpServer::requestContaining(const QByteArray& text) const
{
    // Only the request line is searched, so text in a header field does not match; the earliest
    // matching request wins.
    for (const QByteArray& request : m_requests) {
        if (request.left(request.indexOf("\r\n")).contains(text))
            return request;
    }
    return {};
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // One head may arrive in several reads, so the bytes are kept per connection until it
        // disconnects.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end + 4);
            buffer->remove(0, end + 4);
            m_requests.append(head);

            const QByteArray requestLine = head.left(head.indexOf("\r\n"));
            const QList<QByteArray> parts = requestLine.split(' ');
            const QByteArray target = parts.size() > 1 ? parts[1] : QByteArray();
            Answer answer {"", 404};
            // QMap iterates in ascending key order and a later match overwrites an earlier one, so
            // the longest matching prefix wins: for /a/b/c, "/a/b" beats "/a". Without a match the
            // 404 stays.
            for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it) {
                if (target.startsWith(it.key()))
                    answer = it.value();
            }
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status)
                + (answer.status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: text/html\r\nContent-Length: "
                + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
            socket->write(response);
            // Closes only after the response just queued has been written out.
            socket->disconnectFromHost();
        });
    }
}

} // namespace sonavell::test
