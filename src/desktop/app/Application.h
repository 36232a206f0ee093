#pragma once
// The running program: the application object, the main window, the once-a-second ticks,
// the online checks, and the ways the program ends. Everything it needs from outside (the
// clock, the audio, the folders) is handed in, so that tests start it on fakes.

#include "context/AppContext.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace sonavell {

class BellWatch;
class ClockSyncSource;
class PlaybackProbe;
class WorkerThread;
class CommandLineChannel;
class InstanceLock;
class MainWindow;
class OnlineChecks;
class PlayerBusClient;
struct NowPlayingRow;
class PlayerEngine;
class SignalWatcher;
class TickTimer;

struct StartupOptions {
    AppPaths paths;
    // chord.wav lies here.
    std::filesystem::path dataFolder;
    // Empty when mp3val was not found.
    std::filesystem::path mp3valPath;
    // Where the player lock, the window lock and the window's command-line socket lie.
    std::filesystem::path markerFolder;
    bool startTimers = true;
    bool startOnlineChecks = true;
    // The pre-flight check's audio side and the clock's state; empty: GStreamer and the kernel.
    std::function<std::unique_ptr<PlaybackProbe>()> playbackProbe;
    std::function<std::unique_ptr<ClockSyncSource>()> clockSync;

    // The user's folders, the installed data and the tools found on this machine.
    static StartupOptions fromEnvironment();
};

class Application final : public QObject {
    Q_OBJECT
public:
    enum class State { created, refused, handedOver, running, ended };
    // Playing the schedule itself, or editing it while the service plays it.
    enum class Mode { player, editor };

    Application(StartupOptions options, const Clock& clock, AudioGraphFactory& audio, RandomSource& random);
    ~Application() override;

    // The start-up sequence. False when a check failed (its message was shown and the window
    // is gone) or when another window program runs: `arguments` were handed to it
    // (State::handedOver). The program then ends without running.
    bool start(const QStringList& arguments = {});
    // The program's arguments without the program name: exactly "1" hides the window in the
    // notification area; anything else is ignored.
    void applyCommandLine(const QStringList& arguments);

    State state() const { return m_state; }
    Mode mode() const { return m_mode; }
    AppContext& context() { return *m_context; }
    MainWindow* mainWindow() const { return m_window.get(); }
    TickTimer* tickTimer() const;
    PlayerEngine* engine() const { return m_engine.get(); }
    PlayerBusClient* serviceClient() const { return m_service; }
    OnlineChecks* onlineChecks() const { return m_online; }
    BellWatch* bellWatch() const { return m_watch.get(); }

    // The message of the first failed installation or media check, or empty.
    QString checkInstallation() const;

    // Log-off or shut-down: every playing request is stopped and logged; the program goes on.
    void onSessionEnd();
    // SIGTERM or SIGINT: as at shut-down, then the program ends.
    void onTerminationSignal(int signalNumber);
    // A second start of the window program handed over its arguments: "1" leaves the window
    // where it is, anything else shows it.
    void onCommandLineHandedOver(const QStringList& arguments);
    // In editor mode: when the service has ended, this program takes the player lock and
    // plays the schedule itself from then on. Looked at every few seconds.
    void takeOverWhenTheServiceEnds();
    // The exit question was answered Yes.
    void onExitConfirmed();
    void onNewVersion();
    void onVersionObsolete();

signals:
    // The program is to end now; main() quits the event loop on it.
    void ended();

private:
    void startBellWatch();
    void end();
    // The lists, their pages and edits follow the plan files, in both modes.
    void followPlanFiles();
    // The window shows the service's queue and log instead of playing.
    void startEditing();
    void showServiceRows(const QList<NowPlayingRow>& rows);

    StartupOptions m_options;
    const Clock& m_clock;
    std::unique_ptr<InstanceLock> m_windowLock;
    std::unique_ptr<InstanceLock> m_playerLock;
    std::unique_ptr<EventPoster> m_poster;
    std::unique_ptr<PlaybackProbe> m_probe;
    std::unique_ptr<ClockSyncSource> m_clockSync;
    std::unique_ptr<WorkerThread> m_worker;
    std::unique_ptr<BellWatch> m_watch;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<PlayerEngine> m_engine;
    std::unique_ptr<MainWindow> m_window;
    CommandLineChannel* m_channel = nullptr;
    PlayerBusClient* m_service = nullptr;
    QTimer* m_servicePoll = nullptr;
    QTimer* m_lockPoll = nullptr;
    int m_serviceLogRows = 0;
    bool m_serviceEmergencyOn = false; // the service's rows have the emergency broadcast's
    Mode m_mode = Mode::player;
    OnlineChecks* m_online = nullptr;
    std::unique_ptr<SignalWatcher> m_signals;
    State m_state = State::created;
};

} // namespace sonavell
