/*
 * Plays the schedule as a background process and reports to a journal stream. start() takes the
 * player lock, loads options and plans, claims the session bus name, builds the bell watch and the
 * optional consoles, and only then starts the ticks. A lock held elsewhere, missing playback
 * parts, a taken bus name or a standby error each end it with a journal line and false. Later
 * events from the engine, its watchers and the play log arrive as signals or callbacks and become
 * journal lines. m_running is set at the end of a successful start; reload and termination do
 * nothing without it.
 */
#include "service/PlayerService.h"

#include "plans/Folders.h"
#include "playback/EmergencyBroadcast.h"
#include "playback/NoticeLog.h"
#include "player/PlanReloader.h"
#include "player/PlayerEngine.h"
#include "standby/StandbyGate.h"
#include "player/SchoolCalendarWatcher.h"
#include "schedule/SchoolCalendarFile.h"
#include "qt/QtEventPoster.h"
#include "schedule/PlayerState.h"
#include "schedule/Preflight.h"
#include "system/BellWatch.h"
#include "system/InstanceLock.h"
#include "system/KernelClockSync.h"
#include "system/Settings.h"
#include "system/SignalWatcher.h"
#include "system/TickTimer.h"
#include "system/WorkerThread.h"
#include "mqtt/MqttBridge.h"
#include "web/ContextConsole.h"
#include "web/WebConsole.h"

#include <QCoreApplication>

#include <cstring>

namespace sonavell {
namespace {

const char* kindName(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return "one-time plans";
    case PlanKind::everyday: return "daily plans";
    case PlanKind::everyweek: return "weekly plans";
    case PlanKind::everymonth: return "monthly plans";
    case PlanKind::holiday: return "holiday ranges";
    }
    return "plans";
}

QString path(const std::filesystem::path& value)
{
    return QString::fromStdString(value.string());
}

} // namespace

ServiceOptions ServiceOptions::fromEnvironment()
{
    ServiceOptions options;
    options.paths.planFolder = planFolder();
    options.paths.settingsFolder = settingsFolder();
    options.lockFolder = InstanceLock::defaultFolder();
    return options;
}

// The paths come from m_options because `options` has already been moved from, so m_options has to
// be initialized before m_context. The engine keeps a reference to the context, which therefore
// has to be built first and destroyed last.
PlayerService::PlayerService(ServiceOptions options, const Clock& clock, AudioGraphFactory& audio,
                             RandomSource& random, std::FILE* journal)
    : m_options(std::move(options))
    , m_journal(journal)
    , m_context(std::make_unique<AppContext>(m_options.paths, clock, audio, random))
    , m_engine(std::make_unique<PlayerEngine>(*m_context))
    , m_logRelay([this](const QString& time, const QString& category, const QString& message) {
        onLogEntry(time, category, message);
    })
{
}

// The console goes before the backend it was started on. The queue and the log then let go of
// their views, which are members of this object. The engine's destructor still takes its gate off
// the scheduler, so the context has to be alive at that point.
PlayerService::~PlayerService()
{
    m_console.reset();
    m_consoleBackend.reset();
    m_context->playQueue.setView(nullptr);
    m_context->playLog.setView(nullptr);
    m_signals.reset();
    m_bus.reset();
    m_engine.reset();
}

bool PlayerService::start()
{
    // Three outcomes: a lock that is held lets the start go on silently, one that cannot be used
    // at all lets it go on with a journal line, and one that somebody else holds ends it.
    m_lock = std::make_unique<InstanceLock>(m_options.lockFolder, InstanceLock::kPlayerLock);
    if (!m_lock->tryAcquire("sonavelld") && m_lock->isUnavailable()) {
        // A missed bell is worse than one that might ring twice: play, and say why unguarded.
        journal(QStringLiteral("no player lock (%1); playing without one").arg(QString::fromStdString(m_lock->holder())));
    } else if (!m_lock->isHeld()) {
        // The holder's text begins with the program's name. The space at the end of each prefix
        // tells the two apart: "sonavelld 412" does not start with "sonavell ", so it falls
        // through to the second test.
        const QString holder = QString::fromStdString(m_lock->holder());
        journal(holder.startsWith(QLatin1String("sonavell "))
                    ? QStringLiteral("the window program plays the schedule already (%1)").arg(holder)
                : holder.startsWith(QLatin1String("sonavelld "))
                    ? QStringLiteral("another sonavelld plays the schedule already (%1)").arg(holder)
                    : QStringLiteral("the player lock %1 is held (%2)").arg(path(m_lock->path()), holder));
        return false;
    }

    AppContext& app = *m_context;
    // A failed read of the options is reported but does not stop the start. Line breaks become
    // spaces so that the message stays one journal line.
    if (const std::u16string message = m_engine->loadOptions(); !message.empty())
        journal(QString::fromStdU16String(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    switch (app.audio.probeFilterClasses()) {
    case MediaCheck::complete: break;
    case MediaCheck::programPartMissing:
        journal(QStringLiteral("GStreamer lacks the MP3 decoder or the tag reader that playback needs; not playing"));
        return false;
    case MediaCheck::frameworkPartMissing:
        journal(QStringLiteral("GStreamer lacks the file source or the MPEG audio parser that playback needs; not playing"));
        return false;
    }

    // Connected before loadAndWatchPlans, which makes the first read of the calendar: a refusal at
    // start is then journaled too. The success line is held back by m_running, which is still
    // false during that read.
    SchoolCalendarWatcher* calendar = m_engine->calendarWatcher();
    connect(calendar, &SchoolCalendarWatcher::calendarReloaded, this, [this] {
        if (m_running)
            journal(QStringLiteral("read the school calendar again: %1")
                        .arg(m_context->schoolDays.inUse() ? QStringLiteral("in use") : QStringLiteral("none")));
    });
    connect(calendar, &SchoolCalendarWatcher::calendarRefused, this, [this](int line, int error) {
        journal(QStringLiteral("%1 in %2 %3; keeping the calendar read before")
                    .arg(QLatin1String(kSchoolCalendarFileName), path(m_options.paths.planFolder),
                         error != 0 ? QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(error)))
                                    : QStringLiteral("does not parse at line %1").arg(line)));
    });
    // The reloader is created inside this call, so its signals can be connected only afterwards.
    // What the first load read is told by planSummary in the "started" line instead.
    PlanReloader* reloader = m_engine->loadAndWatchPlans();
    connect(reloader, &PlanReloader::kindReloaded, this, [this](PlanKind kind) {
        if (m_running)
            journal(QStringLiteral("read the %1 again: %2 now").arg(QLatin1String(kindName(kind))).arg(m_context->plans.size(kind)));
    });
    connect(reloader, &PlanReloader::kindDamaged, this, [this](PlanKind kind) {
        journal(QStringLiteral("the files of the %1 in %2 have not matched for 30 s; keeping the %3 read before")
                    .arg(QLatin1String(kindName(kind)), path(m_options.paths.planFolder))
                    .arg(m_context->plans.size(kind)));
    });

    app.playQueue.setView(&m_rows);
    app.playLog.setView(&m_logRelay);

    m_signals = std::make_unique<SignalWatcher>(nullptr, SignalWatcher::Hangup::reload);
    connect(m_signals.get(), &SignalWatcher::terminationRequested, this, &PlayerService::onTerminationSignal);
    connect(m_signals.get(), &SignalWatcher::reloadRequested, this, &PlayerService::reload);

    // Another player on this session answers for the schedule, started where the lock above
    // could not see it (another home, an older program): two would sound every bell twice.
    if (!offerControlInterface())
        return false;
    // The order of these two calls matters: the console backend is given the notice log of
    // m_watch, which startBellWatch creates. Both come before startPlaying, so the work hooked in
    // before the scheduler is there from the first tick.
    startBellWatch();
    createOptionalComponents();

    // Connected before the ticks begin, so that a failed write in the first one is journaled. The
    // engine sends this once and then stays quiet until a write has succeeded again.
    connect(m_engine.get(), &PlayerEngine::stateFileFailed, this, [this](int error) {
        journal(QStringLiteral("cannot write %1 (%2): a restart within a minute may sound its bells again")
                    .arg(path(playerStatePath(m_options.paths.settingsFolder)), QString::fromLocal8Bit(std::strerror(error))));
    });
    m_engine->startPlaying();
    // The standby setting is read inside startPlaying, so its error is known only once the ticks
    // are set up. Until stopPlaying ends them, the engine's gate admits nothing and no bell rings.
    if (!m_engine->standbyError().isEmpty()) {
        journal(m_engine->standbyError() + QStringLiteral("; not playing"));
        m_engine->stopPlaying();
        return false;
    }
    // Null for a player without a standby setting. stopPlaying destroys the gate, so this pointer
    // must not be stored for later use; standbyStatus asks the engine for it each time.
    if (standby::StandbyGate* gate = m_engine->standbyGate()) {
        connect(gate, &standby::StandbyGate::leadChanged, this, [this, gate](bool leading) {
            const standby::LeadView view = gate->view();
            journal(leading ? QStringLiteral("standby: %1 leads now and rings the bells").arg(QString::fromStdString(view.self))
                            : QStringLiteral("standby: %1 no longer leads; ringing nothing until it leads again")
                                  .arg(QString::fromStdString(view.self)));
        });
        journal(QStringLiteral("standby: %1 seeks the lead among its group").arg(QString::fromStdString(gate->view().self)));
    }
    // From here on reloads and termination requests are acted on, and lists or calendars read
    // again are journaled. Set any earlier, it would let them act on a player that is only half
    // started.
    m_running = true;
    const std::string sink = settings::audioSink();
    journal(QStringLiteral("started (process %1): %2 from %3; output %4")
                .arg(QCoreApplication::applicationPid())
                .arg(planSummary(), path(m_options.paths.planFolder),
                     sink.empty() ? QStringLiteral("the default device") : QString::fromStdString(sink)));
    return true;
}

// False only when another player owns the bus name. With any other failure, such as no session
// bus, m_bus is left null and the schedule plays without remote control, which is why the users of
// m_bus test it first.
bool PlayerService::offerControlInterface()
{
    // Made here, where the controls it is given (a private base) can be seen.
    m_bus.reset(new PlayerBusService(*this));
    QString error;
    if (!m_bus->registerOnSessionBus(error)) {
        // Asked before m_bus is reset below, because the answer and the owner's process number
        // live in that object.
        const bool taken = m_bus->nameTaken();
        if (taken)
            journal(QStringLiteral("another player plays on this session already (it holds %1 on the session bus%2); not playing")
                        .arg(QString::fromLatin1(bus::kServiceName),
                             m_bus->ownerPid() ? QStringLiteral(", process %1").arg(m_bus->ownerPid()) : QString()));
        else
            journal(QStringLiteral("no control interface on the session bus (%1); playing all the same").arg(error));
        m_bus.reset();
        return !taken;
    }
    return true;
}

// Creation follows the dependencies: the worker is given the poster, and the watch is given the
// probe, the worker and the clock sync, so those have to exist first.
void PlayerService::startBellWatch()
{
    m_poster = std::make_unique<QtEventPoster>();
    m_probe = m_context->audio.createPlaybackProbe();
    m_clockSync = std::make_unique<KernelClockSync>();
    m_worker = std::make_unique<WorkerThread>(*m_poster);
    m_watch = std::make_unique<BellWatch>(*m_context, m_options.paths.settingsFolder, BellWatch::Config::fromSettings(),
                                          *m_probe, *m_worker, *m_clockSync);
    // Each notice goes to the journal, and to the bus as well where the control interface could be
    // registered.
    m_watch->notices().addListener([this](const Notice& notice) {
        journal(QString::fromStdU16String(NoticeLog::lineText(notice)));
        if (m_bus)
            m_bus->announceNotice(notice);
    });
    m_watch->setJournal([this](const std::string& line) { journal(QString::fromStdString(line)); });
    // A second receiver beside the journal line connected in start(): this one tells the watch
    // about the state file. The error number marks a failure and 0 marks the recovery.
    connect(m_engine.get(), &PlayerEngine::stateFileFailed, this, [this](int error) {
        if (m_watch)
            m_watch->reportStateWrite(error);
    });
    connect(m_engine.get(), &PlayerEngine::stateFileRecovered, this, [this] {
        if (m_watch)
            m_watch->reportStateWrite(0);
    });
    // The watch's warnings travel through the engine into the state file. Those that arrive before
    // startPlaying are only stored, and are written with the first flush after it.
    m_watch->setWarningsListener(
        [this](std::vector<StandingWarning> warnings) { m_engine->setStandingWarnings(std::move(warnings)); });
    m_watch->start();
    // Its look at the upcoming bells comes before the scheduler's, in every tick.
    m_engine->setBeforeSchedulerTick([this] { m_watch->tick(); }, [this] { return m_watch->tickNeeds(); });
}

void PlayerService::createOptionalComponents()
{
    // Components a user switches on in sonavell.conf are created here, after the player is
    // ready and before the first tick.
    //
    // The web console ([web] listen): its module is loaded only when the setting names an
    // address; it says on standard error where it listens or why it does not.
    const bool console = !settings::configValue(QStringLiteral("web/listen")).toString().trimmed().isEmpty();
    // Home Assistant over MQTT ([mqtt] host) asks the player as the console does.
    const bool mqtt = !settings::configValue(QStringLiteral("mqtt/host")).toString().trimmed().isEmpty();
    // Both share one backend, made when either is switched on; with neither it stays null. A
    // setting of nothing but blanks counts as switched off.
    if (console || mqtt) {
        m_consoleBackend = std::make_unique<web::ContextConsole>(*m_context);
        // Passed as a function rather than a value, because the standby gate does not exist yet:
        // startPlaying creates it later.
        m_consoleBackend->setStandbyStatus([this] { return standbyStatus(); });
        m_consoleBackend->setNoticeLog(&m_watch->notices());
        // An edit from the console is made on the lists as the plan files hold them.
        m_consoleBackend->setFileFollower([reloader = m_engine->reloader()](PlanKind kind) {
            // The reloader was created by loadAndWatchPlans earlier in start(); before that call
            // the engine would have handed over a null pointer.
            return reloader->followKindNow(kind);
        });
    }
    if (console)
        m_console = web::startConfiguredConsole(*m_consoleBackend, "sonavelld");
    if (mqtt)
        m_mqtt = mqtt::startConfiguredBridge(*m_consoleBackend, "sonavelld");
}

QString PlayerService::startEmergency(const QString& content, const QString& by)
{
    return QString::fromStdU16String(
        startEmergencyBroadcast(m_context->playQueue, m_context->audio, content.toStdU16String(), by.toStdU16String()));
}

bool PlayerService::endEmergency(const QString& by)
{
    return m_context->playQueue.endEmergency(by.toStdU16String());
}

// Options and settings come first, then the plans. checkNow reads only the kinds whose files have
// changed, and a pair that is still half-written keeps its old list, so the summary counts what is
// in memory rather than what the files hold.
void PlayerService::reload()
{
    if (!m_running)
        return;
    if (const std::u16string message = m_engine->loadOptions(); !message.empty())
        journal(QString::fromStdU16String(message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    settings::exportAudioSink();
    m_engine->reloader()->checkNow();
    journal(QStringLiteral("read options, settings and plans again: %1").arg(planSummary()));
}

QStringList PlayerService::standbyStatus() const
{
    // The engine is null once the destructor has released it, and the gate is null without a
    // standby setting or after stopPlaying. All of these give an empty list.
    const standby::StandbyGate* gate = m_engine ? m_engine->standbyGate() : nullptr;
    return gate ? standbyStatusOf(gate->view()) : QStringList();
}

void PlayerService::onTerminationSignal(int)
{
    if (!m_running)
        return;
    // Cleared first, so that a second signal does nothing. Sounds are stopped while the log view
    // and the bus are still attached, then the engine ends the ticks and writes its state. ended()
    // comes last, so its receivers find all of this done.
    m_running = false;
    m_context->playQueue.stopAllPlaying(PlayOutcome::shutdownStopped);
    m_engine->stopPlaying();
    journal(QStringLiteral("stopped"));
    emit ended();
}

void PlayerService::onLogEntry(const QString& time, const QString& category, const QString& message)
{
    if (m_bus)
        m_bus->announceLogEntry(time, category, message);
    // Failures reach the journal as well: a lost output device shows there first.
    for (PlayOutcome failure : {PlayOutcome::contentNotFound, PlayOutcome::playFailed, PlayOutcome::playError}) {
        // The category arrives as its display text, not as a PlayOutcome, so it is compared with
        // the text each failure would have. Returning at the first match keeps an entry to one
        // journal line.
        const std::u16string_view text = categoryText(failure);
        if (category == QString::fromUtf16(text.data(), qsizetype(text.size()))) {
            journal(message);
            return;
        }
    }
}

// Does nothing without a stream. The line is passed as an argument and not as the format, so a
// percent sign in a file name is printed as it stands. Flushing after each line gets it out at
// once even where the stream is a buffered pipe or file.
void PlayerService::journal(const QString& line)
{
    if (!m_journal)
        return;
    std::fprintf(m_journal, "sonavelld: %s\n", line.toLocal8Bit().constData());
    std::fflush(m_journal);
}

// Kinds with an empty list are named too: with two one-time plans and no daily ones the text
// contains "2 one-time plans" and "0 daily plans", joined by commas.
QString PlayerService::planSummary() const
{
    QStringList parts;
    for (PlanKind kind : kAllPlanKinds)
        parts << QStringLiteral("%1 %2").arg(m_context->plans.size(kind)).arg(QLatin1String(kindName(kind)));
    return parts.join(QStringLiteral(", "));
}

} // namespace sonavell
