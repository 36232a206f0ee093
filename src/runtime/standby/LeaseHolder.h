#pragma once
// This player's bid for the lead among the players of one group: an etcd lease kept alive
// from a thread of its own, and the group's leader key held under that lease. Another
// player takes the key only once etcd has let the lease expire, a TTL after its last
// keepalive; this player counts itself the leader only while its last confirmed keepalive
// was sent less than the TTL less a margin ago, by its own monotonic clock, so that it stops
// ringing before etcd can give the key to anyone else (a hung or cut-off player included).
// A standby watches the leader key between its renewals and bids as soon as it is deleted.

#include "standby/EtcdGateway.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sonavell::standby {

struct LeadView {
    std::string leader;      // the leading player's name; empty while none leads
    std::string leaderSince; // when it took the lead, "yyyy-MM-ddTHH:mm:ss" UTC
    std::string self;        // this player's name
    bool leading = false;    // this player leads and may ring now
    bool reachable = false;  // etcd answered the latest call
};

class LeaseHolder {
public:
    using Clock = std::chrono::steady_clock;
    LeaseHolder(std::vector<Endpoint> endpoints, QByteArray leaderKey, std::string name, std::chrono::seconds ttl);
    // Hands the lead on at once: the lease is revoked.
    ~LeaseHolder();
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    // `changed` runs on the holder's thread whenever the view changed, this player's lead included.
    void start(std::function<void()> changed = {});
    // The create revision of the leader key while this player may ring at `now`, else 0.
    qint64 leadRevision(Clock::time_point now = Clock::now()) const;
    LeadView view() const;
    // A claim found the leader key no longer ours: the lead is sought anew.
    void leadLost(qint64 revision);

    std::chrono::milliseconds keepaliveInterval() const;
    std::chrono::milliseconds fenceMargin() const;

private:
    void run();
    void keepLeaseAlive(Clock::time_point sent);
    void seekLead(Clock::time_point now);

    EtcdGateway m_gateway;
    const QByteArray m_leaderKey;
    const std::string m_name;
    const std::chrono::seconds m_ttl;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    qint64 m_lease = 0;
    qint64 m_leadRevision = 0;
    qint64 m_watchFrom = 0; // the revision after the one at which another player was seen leading
    Clock::time_point m_confirmed{};
    LeadView m_view;
    std::function<void()> m_changed;
    std::thread m_thread;
};

} // namespace sonavell::standby
