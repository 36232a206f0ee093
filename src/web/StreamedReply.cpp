#include "StreamedReply.h"

#include <QTcpSocket>
#include <QThreadPool>

#include <mutex>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace sonavell::web {
namespace {

// Bytes waiting in the socket beyond which nothing more is written until the client reads.
constexpr qint64 kSocketHighWater = 256 * 1024;
// The largest chunk written at once.
constexpr qsizetype kChunkBytes = 64 * 1024;

// Qt's thread priorities mean nothing to Linux's ordinary scheduler: a worker lowers its own
// nice value, once, so that the player's thread goes first on a busy machine.
void yieldToThePlayer()
{
    thread_local bool lowered = false;
    if (!std::exchange(lowered, true))
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
}

QByteArray chunk(const char* data, qsizetype size)
{
    return QByteArray::number(size, 16) + "\r\n" + QByteArray(data, size) + "\r\n";
}

} // namespace

// What a worker shares with the reply: the maker of pieces, and the reply while it lives.
// The reply clears itself under the lock before it goes, so a worker never posts to a
// reply that is gone.
struct StreamedReply::Channel {
    std::mutex mutex;
    StreamedReply* reply = nullptr;
    NextPiece next;
};

StreamedReply::StreamedReply(QTcpSocket* socket, std::shared_ptr<QThreadPool> workers, NextPiece next)
    : QObject(socket)
    , m_socket(socket)
    , m_workers(std::move(workers))
    , m_channel(std::make_shared<Channel>())
{
    m_channel->reply = this;
    m_channel->next = std::move(next);
    connect(socket, &QIODevice::bytesWritten, this, &StreamedReply::writeSome);
}

StreamedReply::~StreamedReply()
{
    {
        const std::scoped_lock lock(m_channel->mutex);
        m_channel->reply = nullptr;
    }
    // The maker may hold the last copy of the player's lists: it is dropped on a worker too.
    m_workers->start([channel = std::move(m_channel)]() mutable { channel.reset(); });
}

void StreamedReply::start(QTcpSocket* socket, std::shared_ptr<QThreadPool> workers, NextPiece next, bool chunked)
{
    auto* reply = new StreamedReply(socket, std::move(workers), std::move(next));
    reply->m_chunked = chunked;
    reply->m_closeWhenDone = !chunked;
    reply->setObjectName(QStringLiteral("streamed reply"));
    reply->askForPiece();
}

bool StreamedReply::isWriting(const QTcpSocket* socket)
{
    return socket->findChild<StreamedReply*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

void StreamedReply::closeWhenDone(QTcpSocket* socket)
{
    if (auto* reply = socket->findChild<StreamedReply*>(QString(), Qt::FindDirectChildrenOnly))
        reply->m_closeWhenDone = true;
}

void StreamedReply::askForPiece()
{
    m_asking = true;
    std::shared_ptr<Channel> channel = m_channel;
    m_workers->start([channel] {
        yieldToThePlayer();
        // The maker runs outside the lock: only the hand-over takes it.
        QByteArray piece = channel->next();
        const std::scoped_lock lock(channel->mutex);
        if (channel->reply) {
            StreamedReply* reply = channel->reply;
            QMetaObject::invokeMethod(
                reply, [reply, piece = std::move(piece)]() mutable { reply->pieceMade(std::move(piece)); },
                Qt::QueuedConnection);
        }
    });
}

void StreamedReply::pieceMade(QByteArray piece)
{
    m_asking = false;
    if (piece.isEmpty())
        m_lastMade = true;
    m_pending = std::move(piece);
    m_written = 0;
    writeSome();
}

void StreamedReply::writeSome()
{
    while (m_written < m_pending.size() && m_socket->bytesToWrite() < kSocketHighWater) {
        const qsizetype size = std::min(kChunkBytes, m_pending.size() - m_written);
        if (m_chunked)
            m_socket->write(chunk(m_pending.constData() + m_written, size));
        else
            m_socket->write(m_pending.constData() + m_written, size);
        m_written += size;
    }
    if (m_written < m_pending.size() || m_asking)
        return;
    if (!m_lastMade) {
        // The next piece is made while this one's last bytes go out.
        m_pending.clear();
        m_written = 0;
        askForPiece();
        return;
    }
    if (m_chunked)
        m_socket->write("0\r\n\r\n");
    disconnect(m_socket, nullptr, this, nullptr);
    QTcpSocket* socket = m_socket;
    // Off the socket at once: the client's next request on it is answered as any other.
    setParent(nullptr);
    deleteLater();
    if (m_closeWhenDone)
        socket->disconnectFromHost();
}

} // namespace sonavell::web
