#pragma once
// etcd's v3 JSON gateway over plain HTTP: one POST a call, each on its own connection, and
// never longer than the caller's deadline, so that a member cut off the network costs a
// bounded wait. Calls go to the member that answered last, then to the others in turn.

#include <QByteArray>
#include <QJsonObject>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sonavell::standby {

struct Endpoint {
    std::string host; // a numeric IPv4 or IPv6 address, or a name the resolver knows
    int port = 2379;
};

// "http://HOST:PORT" (the port defaults to 2379); nullopt for anything else.
std::optional<Endpoint> parseEndpoint(const std::string& url);

class EtcdGateway {
public:
    using Clock = std::chrono::steady_clock;
    explicit EtcdGateway(std::vector<Endpoint> endpoints);

    // The JSON answer of `path` ("/v3/kv/txn") to `body`, or nullopt when no member gave one
    // by `deadline`. A member's HTTP error counts as no answer.
    std::optional<QJsonObject> call(const char* path, const QJsonObject& body, Clock::time_point deadline);
    // Watches `key` from revision `fromRevision` on until `deadline`: true as soon as it
    // changes, false when it did not, nullopt when no member would watch. A waiting standby
    // thus costs one open connection, not a poll every fraction of a second.
    std::optional<bool> watch(const QByteArray& key, qint64 fromRevision, Clock::time_point deadline);

private:
    // The answer's body, or what a stream held by the deadline when `untilDeadline`; `enough`
    // ends the reading early once the bytes read so far say all that is needed.
    std::optional<QByteArray> post(const Endpoint& endpoint, const QByteArray& request, Clock::time_point deadline,
                                   bool untilDeadline = false, bool (*enough)(const QByteArray&) = nullptr);
    QByteArray request(const Endpoint& endpoint, const char* path, const QByteArray& payload) const;

    std::vector<Endpoint> m_endpoints;
    std::size_t m_preferred = 0;
};

// etcd's JSON carries keys and values as base64 and 64-bit numbers as strings.
QString base64(const QByteArray& bytes);
QByteArray fromBase64(const QJsonValue& value);
qint64 int64Field(const QJsonObject& object, const char* name);

} // namespace sonavell::standby
