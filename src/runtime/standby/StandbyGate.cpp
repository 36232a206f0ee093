/*
 * Decides whether a due bell rings on this player by writing a claim for it to etcd, in a
 * transaction bound to the lead this player holds. admit() claims at once and passes a won claim
 * to the fired record, whose answer goes back to the caller; without the lead or an answer the
 * bell waits. onTimer() claims the waiting bells again and queues the won ones itself, as their
 * caller was already told no. The lead is handled as a revision number, 0 meaning not leading.
 */
#include "standby/StandbyGate.h"

#include "playback/PlayRequest.h"

#include <QDateTime>
#include <QJsonArray>

#include <cstdio>

namespace sonavell::standby {
namespace {

// Deadline of one etcd call; a won claim may add a clean-up call with a deadline of its own, about
// 800 ms together.
constexpr std::chrono::milliseconds kClaimTimeout{400};
constexpr int kWatchIntervalMs = 250;
// Must stay well above kLateRingWindow: a claim deleted while another player still had the bell
// waiting could be won a second time.
constexpr int kClaimsKeptMinutes = 10;

QDateTime localDateTime(const SystemTime& minute)
{
    return QDateTime(QDate(minute.year, minute.month, minute.day), QTime(minute.hour, minute.minute));
}

// Fixed width with the largest unit first, so the texts sort as the minutes do; forgetOldClaims()
// deletes a key range by this order.
QByteArray minuteText(const QDateTime& minute)
{
    return minute.toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toLatin1();
}

// etcd's JSON gateway carries 64-bit numbers as decimal strings. A create_revision of 0 is how
// etcd says that a key does not exist.
QJsonObject compare(const char* target, const QString& key, const char* field, qint64 value)
{
    return QJsonObject{{QStringLiteral("target"), QLatin1String(target)},
                       {QStringLiteral("key"), key},
                       {QLatin1String(field), QString::number(value)}};
}

// The request as the scheduler made it, before the queue gave it a graph.
PlayRequest copyOf(const PlayRequest& request)
{
    // A field added to PlayRequest belongs here too; otherwise a late ring goes without it, while
    // a ring on time uses the caller's own request.
    PlayRequest copy;
    copy.planName = request.planName;
    copy.startTime = request.startTime;
    copy.isFolder = request.isFolder;
    copy.contentPath = request.contentPath;
    copy.limitByCount = request.limitByCount;
    copy.limitValue = request.limitValue;
    copy.randomOrder = request.randomOrder;
    copy.planKey = request.planKey;
    copy.sound = request.sound;
    return copy;
}

} // namespace

std::unique_ptr<StandbyGate> StandbyGate::create(const settings::StandbySetup& setup, FiredOccurrences& fired,
                                                 RequestQueue& queue, const Clock& clock, QString& error)
{
    std::vector<Endpoint> endpoints;
    for (const std::string& url : setup.endpoints) {
        std::optional<Endpoint> endpoint = parseEndpoint(url);
        if (!endpoint) {
            error = QStringLiteral("[standby] endpoint \"%1\" is not http://HOST:PORT").arg(QString::fromStdString(url));
            return nullptr;
        }
        endpoints.push_back(std::move(*endpoint));
    }
    return std::unique_ptr<StandbyGate>(new StandbyGate(std::move(endpoints), setup, fired, queue, clock));
}

StandbyGate::StandbyGate(std::vector<Endpoint> endpoints, const settings::StandbySetup& setup, FiredOccurrences& fired,
                         RequestQueue& queue, const Clock& clock)
    : m_prefix(QByteArray("/sonavell/standby/") + QByteArray::fromStdString(setup.group) + '/')
    , m_name(setup.name)
    , m_holder(endpoints, m_prefix + "leader", setup.name, std::chrono::seconds(setup.ttlSeconds))
    , m_claims(endpoints)
    , m_fired(fired)
    , m_queue(queue)
    , m_clock(clock)
{
    m_timer.setInterval(kWatchIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StandbyGate::onTimer);
}

StandbyGate::~StandbyGate() = default;

// The call is queued so that onTimer() runs in the gate's own thread; made directly, it would
// touch m_waiting and m_leading from the holder's.
void StandbyGate::start()
{
    // The holder's thread says when the lead changed; the timer runs only while bells wait.
    m_holder.start([this] { QMetaObject::invokeMethod(this, &StandbyGate::onTimer, Qt::QueuedConnection); });
}

bool StandbyGate::admit(PlanKind kind, const SystemTime& minute, const PlayRequest& request)
{
    const QDateTime due = localDateTime(minute);
    const std::string dueText = minuteText(due).toStdString();
    if (dueText != m_askedMinute) {
        m_asked.clear();
        m_askedMinute = dueText;
    }
    const std::string key = occurrenceKey(kind, request);
    // The first ask for a key in a minute gets 0 and the second 1, so their claim keys end in #0
    // and #1 and both can be won.
    const int copy = m_asked[key]++;
    Waiting waiting{kind, minute, copyOf(request),
                    m_prefix + "rang/" + minuteText(due) + '/' + QByteArray::fromStdString(key) + '#' + QByteArray::number(copy),
                    std::chrono::steady_clock::now()};
    switch (claim(waiting.claimKey, minute)) {
    case Claim::claimed: return m_fired.admit(kind, minute, request);
    case Claim::rungElsewhere: return false;
    case Claim::notLeading: break;
    }
    m_waiting.push_back(std::move(waiting));
    m_timer.start();
    return false;
}

// Counting from #0 again gives a bell asked anew in the same minute its earlier claim key, so etcd
// refuses one already claimed. The kind's prefix is a sample key cut after its first colon.
void StandbyGate::forgetAnswers(PlanKind kind)
{
    std::string prefix = occurrenceKey(kind, PlayRequest{});
    prefix.resize(prefix.find(':') + 1);
    std::erase_if(m_asked, [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
}

// Two compares must hold: the leader key still has the revision read here, and the claim key does
// not exist. Otherwise the failure branch counts the claim key, which tells the two causes apart.
// The put names no lease, so a claim outlasts the player that made it.
StandbyGate::Claim StandbyGate::claim(const QByteArray& claimKey, const SystemTime& minute)
{
    const qint64 revision = m_holder.leadRevision();
    if (revision == 0)
        return Claim::notLeading;
    const QString leader = base64(m_prefix + "leader");
    const QString key = base64(claimKey);
    const QJsonObject txn{
        {QStringLiteral("compare"), QJsonArray{compare("CREATE", leader, "create_revision", revision),
                                               compare("CREATE", key, "create_revision", 0)}},
        {QStringLiteral("success"),
         QJsonArray{QJsonObject{{QStringLiteral("request_put"),
                                 QJsonObject{{QStringLiteral("key"), key},
                                             {QStringLiteral("value"), base64(QByteArray::fromStdString(m_name))}}}}}},
        {QStringLiteral("failure"),
         QJsonArray{QJsonObject{{QStringLiteral("request_range"),
                                 QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("count_only"), true}}}}}},
    };
    const std::optional<QJsonObject> answer = m_claims.call("/v3/kv/txn", txn, std::chrono::steady_clock::now() + kClaimTimeout);
    if (!answer)
        return Claim::notLeading; // perhaps applied, perhaps not: asked again below, where etcd answers which
    if (answer->value(QStringLiteral("succeeded")).toBool()) {
        // Claimed while leading; one more look at the fence, in case this player was stopped meanwhile.
        forgetOldClaims(minute);
        return m_holder.leadRevision() == revision ? Claim::claimed : Claim::rungElsewhere;
    }
    const QJsonArray responses = answer->value(QStringLiteral("responses")).toArray();
    const qint64 count = responses.isEmpty()
        ? 0 : int64Field(responses.first().toObject().value(QStringLiteral("response_range")).toObject(), "count");
    if (count > 0)
        return Claim::rungElsewhere;
    // The claim key is absent, so it was the leader compare that failed; the holder is told which
    // lead is over.
    m_holder.leadLost(revision);
    return Claim::notLeading;
}

// For a claim at 08:00 the range ends at 07:50: claims of 07:49 and earlier go, those of 07:50
// stay, as etcd leaves the range end out.
void StandbyGate::forgetOldClaims(const SystemTime& minute)
{
    const QByteArray oldest = minuteText(localDateTime(minute).addSecs(-60 * kClaimsKeptMinutes));
    if (oldest.toStdString() == m_cleanedMinute)
        return;
    m_cleanedMinute = oldest.toStdString();
    const QJsonObject range{{QStringLiteral("key"), base64(m_prefix + "rang/")},
                            {QStringLiteral("range_end"), base64(m_prefix + "rang/" + oldest)}};
    m_claims.call("/v3/kv/deleterange", range, std::chrono::steady_clock::now() + kClaimTimeout);
}

void StandbyGate::onTimer()
{
    const bool leading = m_holder.leadRevision() != 0;
    if (leading != m_leading) {
        m_leading = leading;
        emit leadChanged(leading);
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_waiting, [&](const Waiting& waiting) { return now - waiting.asked > kLateRingWindow; });
    if (m_waiting.empty()) {
        m_timer.stop();
        return;
    }
    if (!leading)
        return;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const Claim result = claim(it->claimKey, it->minute);
        // Leaves this bell and the later ones for the next tick, so that a silent etcd costs one
        // deadline per tick and not one per bell.
        if (result == Claim::notLeading)
            return;
        if (result == Claim::claimed && m_fired.admit(it->kind, it->minute, it->request))
            m_queue.enqueue(std::move(it->request));
        it = m_waiting.erase(it);
    }
}

} // namespace sonavell::standby

namespace sonavell {

QStringList standbyStatusOf(const standby::LeadView& view)
{
    return {QString::fromStdString(view.leader), QString::fromStdString(view.leaderSince),
            QString::fromStdString(view.self), view.leading ? QStringLiteral("leading") : QStringLiteral("standing by")};
}

} // namespace sonavell
