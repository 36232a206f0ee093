#pragma once
// The occurrence gate of a player that shares its schedule with standby players: an
// occurrence rings here only while this player leads, and only once it has claimed the
// occurrence in etcd, in one transaction that also checks that the leader key is still the
// one this player made. A new leader thus never rings again what the old one started, and
// still rings what it did not: an occurrence asked while this player did not lead waits
// here, and rings late once this player takes the lead, unless someone claimed it.

#include "calendar/Clock.h"
#include "schedule/FiredOccurrences.h"
#include "standby/LeaseHolder.h"
#include "system/Settings.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace sonavell {
class RequestQueue;
}

namespace sonavell::standby {

class StandbyGate final : public QObject, public OccurrenceGate {
    Q_OBJECT
public:
    // How late a bell may still ring after a hand-over.
    static constexpr std::chrono::seconds kLateRingWindow{30};

    // Nullptr with `error` set when the endpoints do not parse.
    static std::unique_ptr<StandbyGate> create(const settings::StandbySetup& setup, FiredOccurrences& fired,
                                               RequestQueue& queue, const Clock& clock, QString& error);
    ~StandbyGate() override;

    void start();
    bool admit(PlanKind kind, const SystemTime& minute, const PlayRequest& request) override;
    // The kind's list was read anew: its plans are asked again from their first copy.
    void forgetAnswers(PlanKind kind);
    LeadView view() const { return m_holder.view(); }

signals:
    // This player took the lead or gave it up.
    void leadChanged(bool leading);

private:
    enum class Claim { claimed, rungElsewhere, notLeading };
    struct Waiting {
        PlanKind kind;
        SystemTime minute;
        PlayRequest request;
        QByteArray claimKey;
        std::chrono::steady_clock::time_point asked;
    };

    StandbyGate(std::vector<Endpoint> endpoints, const settings::StandbySetup& setup, FiredOccurrences& fired,
                RequestQueue& queue, const Clock& clock);
    Claim claim(const QByteArray& claimKey, const SystemTime& minute);
    void onTimer();
    void forgetOldClaims(const SystemTime& minute);

    const QByteArray m_prefix;
    const std::string m_name;
    LeaseHolder m_holder;
    EtcdGateway m_claims;
    FiredOccurrences& m_fired;
    RequestQueue& m_queue;
    const Clock& m_clock;
    QTimer m_timer;
    std::vector<Waiting> m_waiting;
    // Asks of each occurrence key this minute: a plan listed twice claims twice.
    std::map<std::string, int> m_asked;
    std::string m_askedMinute;
    std::string m_cleanedMinute;
    bool m_leading = false;
};

} // namespace sonavell::standby

namespace sonavell {
// The bus's and the console's words for a lead view: leader, since, this player, its role.
QStringList standbyStatusOf(const standby::LeadView& view);
} // namespace sonavell
