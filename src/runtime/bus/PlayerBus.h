#pragma once
// The player's control interface on the session bus, and the window program's client of
// it: the now-playing rows as their four column texts, stopping a row or all of them,
// reading the plans again, and a signal for every log entry.
//   name org.sonavell.Sonavell, object /org/sonavell/Player, interface org.sonavell.Player1
//   NowPlaying() -> a(ssss), Stop(i), StopAll(), Reload(), signal LogEntry(sss),
//   Emergency(s content): starts the emergency broadcast of a sound file named by its absolute
//   path (an error reply says why not: one is on, no such file, text that cannot be spoken),
//   EndEmergency() -> b: false when none was on, and
//   StopRow(iss) -> b: stops row i only if it still shows that plan name and content path, so
//   that a client whose rows are a moment old never stops another request.
//   signal Notice(ssssss): every notice of the player (pre-flight warnings, missed plays, the
//   clock, records not written) as its fields: time "yyyy-MM-dd HH:mm:ss", category, plan
//   name, occurrence "yyyy-MM-dd HH:mm" (empty where the notice has none), content path, reason.
//   Standby() -> as: with a standby group, the leading player's name, since when it leads
//   ("yyyy-MM-ddTHH:mm:ss" UTC), this player's name and "leading" or "standing by"; else empty.

#include "playback/LogView.h"
#include "playback/NoticeLog.h"
#include "playback/NowPlayingView.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace sonavell {

namespace bus {
inline constexpr const char* kServiceName = "org.sonavell.Sonavell";
inline constexpr const char* kObjectPath = "/org/sonavell/Player";
inline constexpr const char* kInterface = "org.sonavell.Player1";
} // namespace bus

// One row of the now-playing pane: plan name, progress, content path, order.
struct NowPlayingRow {
    QString planName;
    QString progress;
    QString contentPath;
    QString order;

    bool operator==(const NowPlayingRow&) const = default;
};
using NowPlayingRows = QList<NowPlayingRow>;

QDBusArgument& operator<<(QDBusArgument& argument, const NowPlayingRow& row);
const QDBusArgument& operator>>(const QDBusArgument& argument, NowPlayingRow& row);
// Registers the row types with Qt's D-Bus; safe to call again.
void registerBusTypes();

// The play queue's rows as texts, for a player that has no pane of its own.
class NowPlayingTexts final : public NowPlayingView {
public:
    void appendRow(const std::u16string& planName, const std::u16string& contentPath, bool randomOrder) override;
    void setProgress(int row, const std::u16string& text) override;
    void removeRow(int row) override;

    const NowPlayingRows& rows() const { return m_rows; }

private:
    NowPlayingRows m_rows;
};

// Hands every log entry on as it is written.
class LogRelay final : public LogView {
public:
    using Listener = std::function<void(const QString& time, const QString& category, const QString& message)>;
    explicit LogRelay(Listener listener) : m_listener(std::move(listener)) {}

    void appendRow(const std::u16string& time, const std::u16string& category, const std::u16string& message) override;
    void removeFirstRow() override {}

private:
    Listener m_listener;
};

// What the control interface acts on.
class PlayerControls {
public:
    virtual ~PlayerControls() = default;
    virtual NowPlayingRows nowPlaying() const = 0;
    virtual int rowCount() const = 0;
    virtual void stopRow(int row) = 0;
    virtual void stopAll() = 0;
    virtual void reload() = 0;
    // The error text, empty when the broadcast started; `by` is who asked, for the log.
    virtual QString startEmergency(const QString& content, const QString& by) = 0;
    virtual bool endEmergency(const QString& by) = 0;
    // Standby()'s answer; empty where the player has no standby group.
    virtual QStringList standbyStatus() const { return {}; }
    // A line of the audit log for a call of the bus: who (the caller), what and its detail.
    virtual void audit(const QString& actor, const QString& action, const QString& detail) = 0;
};

// The object the player offers on the session bus.
class PlayerBusService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.sonavell.Player1")
public:
    explicit PlayerBusService(PlayerControls& controls, QObject* parent = nullptr);
    // The audit log's "who" of the call being answered: the bus and the caller's name on it.
    QString callerActor() const;
    ~PlayerBusService() override;

    // Registers the object and takes the name. False with `error` set when there is no session
    // bus or the name is taken.
    bool registerOnSessionBus(QString& error);
    // After a failed registration: another process owns the name, the player of another
    // start on this session; its process id is `ownerPid` when the bus tells it, else 0.
    bool nameTaken() const { return m_nameTaken; }
    qint64 ownerPid() const { return m_ownerPid; }

    // Sends LogEntry.
    void announceLogEntry(const QString& time, const QString& category, const QString& message);
    // Sends Notice.
    void announceNotice(const sonavell::Notice& notice);

public slots:
    Q_SCRIPTABLE sonavell::NowPlayingRows NowPlaying() const;
    Q_SCRIPTABLE void Stop(int row);
    Q_SCRIPTABLE bool StopRow(int row, const QString& planName, const QString& contentPath);
    Q_SCRIPTABLE void StopAll();
    Q_SCRIPTABLE void Reload();
    Q_SCRIPTABLE void Emergency(const QString& content);
    Q_SCRIPTABLE bool EndEmergency();
    Q_SCRIPTABLE QStringList Standby() const;

signals:
    Q_SCRIPTABLE void LogEntry(const QString& time, const QString& category, const QString& message);
    Q_SCRIPTABLE void Notice(const QString& time, const QString& category, const QString& planName,
                             const QString& occurrence, const QString& contentPath, const QString& reason);

private:
    PlayerControls& m_controls;
    bool m_nameTaken = false;
    qint64 m_ownerPid = 0;
    bool m_registered = false;
};

// The window program's view of a player that runs as a service.
class PlayerBusClient final : public QObject {
    Q_OBJECT
public:
    explicit PlayerBusClient(QObject* parent = nullptr);

    // False without a session bus.
    bool isConnected() const { return m_connected; }
    // Whether the player's name has an owner on the bus now.
    bool isPlayerOnBus() const;

    // Asks for the rows; nowPlayingReceived follows.
    void requestNowPlaying();
    // Stops the row if it still is the request of that plan and content.
    void stop(int row, const QString& planName, const QString& contentPath);
    void stopAll();

    // Waits (bounded) for the player's answer: the error text, empty when it started, or
    // what kept the call from reaching a player.
    static QString startEmergencyNow(const QString& content);
    // True when a broadcast was on and ended; `error` says why the call failed.
    static bool endEmergencyNow(QString& error);

signals:
    void nowPlayingReceived(const sonavell::NowPlayingRows& rows);
    void logEntryReceived(const QString& time, const QString& category, const QString& message);
    // A notice of the player, its fields as they were; one of a category this program does not
    // know is left out.
    void noticeReceived(const sonavell::Notice& notice);

private slots:
    void onLogEntry(const QString& time, const QString& category, const QString& message);
    void onNotice(const QString& time, const QString& category, const QString& planName, const QString& occurrence,
                  const QString& contentPath, const QString& reason);

private:
    void call(const char* method, const QList<QVariant>& arguments = {});

    bool m_connected = false;
    bool m_asking = false;
};

} // namespace sonavell

Q_DECLARE_METATYPE(sonavell::NowPlayingRow)
