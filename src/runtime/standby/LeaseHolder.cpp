/*
 * Runs the bid for the lead on one thread: each pass of `run` renews or obtains the lease, tries
 * to create the leader key under it, and then either sleeps or, as a standby, watches that key.
 * Other threads read the outcome through `leadRevision` and `view`, which also apply the time
 * fence. `m_mutex` guards the shared fields and is released around calls to etcd, so readers do
 * not wait for the network. The gateway belongs to the worker thread, and to the destructor once
 * that thread has been joined.
 */
#include "standby/LeaseHolder.h"

#include <QDateTime>
#include <QJsonArray>

namespace sonavell::standby {
namespace {

// Renewal and bid of one pass both count this from the pass's start, so together they get 700 ms,
// not 700 ms each.
constexpr std::chrono::milliseconds kCallTimeout{700};
constexpr std::chrono::milliseconds kCampaignInterval{250};
// A watch ends within this, so that a player that stops gives up its lease without waiting out a long TTL's renewal.
constexpr std::chrono::milliseconds kLongestWatch{1000};

// The ID goes out as a string because a 64-bit number may not survive as a JSON number.
QJsonObject leaseBody(qint64 lease)
{
    return QJsonObject{{QStringLiteral("ID"), QString::number(lease)}};
}

// "NAME SINCE" as the leader key holds it.
void splitLeaderValue(const QByteArray& value, LeadView& view)
{
    // The first space divides the two parts, so a name must not contain one. Without a space the
    // whole value is the name and the time stays empty.
    const qsizetype space = value.indexOf(' ');
    view.leader = value.left(space < 0 ? value.size() : space).toStdString();
    view.leaderSince = space < 0 ? std::string() : value.mid(space + 1).toStdString();
}

} // namespace

LeaseHolder::LeaseHolder(std::vector<Endpoint> endpoints, QByteArray leaderKey, std::string name, std::chrono::seconds ttl)
    : m_gateway(std::move(endpoints))
    , m_leaderKey(std::move(leaderKey))
    , m_name(std::move(name))
    , m_ttl(ttl)
{
    m_view.self = m_name;
}

// The order matters: the thread must be joined before `m_lease` and the gateway are used here
// without the lock. Revoking deletes the key held under the lease, which ends a standby's watch;
// should the call fail, the lease runs out by its TTL.
LeaseHolder::~LeaseHolder()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Not joinable when `start` was never called.
    if (m_thread.joinable())
        m_thread.join();
    if (m_lease != 0)
        m_gateway.call("/v3/lease/revoke", leaseBody(m_lease), Clock::now() + kCallTimeout);
}

// To be called once: assigning over a running std::thread ends the program. The callback is stored
// before the thread exists, so the thread can read it without the lock.
void LeaseHolder::start(std::function<void()> changed)
{
    m_changed = std::move(changed);
    m_thread = std::thread([this] { run(); });
}

// A TTL of 10 s gives a renewal every 2500 ms.
std::chrono::milliseconds LeaseHolder::keepaliveInterval() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_ttl) / 4;
}

// With a TTL of 10 s the margin is 3333 ms, so the lead counts for 6667 ms after the last
// confirmed keepalive was sent; renewals due at 2500 and 5000 ms may both fail before it lapses.
std::chrono::milliseconds LeaseHolder::fenceMargin() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_ttl) / 3;
}

qint64 LeaseHolder::leadRevision(Clock::time_point now) const
{
    std::lock_guard lock(m_mutex);
    // The fence only hides the lead: `m_leadRevision` stays, and a later confirmed keepalive makes
    // it count again.
    if (m_leadRevision == 0 || now - m_confirmed >= m_ttl - fenceMargin())
        return 0;
    return m_leadRevision;
}

LeadView LeaseHolder::view() const
{
    std::lock_guard lock(m_mutex);
    LeadView view = m_view;
    // Worked out at each call, because the lead can lapse by time with no field changing. `leader`
    // may then still name this player while `leading` is false.
    view.leading = m_leadRevision != 0 && Clock::now() - m_confirmed < m_ttl - fenceMargin();
    return view;
}

void LeaseHolder::leadLost(qint64 revision)
{
    {
        std::lock_guard lock(m_mutex);
        // A late report about an earlier lead must not drop one won since. The lease itself is
        // kept, and `run` bids again in a later pass because the revision is 0.
        if (m_leadRevision != revision)
            return;
        m_leadRevision = 0;
    }
    m_wake.notify_all();
}

void LeaseHolder::run()
{
    std::unique_lock lock(m_mutex);
    LeadView told;
    // The watch of the pass before saw the key unchanged: the other player still leads.
    bool unchanged = false;
    // Called unlocked; the fence also ends a lead by time alone, seen at the next pass.
    const auto tellChanges = [&] {
        const LeadView now = view();
        if (m_changed && (now.leading != told.leading || now.leader != told.leader || now.leaderSince != told.leaderSince)) {
            told = now;
            m_changed();
        }
    };
    while (!m_stopping) {
        lock.unlock();
        // Told before the renewal, so that a lead that lapsed during the last wait is reported
        // even when etcd is slow to answer.
        tellChanges();
        // The time a keepalive is sent, not answered, is what etcd's expiry counts from at the latest.
        const Clock::time_point sent = Clock::now();
        keepLeaseAlive(sent);
        lock.lock();
        // A leader whose lease lives holds its key: only a standby asks for it.
        const bool seek = !(m_leadRevision != 0 && m_confirmed == sent) && !(unchanged && m_confirmed == sent);
        // One quiet watch spares one bid; the next needs a new watch to vouch for it.
        unchanged = false;
        lock.unlock();
        if (seek) {
            seekLead(sent);
            tellChanges();
        }
        lock.lock();
        // `m_confirmed` takes the exact value of `sent` when a grant or keepalive succeeds, so
        // equality means that this pass's renewal went through.
        const bool confirmedNow = m_confirmed == sent;
        // Only a standby with a live lease watches. When the bid was skipped, `m_watchFrom` is
        // still that of the last bid, so a change since then is not missed.
        const qint64 watchFrom = m_leadRevision == 0 && confirmedNow ? m_watchFrom : 0;
        if (watchFrom != 0) {
            lock.unlock();
            // With a TTL of 10 s the watch stops after 1 s; with 3 s it stops 750 ms after `sent`,
            // when the renewal is due.
            const std::optional<bool> changed =
                m_gateway.watch(m_leaderKey, watchFrom, std::min(sent + keepaliveInterval(), Clock::now() + kLongestWatch));
            lock.lock();
            // Changed, or watched for the whole interval: renew and look again at once.
            if (changed && (*changed || Clock::now() >= sent + keepaliveInterval())) {
                unchanged = !*changed;
                // Goes back with the lock held, as the loop condition and the unlock at its top
                // expect.
                continue;
            }
        }
        // A leader sleeps until its next renewal; a pass without a confirmed lease or a usable
        // watch is retried 250 ms after it began, or at once if it took longer. The predicate is
        // checked before sleeping, so a stop requested meanwhile is noticed.
        m_wake.wait_until(lock, sent + (m_leadRevision != 0 && confirmedNow ? keepaliveInterval() : kCampaignInterval),
                          [this] { return m_stopping; });
    }
}

// Works on a copy of `m_lease`, as the lock is not held during the call; this is sound because
// only this thread changes the field while it runs.
void LeaseHolder::keepLeaseAlive(Clock::time_point sent)
{
    qint64 lease;
    {
        std::lock_guard lock(m_mutex);
        lease = m_lease;
    }
    const Clock::time_point deadline = sent + kCallTimeout;
    if (lease == 0) {
        const std::optional<QJsonObject> granted = m_gateway.call(
            "/v3/lease/grant", QJsonObject{{QStringLiteral("TTL"), QString::number(m_ttl.count())}}, deadline);
        std::lock_guard lock(m_mutex);
        m_view.reachable = granted.has_value();
        if (granted && int64Field(*granted, "ID") != 0) {
            m_lease = int64Field(*granted, "ID");
            // A fresh lease counts as confirmed, so `seekLead` can bid in the same pass.
            m_confirmed = sent;
        }
        return;
    }
    const std::optional<QJsonObject> answer = m_gateway.call("/v3/lease/keepalive", leaseBody(lease), deadline);
    std::lock_guard lock(m_mutex);
    m_view.reachable = answer.has_value();
    // Silence proves nothing about the lease: lease and lead are kept, and the fence ends the lead
    // if no later keepalive is confirmed in time.
    if (!answer)
        return;
    const QJsonObject result = answer->value(QStringLiteral("result")).toObject();
    // A missing TTL reads as 0 and so counts as expired; the next pass then asks for a new lease.
    if (int64Field(result, "TTL") > 0) {
        m_confirmed = sent;
    } else {
        // Expired while this player was stopped or cut off: whatever it led is gone.
        m_lease = 0;
        m_leadRevision = 0;
    }
}

void LeaseHolder::seekLead(Clock::time_point now)
{
    qint64 lease;
    {
        std::lock_guard lock(m_mutex);
        // Bids only with a lease confirmed in this very pass; a put under an expired lease would
        // be refused.
        if (m_lease == 0 || m_confirmed != now)
            return;
        lease = m_lease;
    }
    const QString key = base64(m_leaderKey);
    // Drops the "Z" that Qt appends to a UTC time.
    const QString since = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).chopped(1);
    const QByteArray value = QByteArray::fromStdString(m_name) + ' ' + since.toLatin1();
    // A create revision of 0 means that the key does not exist. Test and put are one transaction,
    // so of two players bidding together only one can succeed; the other gets the present key back
    // in the same answer. The put names the lease, so the key disappears with it.
    const QJsonObject txn{
        {QStringLiteral("compare"), QJsonArray{QJsonObject{{QStringLiteral("target"), QStringLiteral("CREATE")},
                                                           {QStringLiteral("key"), key},
                                                           {QStringLiteral("create_revision"), QStringLiteral("0")}}}},
        {QStringLiteral("success"),
         QJsonArray{QJsonObject{{QStringLiteral("request_put"),
                                 QJsonObject{{QStringLiteral("key"), key},
                                             {QStringLiteral("value"), base64(value)},
                                             {QStringLiteral("lease"), QString::number(lease)}}}}}},
        {QStringLiteral("failure"),
         QJsonArray{QJsonObject{{QStringLiteral("request_range"), QJsonObject{{QStringLiteral("key"), key}}}}}},
    };
    const std::optional<QJsonObject> answer = m_gateway.call("/v3/kv/txn", txn, now + kCallTimeout);
    if (!answer)
        return;
    std::lock_guard lock(m_mutex);
    // Cleared first, so that neither winning nor an answer without a key leaves an old revision to
    // watch from.
    m_watchFrom = 0;
    if (answer->value(QStringLiteral("succeeded")).toBool()) {
        // The transaction's own revision is the one at which its put created the key, so it serves
        // as the key's create revision.
        m_leadRevision = int64Field(answer->value(QStringLiteral("header")).toObject(), "revision");
        splitLeaderValue(value, m_view);
        return;
    }
    const QJsonArray responses = answer->value(QStringLiteral("responses")).toArray();
    const QJsonArray kvs = responses.isEmpty() ? QJsonArray()
        : responses.first().toObject().value(QStringLiteral("response_range")).toObject().value(QStringLiteral("kvs")).toArray();
    // No leader is known and there is no revision to watch from, so `run` waits the short interval
    // and bids again.
    if (kvs.isEmpty()) {
        m_view.leader.clear();
        m_view.leaderSince.clear();
        m_leadRevision = 0;
        return;
    }
    const QJsonObject kv = kvs.first().toObject();
    // If the key was read at revision 41, the watch starts at 42 and so also catches a deletion
    // that happens before the watch is set up.
    m_watchFrom = int64Field(answer->value(QStringLiteral("header")).toObject(), "revision") + 1;
    splitLeaderValue(fromBase64(kv.value(QStringLiteral("value"))), m_view);
    // A key under our own lease is ours, also when the answer to the put that made it was lost.
    m_leadRevision = int64Field(kv, "lease") == lease ? int64Field(kv, "create_revision") : 0;
}

} // namespace sonavell::standby
