#include "app/Application.h"

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "app/EmergencyButton.h"
#include "app/MainWindow.h"
#include "app/TrayIcon.h"
#include "bus/PlayerBus.h"
#include "player/PlanReloader.h"
#include "player/PlayerEngine.h"
#include "system/CommandLine.h"
#include "system/CommandLineChannel.h"
#include "system/InstanceLock.h"
#include "system/Settings.h"
#include "system/SignalWatcher.h"
#include "player/SchoolCalendarWatcher.h"
#include "ui/CalendarPage.h"
#include "app/StartupFigure.h"
#include "app/StartupWarmUp.h"
#include "app/TabPane.h"
#include "system/TickTimer.h"
#include "online/OnlineChecks.h"
#include "app/TrayIcon.h"
#include "qt/QtEventPoster.h"
#include "system/BellWatch.h"
#include "system/KernelClockSync.h"
#include "system/WorkerThread.h"
#include "plans/Folders.h"
#include "ui/Alert.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "ui/PlanListPage.h"
#include "ui/SidePanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QSessionManager>
#include <QTableWidget>

#include <cstdio>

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

// The arguments after the program's name, read as the program reads its own: `sonavell 1`.
bool startsInTray(const QStringList& arguments)
{
    return parseCommandLine(Program::window, QStringList {QStringLiteral("sonavell")} + arguments).startInTray;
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
    options.markerFolder = InstanceLock::defaultFolder();
    return options;
}

Application::Application(StartupOptions options, const Clock& clock, AudioGraphFactory& audio, RandomSource& random)
    : m_options(std::move(options))
    , m_clock(clock)
    , m_context(std::make_unique<AppContext>(m_options.paths, clock, audio, random))
    , m_engine(std::make_unique<PlayerEngine>(*m_context))
{
    initProgramResources();
}

Application::~Application()
{
    // The watch tells the window of notices, and its worker may still be checking.
    m_engine->setBeforeSchedulerTick({});
    m_watch.reset();
    m_worker.reset();
    // The queue and the log outlive the window: they must not write to its panes.
    m_context->playQueue.setView(nullptr);
    m_context->playLog.setView(nullptr);
    m_context->scheduler.setOncePageView(nullptr);
    setAlertSound({});
    m_signals.reset();
    m_window.reset();
    m_engine.reset();
}

TickTimer* Application::tickTimer() const
{
    return m_engine->tickTimer();
}

bool Application::start(const QStringList& arguments)
{
    // One window program per user: a second start hands its command line to the first.
    m_windowLock = std::make_unique<InstanceLock>(m_options.markerFolder, InstanceLock::kWindowLock);
    const std::filesystem::path socketPath = m_options.markerFolder / CommandLineChannel::kSocketName;
    // Without a lock file to hold, the program starts as it always did.
    if (!m_windowLock->tryAcquire("sonavell") && !m_windowLock->isUnavailable()) {
        if (!CommandLineChannel::send(socketPath, arguments))
            std::fprintf(stderr, "sonavell: another window program runs (%s) and did not answer; not starting a second one\n",
                         m_windowLock->holder().c_str());
        m_state = State::handedOver;
        return false;
    }
    m_channel = new CommandLineChannel(this);
    m_channel->listen(socketPath);
    connect(m_channel, &CommandLineChannel::commandLineReceived, this, &Application::onCommandLineHandedOver);

    // The named mutex, now tested: whoever holds it plays the bells. When the service holds
    // it, this program edits the schedule and shows what the service plays.
    // A player on the session bus whose lock is elsewhere (another home's schedule, an older
    // program) plays too: two would sound every bell twice.
    m_playerLock = std::make_unique<InstanceLock>(m_options.markerFolder, InstanceLock::kPlayerLock);
    const bool lockTaken = m_playerLock->tryAcquire("sonavell") || m_playerLock->isUnavailable();
    m_mode = lockTaken && !PlayerBusClient().isPlayerOnBus() ? Mode::player : Mode::editor;

    // The texts are compiled in. Options first: loading them also creates playLog.txt.
    AppContext& app = *m_context;
    // The disk reads ahead, and fonts and image plugins load on another core, while this
    // thread reads the lists.
    auto warmUp = std::make_unique<StartupWarmUp>(m_options.paths.planFolder);
    if (const std::u16string message = m_engine->loadOptions(); !message.empty())
        MessageBox::error(nullptr, shownText(message));
    // Whoever plays, the lists follow the plan files that other programs and machines write.
    m_engine->loadAndWatchPlans();

    warmUp.reset();
    QGuiApplication::setWindowIcon(programWindowIcon());
    m_window = std::make_unique<MainWindow>(app);
    app.playQueue.setView(m_window->nowPlayingPane());
    app.playLog.setView(m_window->logPane());
    app.scheduler.setOncePageView(m_window->tabPane()->page(PlanKind::once));
    connect(m_window.get(), &MainWindow::exitConfirmed, this, &Application::onExitConfirmed);
    // A list restored from a backup is asked again by the scheduler, as one read anew from
    // its files: what sounded this minute stays quiet.
    connect(m_window.get(), &MainWindow::planListRestored, this,
            [this](PlanKind kind) { m_engine->firedOccurrences().forgetAnswers(kind); });
    followPlanFiles();

    reportFirstPaint(m_window.get());
    m_window->show();
    m_window->layOutPanes();
    // The focus starts where the reading does: on the plan list of the tab shown.
    if (PlanListPage* page = m_window->tabPane()->currentPage())
        page->list()->setFocus();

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

    if (m_options.startOnlineChecks) {
        m_online = new OnlineChecks(this);
        connect(m_online, &OnlineChecks::newVersion, this, &Application::onNewVersion);
        connect(m_online, &OnlineChecks::versionObsolete, this, &Application::onVersionObsolete);
        m_online->start();
    }

    // The checks and notices of upcoming bells belong to the program that plays them; the
    // service keeps its own state file while this one edits.
    if (m_mode == Mode::player) {
        startBellWatch();
        m_engine->startPlaying(m_options.startTimers);
    } else {
        startEditing();
    }

    m_signals = std::make_unique<SignalWatcher>();
    connect(m_signals.get(), &SignalWatcher::terminationRequested, this, &Application::onTerminationSignal);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { onSessionEnd(); },
                Qt::DirectConnection);
    }

    m_state = State::running;
    return true;
}

void Application::startEditing()
{
    // The title says who plays; the caption is also the tray's tooltip.
    m_window->setWindowTitle(m_window->windowTitle() + texts::serviceIsPlaying());

    m_service = new PlayerBusClient(this);
    connect(m_service, &PlayerBusClient::nowPlayingReceived, this, &Application::showServiceRows);
    connect(m_service, &PlayerBusClient::logEntryReceived, this,
            [this](const QString& time, const QString& category, const QString& message) {
                LogPane* pane = m_window ? m_window->logPane() : nullptr;
                if (!pane)
                    return;
                // The pane keeps the same number of rows as when this program plays.
                if (m_serviceLogRows >= PlayLog::kMaxPaneRows) {
                    pane->removeFirstRow();
                    --m_serviceLogRows;
                }
                pane->appendRow(time.toStdU16String(), category.toStdU16String(), message.toStdU16String());
                ++m_serviceLogRows;
            });
    // The service's notices reach this window's mark as if it had them itself.
    connect(m_service, &PlayerBusClient::noticeReceived, this, [this](const Notice& notice) {
        if (m_window)
            m_window->showNotice(notice);
    });
    m_window->nowPlayingPane()->setStopHandler([this](int row) {
        const QTableWidget* list = m_window->nowPlayingPane()->list();
        if (list->item(row, 0) && list->item(row, 2))
            m_service->stop(row, list->item(row, 0)->text(), list->item(row, 2)->text());
    });
    // The red button reaches the service's queue over the bus; whether it is on, the
    // service's rows say (the broadcast has a row of its own).
    m_window->emergencyButton()->setHandlers({
        [](const QString& content) { return PlayerBusClient::startEmergencyNow(content); },
        [] {
            QString error;
            return PlayerBusClient::endEmergencyNow(error);
        },
        [this] { return m_serviceEmergencyOn; },
    });
    m_servicePoll = new QTimer(this);
    m_servicePoll->setInterval(1000);
    connect(m_servicePoll, &QTimer::timeout, m_service, &PlayerBusClient::requestNowPlaying);
    m_lockPoll = new QTimer(this);
    m_lockPoll->setInterval(5000);
    connect(m_lockPoll, &QTimer::timeout, this, &Application::takeOverWhenTheServiceEnds);
    if (m_options.startTimers) {
        m_servicePoll->start();
        m_lockPoll->start();
    }
    m_service->requestNowPlaying();
}

void Application::followPlanFiles()
{
    PlanReloader* reloader = m_engine->reloader();
    // Pages show what the plan files hold whenever another program changes them, but never
    // under an open dialog or menu, which may hold a row of the list being replaced; once it
    // has closed, focus moves, and the list follows at once.
    reloader->setBusyCheck(
        [] { return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr; });
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, reloader, &PlanReloader::resumeAfterBusy);
    connect(reloader, &PlanReloader::kindReloaded, this, [this](PlanKind kind) {
        if (m_window)
            if (auto* page = m_window->tabPane()->page(kind))
                page->refillList();
        if (CalendarPage* calendar = m_window ? m_window->tabPane()->calendarPage() : nullptr;
            calendar && kind == PlanKind::holiday && calendar->isVisible())
            calendar->refresh();
    });
    // The calendar page shows the file as another program or machine left it (a page not
    // shown reads it when it is).
    const auto showCalendar = [this] {
        if (CalendarPage* calendar = m_window ? m_window->tabPane()->calendarPage() : nullptr; calendar && calendar->isVisible())
            calendar->refresh();
    };
    connect(m_engine->calendarWatcher(), &SchoolCalendarWatcher::calendarReloaded, this, showCalendar);
    connect(m_engine->calendarWatcher(), &SchoolCalendarWatcher::calendarRefused, this, showCalendar);

    // An edit is made on the list as the files hold it, and saved only over them.
    for (PlanKind kind : kAllPlanKinds) {
        if (auto* page = m_window->tabPane()->page(kind))
            page->setFileFollower([reloader, kind] { return reloader->followKindNow(kind); });
    }
}

void Application::takeOverWhenTheServiceEnds()
{
    if (m_state != State::running || m_mode != Mode::editor || !m_playerLock->tryAcquire("sonavell")
        || (m_service && m_service->isPlayerOnBus()))
        return;
    m_mode = Mode::player;
    m_lockPoll->stop();
    m_servicePoll->stop();
    delete m_service;
    m_service = nullptr;
    NowPlayingPane* pane = m_window->nowPlayingPane();
    pane->setStopHandler({});
    for (int row = pane->rowCount() - 1; row >= 0; --row)
        pane->removeRow(row);
    m_window->setWindowTitle(texts::appTitle());
    startBellWatch();
    m_engine->startPlaying(m_options.startTimers);
}

void Application::showServiceRows(const QList<NowPlayingRow>& rows)
{
    NowPlayingPane* pane = m_window ? m_window->nowPlayingPane() : nullptr;
    if (!pane)
        return;
    // The rows that stayed keep their places (and the user's selection); the rest are redone.
    const int shown = pane->rowCount();
    int same = 0;
    while (same < shown && same < rows.size() && pane->rowMatches(same, rows[same].planName, rows[same].contentPath))
        ++same;
    for (int row = shown - 1; row >= same; --row)
        pane->removeRow(row);
    for (int row = same; row < rows.size(); ++row)
        pane->appendRow(rows[row].planName.toStdU16String(), rows[row].contentPath.toStdU16String(),
                        rows[row].order == QStringLiteral("随机播放"));
    for (int row = 0; row < rows.size(); ++row)
        pane->setProgress(row, rows[row].progress.toStdU16String());
    const QString emergency = QString::fromStdU16String(std::u16string(PlayQueue::kEmergencyName));
    m_serviceEmergencyOn = std::any_of(rows.begin(), rows.end(), [&](const NowPlayingRow& row) { return row.planName == emergency; });
}

void Application::onCommandLineHandedOver(const QStringList& arguments)
{
    if (m_state != State::running || !m_window)
        return;
    if (startsInTray(arguments))
        return;
    if (m_window->trayIcon()->isShown())
        m_window->trayIcon()->onActivated(QSystemTrayIcon::Trigger);
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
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
    m_watch->alerts().setDesktopText([](const AlertFields& fields) {
        const std::u16string category = fields.category.toStdU16String();
        return AlertDispatcher::DesktopText {texts::alertTitle().arg(shownNoticeCategory(category)),
                                             shownNoticeMessage(category, fields.message.toStdU16String())};
    });
    m_watch->alerts().setDesktopGroupTitle([](int count) { return texts::alertGroupTitle(count); });
    window->setBellWatch(m_watch.get());
    // A state file the disk refuses is a notice like a refused log line.
    connect(m_engine.get(), &PlayerEngine::stateFileFailed, this, [this](int error) {
        if (m_watch)
            m_watch->reportStateWrite(error);
    });
    connect(m_engine.get(), &PlayerEngine::stateFileRecovered, this, [this] {
        if (m_watch)
            m_watch->reportStateWrite(0);
    });
    m_watch->setWarningsListener(
        [this](std::vector<StandingWarning> warnings) { m_engine->setStandingWarnings(std::move(warnings)); });
    m_watch->start();
    // Its look at the upcoming bells comes before the scheduler's, in every tick.
    m_engine->setBeforeSchedulerTick([this] { m_watch->tick(); }, [this] { return m_watch->tickNeeds(); });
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
    if (startsInTray(arguments))
        m_window->runCommand(MainWindow::Command::toTray);
}

void Application::onSessionEnd()
{
    if (m_state != State::running || m_mode == Mode::editor)
        return;
    m_context->playQueue.stopAllPlaying(PlayOutcome::shutdownStopped);
}

void Application::onTerminationSignal(int)
{
    if (m_state != State::running)
        return;
    if (m_mode == Mode::player)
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
    // The answer comes over plain HTTP, from anyone on the way to the product host: it never
    // ends the player by itself. Bells play on under the dialog; a user who chose the new
    // version is asked, as at every exit, and the ending is logged as every exit is.
    const int answer = runNewVersionDialog(OnlineChecks::Answer::versionObsolete, m_window.get());
    if (answer == 1 && m_state == State::running && m_window)
        m_window->runCommand(MainWindow::Command::exit);
}

void Application::end()
{
    m_state = State::ended;
    m_engine->stopPlaying();
    if (m_servicePoll)
        m_servicePoll->stop();
    if (m_window) {
        m_window->sidePanel()->savePendingVolume();
        m_window->hide();
    }
    emit ended();
}

} // namespace sonavell
