/*
 * Reaches etcd's JSON gateway with hand-written HTTP/1.1 over nonblocking sockets. `call` and
 * `watch` turn a JSON body into request bytes with `request`, and `post` connects, sends and
 * reads, with each wait on the socket measured against one absolute deadline. `call` goes round
 * the members until one returns a JSON object, while `watch` stays with a single member and
 * searches the raw stream for markers. Both read and move `m_preferred` without a lock, so calls
 * on one gateway must not overlap.
 */
#include "standby/EtcdGateway.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sonavell::standby {
namespace {

// Clamped at 0 because poll takes a negative timeout as "wait for ever"; with 0 a deadline already
// past still gets one look at the descriptor.
int remainingMs(EtcdGateway::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - EtcdGateway::Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// True also when poll reports only an error or a hangup; the getsockopt, send or recv that follows
// finds out which. After a signal the time left is worked out afresh, so interruptions do not
// stretch the wait.
bool waitFor(int fd, short events, EtcdGateway::Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Owns the descriptor, so that each early return in `post` closes it. Copying is deleted because
// two owners would close the same number twice; -1 from a failed socket call is accepted and not
// closed.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { if (m_fd >= 0) ::close(m_fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// The body of a chunked answer, or nullopt when it is cut short.
std::optional<QByteArray> dechunk(const QByteArray& data)
{
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        // The size is hexadecimal and may be followed by extensions after a semicolon: "1a;x"
        // reads as 26.
        const qsizetype size = data.mid(at, lineEnd - at).split(';').front().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || lineEnd + 2 + size > data.size())
            return std::nullopt;
        // A chunk of size 0 ends the body; trailer lines after it are ignored.
        if (size == 0)
            return body;
        body += data.mid(lineEnd + 2, size);
        // Steps over the size line, the data and the data's own line end. In
        // "5\r\nhello\r\n0\r\n\r\n" lineEnd is 1, so the next size line starts at 1 + 2 + 5 + 2 =
        // 10.
        at = lineEnd + 2 + size + 2;
    }
}

} // namespace

std::optional<Endpoint> parseEndpoint(const std::string& url)
{
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0)
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.empty() || rest.find('/') != std::string::npos || rest.find('@') != std::string::npos)
        return std::nullopt;
    Endpoint endpoint;
    std::string portText;
    // Brackets keep the colons of an IPv6 address apart from the one before the port; they are
    // dropped from the host, as the resolver wants the bare address.
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        endpoint.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':')
                return std::nullopt;
            portText = rest.substr(close + 2);
        }
    } else if (const std::size_t colon = rest.rfind(':'); colon != std::string::npos) {
        endpoint.host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
    } else {
        endpoint.host = rest;
    }
    if (endpoint.host.empty())
        return std::nullopt;
    if (!portText.empty() || rest.back() == ':') {
        // Digits only, and five at most, keep std::stoi from throwing; 99999 passes here and fails
        // the range test below.
        if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        endpoint.port = std::stoi(portText);
        if (endpoint.port < 1 || endpoint.port > 65535)
            return std::nullopt;
    }
    return endpoint;
}

EtcdGateway::EtcdGateway(std::vector<Endpoint> endpoints)
    : m_endpoints(std::move(endpoints))
{
}

// A member may have carried out a request whose answer was lost, and the next member is then sent
// the same body, so a body must bear being executed twice.
std::optional<QJsonObject> EtcdGateway::call(const char* path, const QJsonObject& body, Clock::time_point deadline)
{
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    for (std::size_t tried = 0; tried < m_endpoints.size() && Clock::now() < deadline; ++tried) {
        // With three members and `m_preferred` 2 the order is 2, 0, 1.
        const std::size_t index = (m_preferred + tried) % m_endpoints.size();
        const Endpoint& endpoint = m_endpoints[index];
        // Each member gets its share of the time left, so that one that hangs leaves time for the rest.
        const auto share = (deadline - Clock::now()) / long(m_endpoints.size() - tried);
        // With 700 ms left and three members the first may take 233 ms; if it refuses at once, the
        // second may take about 350 ms.
        if (const std::optional<QByteArray> answer = post(endpoint, request(endpoint, path, payload), Clock::now() + share)) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(*answer, &error);
            if (error.error == QJsonParseError::NoError && document.isObject()) {
                m_preferred = index;
                return document.object();
            }
        }
    }
    return std::nullopt;
}

// "Connection: close" makes the end of the stream the end of the answer, which the reading loop in
// `post` relies on.
QByteArray EtcdGateway::request(const Endpoint& endpoint, const char* path, const QByteArray& payload) const
{
    return QByteArray("POST ") + path + " HTTP/1.1\r\nHost: " + QByteArray::fromStdString(endpoint.host) + ":"
        + QByteArray::number(endpoint.port) + "\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(payload.size()) + "\r\nConnection: close\r\n\r\n" + payload;
}

std::optional<bool> EtcdGateway::watch(const QByteArray& key, qint64 fromRevision, Clock::time_point deadline)
{
    // Guards the index below and the modulo by the number of members.
    if (m_endpoints.empty())
        return std::nullopt;
    const QJsonObject body{{QStringLiteral("create_request"),
                            QJsonObject{{QStringLiteral("key"), base64(key)},
                                        {QStringLiteral("start_revision"), QString::number(fromRevision)}}}};
    const Endpoint& endpoint = m_endpoints[m_preferred];
    // Running into the deadline is the normal end of a quiet watch, so `post` is told to hand back
    // what it has by then.
    const std::optional<QByteArray> stream =
        post(endpoint, request(endpoint, "/v3/watch", QJsonDocument(body).toJson(QJsonDocument::Compact)), deadline, true,
             [](const QByteArray& data) { return data.contains("\"events\""); });
    // "created" is the member's word that it took the watch. Without it silence would prove
    // nothing, so the result is nullopt and the next call starts at the following member.
    if (!stream || !stream->contains("\"created\"")) {
        m_preferred = (m_preferred + 1) % m_endpoints.size();
        return std::nullopt;
    }
    return stream->contains("\"events\"");
}

std::optional<QByteArray> EtcdGateway::post(const Endpoint& endpoint, const QByteArray& request, Clock::time_point deadline,
                                            bool untilDeadline, bool (*enough)(const QByteArray&))
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found) != 0 || !found)
        return std::nullopt;
    // Nonblocking, so that connect, send and recv return at once and the waiting is left to
    // `waitFor` with its deadline. Only the first address found is tried.
    Socket socket(::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int connected = socket.fd() < 0 ? -1 : ::connect(socket.fd(), found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (socket.fd() < 0 || (connected != 0 && errno != EINPROGRESS))
        return std::nullopt;
    if (connected != 0) {
        if (!waitFor(socket.fd(), POLLOUT, deadline))
            return std::nullopt;
        // A writable socket says only that the connection attempt is over; SO_ERROR says whether
        // it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return std::nullopt;
    }
    for (qsizetype sent = 0; sent < request.size();) {
        if (!waitFor(socket.fd(), POLLOUT, deadline))
            return std::nullopt;
        // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the peer into an error return instead of a SIGPIPE that would end the program.
        const ssize_t n = ::send(socket.fd(), request.constData() + sent, std::size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return std::nullopt;
        sent += n > 0 ? n : 0;
    }
    QByteArray data;
    char buffer[4096];
    // 1 MiB, headers included; a longer answer is dropped so that a peer cannot fill the memory.
    constexpr qsizetype kLargestAnswer = 1 << 20;
    for (;;) {
        if (!waitFor(socket.fd(), POLLIN, deadline)) {
            // A stream cut off here comes back raw, with headers and chunk framing, unlike the
            // bare body returned at the end; the same holds for `enough`.
            if (untilDeadline && data.startsWith("HTTP/1.1 200"))
                return data;
            return std::nullopt;
        }
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return std::nullopt;
        }
        data.append(buffer, n);
        if (data.size() > kLargestAnswer)
            return std::nullopt;
        // Tested on everything read so far, not on the last piece, so a marker split between two
        // reads is still found.
        if (enough && enough(data))
            return data;
    }
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0 || !data.startsWith("HTTP/1.1 200"))
        return std::nullopt;
    // Lower case because header names may come in any case; the search below starts with a line
    // end so that it matches only at the start of a header line.
    const QByteArray header = data.left(headerEnd).toLower();
    const QByteArray body = data.mid(headerEnd + 4);
    if (header.contains("\r\ntransfer-encoding: chunked"))
        return dechunk(body);
    return body;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// A missing or non-string value turns into an empty string and so into empty bytes.
QByteArray fromBase64(const QJsonValue& value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// Text is parsed as an integer because a double is exact only up to 2^53. A missing field or
// unreadable text gives 0, which callers take as "none".
qint64 int64Field(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isString() ? value.toString().toLongLong() : qint64(value.toDouble());
}

} // namespace sonavell::standby
