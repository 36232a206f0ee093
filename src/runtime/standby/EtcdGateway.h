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

private:
    std::optional<QByteArray> post(const Endpoint& endpoint, const QByteArray& request, Clock::time_point deadline);

    std::vector<Endpoint> m_endpoints;
    std::size_t m_preferred = 0;
};

// etcd's JSON carries keys and values as base64 and 64-bit numbers as strings.
QString base64(const QByteArray& bytes);
QByteArray fromBase64(const QJsonValue& value);
qint64 int64Field(const QJsonObject& object, const char* name);

} // namespace sonavell::standby
