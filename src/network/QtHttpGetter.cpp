// The network module: HttpGetter on Qt Network, loaded by the program only when it makes its
// online checks.
//
// Each request is our own small HTTP/1.1 exchange over a socket (TLS for https) rather than a
// QNetworkAccessManager request: Qt 6.4's HTTP thread reads header fields without any limit,
// and goes on reading them after the reply is aborted, so a server sending endless header
// lines held a thread at full load and grew the program for as long as it sent. Here every
// byte from the server is counted against the bounds, on the caller's thread.

#include "http/HttpGetter.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QObject>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace sonavell {
namespace {

using Received = std::function<bool(const QByteArray&)>;
// With the answer's HTTP status, 0 when none came.
using Ended = std::function<void(int status)>;

struct Exchange {
    QByteArray method;
    QUrl url;
    HttpGetter::Headers headers;
    QByteArray body;
};

// How the end of a body is known.
enum class Framing { length, chunked, untilClosed };

struct Head {
    int status = 0;
    Framing framing = Framing::untilClosed;
    qint64 contentLength = 0;
};

// The status line and header fields of `head` (without the empty line); nullopt when it is no
// HTTP/1.x answer.
std::optional<Head> parseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1."))
        return std::nullopt;
    bool ok = false;
    Head parsed;
    parsed.status = statusLine[1].toInt(&ok);
    if (!ok)
        return std::nullopt;
    std::optional<qint64> length;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked = true;
        else if (name == "content-length") {
            const qint64 number = value.toLongLong(&ok);
            if (ok && number >= 0)
                length = number;
        }
    }
    // These answers have no body, whatever their fields say.
    if (parsed.status == 204 || parsed.status == 304) {
        parsed.framing = Framing::length;
        parsed.contentLength = 0;
    } else if (chunked) {
        parsed.framing = Framing::chunked;
    } else if (length) {
        parsed.framing = Framing::length;
        parsed.contentLength = *length;
    }
    return parsed;
}

// The body bytes of a chunked transfer in `raw` from `from` on; `complete` when the last chunk
// is there. Damaged framing ends the body where it breaks.
QByteArray decodeChunks(const QByteArray& raw, qsizetype from, bool& complete)
{
    QByteArray body;
    complete = false;
    qsizetype at = from;
    for (;;) {
        const qsizetype lineEnd = raw.indexOf("\r\n", at);
        if (lineEnd < 0)
            return body;
        QByteArray sizeText = raw.mid(at, lineEnd - at);
        if (const qsizetype extension = sizeText.indexOf(';'); extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            complete = true;
            return body;
        }
        if (size == 0) {
            complete = true;
            return body;
        }
        const qsizetype dataStart = lineEnd + 2;
        if (raw.size() - dataStart < size) {
            body += raw.mid(dataStart); // the chunk so far
            return body;
        }
        body += raw.mid(dataStart, size);
        at = dataStart + size + 2; // the chunk's CR LF
        if (at > raw.size())
            return body;
    }
}

// One request on a socket of its own, its answer read against the bounds; deletes itself
// when it has ended.
class BoundedRequest final : public QObject {
public:
    BoundedRequest(const Exchange& exchange, const AnswerBounds& bounds, Received received, Ended ended,
                   QObject* parent)
        : QObject(parent)
        , m_bounds(bounds)
        , m_received(std::move(received))
        , m_ended(std::move(ended))
    {
        const QUrl& url = exchange.url;
        const bool secure = url.scheme() == QLatin1String("https");
        // The system's proxy configuration (the proxy variables of the environment, or the
        // desktop's settings), as for any other request of the program.
        const QNetworkProxy proxy =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url)).value(0, QNetworkProxy::NoProxy);
        const bool httpProxy = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
        // Plain HTTP goes to an HTTP proxy as a request for the whole address; TLS goes
        // through it in a tunnel (CONNECT), which the socket opens itself, as for SOCKS.
        const bool throughHttpProxy = httpProxy && !secure;
        const bool socketProxy = proxy.type() == QNetworkProxy::Socks5Proxy || (httpProxy && secure);
        m_socket.setProxy(socketProxy ? proxy : QNetworkProxy(QNetworkProxy::NoProxy));
        // Qt keeps no more of the answer than the bound in its own buffer either.
        m_socket.setReadBufferSize(m_bounds.maxBytes + 1);

        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':'))
            host = '[' + host + ']';
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        if (throughHttpProxy)
            target = "http://" + host + target;
        m_request = exchange.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto& [name, value] : exchange.headers)
            m_request += name + ": " + value + "\r\n";
        if (exchange.method != "GET")
            m_request += "Content-Length: " + QByteArray::number(exchange.body.size()) + "\r\n";
        if (throughHttpProxy && !proxy.user().isEmpty())
            m_request += "Proxy-Authorization: Basic "
                + (proxy.user() + u':' + proxy.password()).toUtf8().toBase64() + "\r\n";
        // One answer per connection: its end is known even when the server gives no length.
        m_request += "Connection: close\r\n\r\n" + exchange.body;

        // Over TLS the request waits for the handshake, which checks the server's certificate.
        connect(&m_socket, secure ? &QSslSocket::encrypted : &QSslSocket::connected, this,
                [this] { m_socket.write(m_request); });
        connect(&m_socket, &QSslSocket::readyRead, this, &BoundedRequest::onReadyRead);
        connect(&m_socket, &QSslSocket::disconnected, this, [this] { finish(true); });
        connect(&m_socket, &QSslSocket::errorOccurred, this, [this] { finish(true); });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
        m_deadline.start(m_bounds.timeLimit);

        if (secure && !QSslSocket::supportsSsl())
            QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
        else if (secure)
            m_socket.connectToHostEncrypted(url.host(), quint16(url.port(443)));
        else if (throughHttpProxy)
            m_socket.connectToHost(proxy.hostName(), proxy.port());
        else
            m_socket.connectToHost(url.host(), quint16(url.port(80)));
    }

    // For the getter's end: no callback runs any more.
    void silence()
    {
        m_finished = true;
        m_socket.disconnect(this);
        m_deadline.stop();
    }

private:
    void onReadyRead()
    {
        if (m_finished)
            return;
        const qint64 room = m_bounds.maxBytes - m_raw.size();
        m_raw += m_socket.read(std::max<qint64>(room, 0));
        const bool overBound = m_socket.bytesAvailable() > 0;
        if (!deliver(false) || overBound)
            finish(false);
    }

    // Passes the body bytes that have arrived since the last call; false when the request is
    // over (the whole body is there, or the receiver wants no more).
    bool deliver(bool connectionClosed)
    {
        if (m_headEnd < 0 && !readHead(connectionClosed))
            return !connectionClosed && !m_broken;
        QByteArray body;
        bool complete = connectionClosed;
        switch (m_head.framing) {
        case Framing::length:
            body = m_raw.mid(m_headEnd, m_head.contentLength);
            complete = complete || body.size() >= m_head.contentLength;
            break;
        case Framing::chunked: {
            bool lastChunk = false;
            body = decodeChunks(m_raw, m_headEnd, lastChunk);
            complete = complete || lastChunk;
            break;
        }
        case Framing::untilClosed:
            body = m_raw.mid(m_headEnd);
            break;
        }
        if (body.size() > m_delivered) {
            const QByteArray piece = body.mid(m_delivered);
            m_delivered = body.size();
            if (!m_received(piece))
                return false;
        }
        return !complete;
    }

    // Finds the end of the answer's head; informational answers (1xx) before it are skipped.
    bool readHead(bool connectionClosed)
    {
        for (;;) {
            qsizetype end = m_raw.indexOf("\r\n\r\n", m_skipped);
            qsizetype separator = 4;
            const qsizetype bare = m_raw.indexOf("\n\n", m_skipped);
            if (bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                separator = 2;
            }
            if (end < 0) {
                m_broken = connectionClosed;
                return false;
            }
            const std::optional<Head> head = parseHead(m_raw.mid(m_skipped, end - m_skipped));
            if (!head) {
                m_broken = true;
                return false;
            }
            if (head->status >= 100 && head->status < 200) {
                m_skipped = end + separator;
                continue;
            }
            m_head = *head;
            m_headEnd = end + separator;
            return true;
        }
    }

    // Ends the request once: what the closed connection completed is passed on first.
    void finish(bool connectionClosed)
    {
        if (m_finished)
            return;
        if (connectionClosed && m_socket.bytesAvailable() > 0 && m_raw.size() < m_bounds.maxBytes)
            m_raw += m_socket.read(m_bounds.maxBytes - m_raw.size());
        if (connectionClosed)
            deliver(true);
        silence();
        m_socket.abort();
        deleteLater();
        // Posted: `ended` may end the getter, and with it this request. It never runs once
        // the getter is gone.
        const int status = m_headEnd >= 0 ? m_head.status : 0;
        QMetaObject::invokeMethod(parent(), [ended = m_ended, status] { ended(status); }, Qt::QueuedConnection);
    }

    AnswerBounds m_bounds;
    Received m_received;
    Ended m_ended;
    QSslSocket m_socket;
    QTimer m_deadline;
    QByteArray m_request;
    QByteArray m_raw;        // every byte the server sent, at most maxBytes
    qsizetype m_skipped = 0; // the informational answers before the head
    qsizetype m_headEnd = -1;
    Head m_head;
    qsizetype m_delivered = 0;
    bool m_broken = false;
    bool m_finished = false;
};

class QtHttpGetter final : public HttpGetter {
public:
    ~QtHttpGetter() override
    {
        // No callback may run while the requests go down with the getter.
        for (BoundedRequest* request : m_requests.findChildren<BoundedRequest*>(Qt::FindDirectChildrenOnly))
            request->silence();
    }

    void setAnswerBounds(const AnswerBounds& bounds) override { m_bounds = bounds; }

    void get(const QUrl& url, const Headers& headers, Received received, std::function<void()> ended) override
    {
        // Every answer comes from the server: there is no cache, and nothing is kept.
        new BoundedRequest({"GET", url, headers, {}}, m_bounds, std::move(received),
                           [ended = std::move(ended)](int) { ended(); }, &m_requests);
    }

    void post(const QUrl& url, const Headers& headers, const QByteArray& body, int timeoutMs,
              std::function<void(int status)> ended) override
    {
        // The answer is read against the same bounds and dropped; a redirect is not followed,
        // so the post never goes anywhere else.
        AnswerBounds bounds = m_bounds;
        bounds.timeLimit = std::min(bounds.timeLimit, std::chrono::milliseconds(std::max(timeoutMs, 0)));
        new BoundedRequest({"POST", url, headers, body}, bounds, [](const QByteArray&) { return true; },
                           std::move(ended), &m_requests);
    }

private:
    QObject m_requests; // the requests under way
    AnswerBounds m_bounds;
};

} // namespace
} // namespace sonavell

extern "C" Q_DECL_EXPORT sonavell::HttpGetter* sonavell_create_http_getter()
{
    return new sonavell::QtHttpGetter();
}
