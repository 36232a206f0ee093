#pragma once
// A reply whose body is made piece by piece on the console's worker threads and written to
// the connection only as fast as the client takes it, in HTTP/1.1 chunks: the player's event
// loop only copies bytes into the socket, and a download holds a few pieces in memory, never
// the whole file.

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QTcpSocket;
class QThreadPool;

namespace sonavell::web {

class StreamedReply final : public QObject {
    Q_OBJECT

public:
    // Makes the next piece of the body on a worker thread, one call at a time; an empty
    // piece ends the body.
    using NextPiece = std::function<QByteArray()>;

    // Writes the body as it is made, after a head already written with "Transfer-Encoding:
    // chunked", or for an HTTP/1.0 client (`chunked` false) with "Connection: close": then
    // the body is written as it is and the connection closes after it. The reply lives as a
    // child of the socket: a connection that closes ends it, and the piece being made is
    // dropped.
    static void start(QTcpSocket* socket, std::shared_ptr<QThreadPool> workers, NextPiece next, bool chunked = true);
    // Whether a reply is still being written on the connection.
    static bool isWriting(const QTcpSocket* socket);
    // A request that arrives while one is being written (pipelined) is not answered: the
    // connection closes after the reply, and the client asks again on a new one.
    static void closeWhenDone(QTcpSocket* socket);

    ~StreamedReply() override;

private:
    struct Channel;

    StreamedReply(QTcpSocket* socket, std::shared_ptr<QThreadPool> workers, NextPiece next);
    void askForPiece();
    void pieceMade(QByteArray piece);
    void writeSome();

    QTcpSocket* m_socket;
    std::shared_ptr<QThreadPool> m_workers; // shared, as a reply may outlive the console's server
    std::shared_ptr<Channel> m_channel;
    QByteArray m_pending;      // the piece being written
    qsizetype m_written = 0;   // of m_pending
    bool m_asking = false;     // a piece is being made
    bool m_lastMade = false;   // the empty piece came
    bool m_closeWhenDone = false;
    bool m_chunked = true;
};

} // namespace sonavell::web
