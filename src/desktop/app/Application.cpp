#include "app/Application.h"

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "system/InstanceMarker.h"
#include "app/MainWindow.h"
#include "system/Settings.h"
#include "system/SignalWatcher.h"
#include "app/StartupFigure.h"
#include "app/TabPane.h"
#include "system/TickTimer.h"
#include "online/OnlineChecks.h"
#include "app/TrayIcon.h"
#include "qt/QtEventPoster.h"
#include "system/BellWatch.h"
#include "system/KernelClockSync.h"
#include "system/WorkerThread.h"
#include "plans/Folders.h"
#include "schedule/TickDriver.h"
#include "ui/Alert.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "ui/PlanListPage.h"
#include "ui/SidePanel.h"

#include <QGuiApplication>
#include <QIcon>
#include <QSessionManager>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Resources of a static library must be registered by name, outside any namespace.
static void initProgramResources()
{
    Q_INIT_RESOURCE(sonavell);
}

namespace sonavell {
namespace {

// The bell up to 64 pixels: the icon of every window and of the tray. Larger sizes are the
// desktop's, from the installed icon theme; decoded here they would stay in memory all run.
QIcon programWindowIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/sonavell.png").arg(size), QSize(size, size));
    return icon;
}

bool isFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

} // namespace

StartupOptions StartupOptions::fromEnvironment()
{
    StartupOptions options;
    options.paths.planFolder = planFolder();
    options.paths.settingsFolder = settingsFolder();
    options.dataFolder = settings::dataFolder();
    options.mp3valPath = settings::mp3valPath();
    options.markerFolder = InstanceMarker::defaultFolder();
    return options;
}

Application::Application(StartupOptions options, const Clock& clock, AudioGraphFactory& audio, RandomSource& random)
    : m_options(std::move(options))
    , m_clock(clock)
    , m_context(std::make_unique<AppContext>(m_options.paths, clock, audio, random))
{
    initProgramResources();
}

Application::~Application()
{
    // The watch tells the window of notices, and its worker may still be checking.
    m_watch.reset();
    m_worker.reset();
    // The queue and the log outlive the window: they must not write to its panes.
    m_context->playQueue.setView(nullptr);
    m_context->playLog.setView(nullptr);
    m_context->scheduler.setOncePageView(nullptr);
    setAlertSound({});
    delete m_signals;
    m_window.reset();
}

bool Application::start()
{
    // Marks the running instance; a second one is not refused.
    m_marker = std::make_unique<InstanceMarker>(m_options.markerFolder);

    // The texts are compiled in. Options first: loading them also creates playLog.txt.
    AppContext& app = *m_context;
    app.options.removeStaleTemporaries();
    if (const std::u16string message = app.options.load(); !message.empty())
        MessageBox::error(nullptr, shownText(message));
    app.plans.cleanUpInterruptedSaves();
    for (PlanKind kind : kAllPlanKinds)
        app.plans.load(kind);
#ifdef __GLIBC__
    // Each load reads its data file (up to 8 MiB) into a buffer that is freed again; hand
    // that memory back to the system rather than keep it for the whole run.
    malloc_trim(0);
#endif

    QGuiApplication::setWindowIcon(programWindowIcon());
    m_window = std::make_unique<MainWindow>(app);
    app.playQueue.setView(m_window->nowPlayingPane());
    app.playLog.setView(m_window->logPane());
    app.scheduler.setOncePageView(m_window->tabPane()->page(PlanKind::once));
    connect(m_window.get(), &MainWindow::exitConfirmed, this, &Application::onExitConfirmed);

    reportFirstPaint(m_window.get());
    m_window->show();
    m_window->layOutPanes();
    m_window->nowPlayingPane()->setFocus();

    setAlertSound([&audio = app.audio, file = m_options.dataFolder / "chord.wav"] { audio.playAlertSound(file); });

    // The window is already visible, so a refusal shows over it.
    if (const QString failure = checkInstallation(); !failure.isEmpty()) {
        MessageBox::error(m_window.get(), failure);
        app.playQueue.setView(nullptr);
        app.playLog.setView(nullptr);
        app.scheduler.setOncePageView(nullptr);
        m_window.reset();
        m_state = State::refused;
        return false;
    }

    startBellWatch();

    if (m_options.startOnlineChecks) {
        m_online = new OnlineChecks(this);
        connect(m_online, &OnlineChecks::newVersion, this, &Application::onNewVersion);
        connect(m_online, &OnlineChecks::versionObsolete, this, &Application::onVersionObsolete);
        m_online->start();
    }

    m_tickDriver = std::make_unique<TickDriver>(
        m_clock,
        [this] {
            m_watch->tick();
            m_context->scheduler.tick();
        },
        [this] {
            m_context->playQueue.tick();
            m_heapTrimmer.afterTick(m_context->playQueue.size());
        });
    m_ticks = new TickTimer([this] { return m_tickDriver->msUntilNextTick(); }, [this] { m_tickDriver->runTick(); }, this);
    if (m_options.startTimers)
        m_ticks->start();

    m_signals = new SignalWatcher();
    connect(m_signals, &SignalWatcher::terminationRequested, this, &Application::onTerminationSignal);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { onSessionEnd(); },
                Qt::DirectConnection);
    }

    m_state = State::running;
    return true;
}

void Application::startBellWatch()
{
    m_poster = std::make_unique<QtEventPoster>();
    m_probe = m_options.playbackProbe ? m_options.playbackProbe() : m_context->audio.createPlaybackProbe();
    m_clockSync = m_options.clockSync ? m_options.clockSync() : std::make_unique<KernelClockSync>();
    m_worker = std::make_unique<WorkerThread>(*m_poster);
    m_watch = std::make_unique<BellWatch>(*m_context, m_options.paths.settingsFolder, BellWatch::Config::fromSettings(),
                                          *m_probe, *m_worker, *m_clockSync);
    MainWindow* window = m_window.get();
    m_watch->notices().addListener([window](const Notice& notice) { window->showNotice(notice); });
    m_watch->alerts().setBalloon(
        [window](const QString& title, const QString& text) { return window->trayIcon()->showMessage(title, text); });
    window->setBellWatch(m_watch.get());
    m_watch->start();
}

QString Application::checkInstallation() const
{
    if (!isFile(m_options.dataFolder / "chord.wav") || !isFile(m_options.mp3valPath))
        return texts::companionFilesMissing();
    switch (m_context->audio.probeFilterClasses()) {
    case MediaCheck::complete: return {};
    case MediaCheck::programPartMissing: return texts::componentsMissing();
    case MediaCheck::frameworkPartMissing: return texts::mediaFrameworkBroken();
    }
    return texts::mediaFrameworkBroken();
}

void Application::applyCommandLine(const QStringList& arguments)
{
    if (m_state != State::running || !m_window)
        return;
    if (arguments.size() == 1 && arguments.constFirst() == QStringLiteral("1"))
        m_window->runCommand(MainWindow::Command::toTray);
}

void Application::onSessionEnd()
{
    if (m_state != State::running)
        return;
    m_context->playQueue.stopAllPlaying(PlayOutcome::shutdownStopped);
}

void Application::onTerminationSignal(int)
{
    if (m_state != State::running)
        return;
    m_context->playQueue.stopAllPlaying(PlayOutcome::shutdownStopped);
    end();
}

void Application::onExitConfirmed()
{
    if (m_state != State::running)
        return;
    m_window->sidePanel()->closePreview();
    // Waiting requests go with the process, unlogged.
    m_context->playQueue.stopAllPlaying(PlayOutcome::userStopped);
    end();
}

void Application::onNewVersion()
{
    if (m_state == State::running)
        runNewVersionDialog(OnlineChecks::Answer::newVersion, m_window.get());
}

void Application::onVersionObsolete()
{
    if (m_state != State::running)
        return;
    runNewVersionDialog(OnlineChecks::Answer::versionObsolete, m_window.get());
    // No question, and the requests that are playing are neither stopped nor logged.
    end();
}

void Application::end()
{
    m_state = State::ended;
    if (m_ticks)
        m_ticks->stop();
    if (m_window) {
        m_window->sidePanel()->savePendingVolume();
        m_window->hide();
    }
    emit ended();
}

} // namespace sonavell
