#pragma once
// The player without a window (sonavelld): the same plan files, options, scheduler, play
// queue and play log as the window program, run for a user's service manager. It holds the
// player lock, reads the plan files again when they change, answers on the session bus
// where one exists, and tells the journal (standard error) when it starts, reloads, refuses
// a damaged file or loses its output.

#include "bus/PlayerBus.h"
#include "context/AppContext.h"

#include <QObject>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace sonavell {

class BellWatch;
class ClockSyncSource;
class EventPoster;
class InstanceLock;
class PlaybackProbe;
class PlayerEngine;
class WorkerThread;
class SignalWatcher;
namespace web {
class Console;
class ContextConsole;
} // namespace web
namespace mqtt {
class Bridge;
} // namespace mqtt

struct ServiceOptions {
    AppPaths paths;
    // Where the player lock lies.
    std::filesystem::path lockFolder;

    // The user's folders.
    static ServiceOptions fromEnvironment();
};

class PlayerService final : public QObject, private PlayerControls {
    Q_OBJECT
public:
    PlayerService(ServiceOptions options, const Clock& clock, AudioGraphFactory& audio, RandomSource& random,
                  std::FILE* journal = stderr);
    ~PlayerService() override;

    // Takes the player lock, reads options and plans, checks the media framework and starts
    // playing. False when it cannot play: the journal says why, and the program exits 1.
    bool start();

    AppContext& context() { return *m_context; }

    // SIGHUP and the bus's Reload: options, settings and plan files are read anew.
    void reload();
    // SIGTERM, SIGINT: every playing request ends with "关机终止播放", then the program ends.
    void onTerminationSignal(int signalNumber);

signals:
    // The program is to end now with status 0.
    void ended();

private:
    // PlayerControls, for the bus.
    NowPlayingRows nowPlaying() const override { return m_rows.rows(); }
    int rowCount() const override { return m_context->playQueue.size(); }
    void stopRow(int row) override { m_context->playQueue.stopAt(row); }
    void stopAll() override { m_context->playQueue.stopAllPlaying(PlayOutcome::userStopped); }
    QString startEmergency(const QString& content, const QString& by) override;
    bool endEmergency(const QString& by) override;
    QStringList standbyStatus() const override;
    void audit(const QString& actor, const QString& action, const QString& detail) override
    {
        m_context->audit.record(actor.toStdU16String(), action.toStdU16String(), detail.toStdU16String());
    }

    // False when another player holds the bus name: this one must not play.
    bool offerControlInterface();
    void createOptionalComponents();
    // Pre-flight checks, notices, alerts and missed plays, as the window program has them;
    // each notice is also a journal line.
    void startBellWatch();
    void onLogEntry(const QString& time, const QString& category, const QString& message);
    void journal(const QString& line);
    QString planSummary() const;

    ServiceOptions m_options;
    std::FILE* m_journal;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<PlayerEngine> m_engine;
    NowPlayingTexts m_rows;
    LogRelay m_logRelay;
    std::unique_ptr<PlayerBusService> m_bus;
    std::unique_ptr<EventPoster> m_poster;
    std::unique_ptr<PlaybackProbe> m_probe;
    std::unique_ptr<ClockSyncSource> m_clockSync;
    std::unique_ptr<WorkerThread> m_worker;
    std::unique_ptr<BellWatch> m_watch;
    std::unique_ptr<web::ContextConsole> m_consoleBackend;
    std::unique_ptr<web::Console> m_console;
    std::unique_ptr<mqtt::Bridge> m_mqtt;
    std::unique_ptr<SignalWatcher> m_signals;
    bool m_running = false;
};

} // namespace sonavell
