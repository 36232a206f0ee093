#include "player/PlayerEngine.h"

#include "player/PlanReloader.h"
#include "player/PlanSoundWatch.h"
#include "player/SchoolCalendarWatcher.h"
#include "schedule/PlayerState.h"
#include "schedule/TickDriver.h"
#include "standby/StandbyGate.h"
#include "system/Settings.h"
#include "system/TickTimer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sonavell {
namespace {

// Admits nothing: the gate of a player whose [standby] group does not parse.
class SilentGate final : public OccurrenceGate {
public:
    bool admit(PlanKind, const SystemTime&, const PlayRequest&) override { return false; }
};

void releaseLoadBuffers()
{
#ifdef __GLIBC__
    // Each load reads its data file (up to 8 MiB) into a buffer that is freed again; hand
    // that memory back to the system rather than keep it for the whole run.
    malloc_trim(0);
#endif
}

} // namespace

PlayerEngine::PlayerEngine(AppContext& app, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_fired(playerStatePath(app.options.filePath().parent_path()), app.clock)
    , m_calendarWatcher(new SchoolCalendarWatcher(app.schoolDays, app.plans.planFolder(), this))
{
}

PlayerEngine::~PlayerEngine()
{
    if (m_playing)
        m_app.scheduler.setOccurrenceGate(nullptr);
}

std::u16string PlayerEngine::loadOptions()
{
    m_app.options.removeStaleTemporaries();
    return m_app.options.load();
}

void PlayerEngine::loadSchoolCalendar()
{
    m_calendarWatcher->loadNow();
}

PlanReloader* PlayerEngine::loadAndWatchPlans()
{
    m_app.plans.cleanUpInterruptedSaves();
    if (!m_reloader) {
        m_reloader = new PlanReloader(m_app.plans, m_app.clock, qtOneShotTimers(), this);
        // A list read anew is asked again by the scheduler: what sounded this minute stays quiet.
        connect(m_reloader, &PlanReloader::kindReloaded, this, [this](PlanKind kind) {
            m_fired.forgetAnswers(kind);
            if (m_standby)
                m_standby->forgetAnswers(kind);
        });
    }
    m_reloader->loadAll();
    releaseLoadBuffers();
    loadSchoolCalendar();
    return m_reloader;
}

void PlayerEngine::startPlaying(bool startTimer)
{
    if (m_playing)
        return;
    m_playing = true;
    // The plans' own sounds, read now and whenever their file changes.
    if (!m_planSounds)
        m_planSounds = new PlanSoundWatch(m_app.playQueue, m_app.plans.planFolder(),
                                          settings::dataFolder() / "chord.wav", this);
    m_fired.restore();
    OccurrenceGate* gate = &m_fired;
    if (const settings::StandbySetting standby = settings::standby(); standby.setup)
        m_standby = standby::StandbyGate::create(*standby.setup, m_fired, m_app.playQueue, m_app.clock, m_standbyError);
    else
        m_standbyError = standby.error;
    if (m_standby) {
        m_standby->start();
        gate = m_standby.get();
    } else if (!m_standbyError.isEmpty()) {
        static SilentGate silent;
        gate = &silent;
    }
    m_app.scheduler.setOccurrenceGate(gate);
    m_tickDriver = std::make_unique<TickDriver>(
        m_app.clock,
        [this] {
            if (m_beforeSchedulerTick)
                m_beforeSchedulerTick();
            m_fired.markAlive();
            m_app.scheduler.tick();
            flushState();
        },
        [this] {
            m_app.playQueue.tick();
            m_heapTrimmer.afterTick(m_app.playQueue.size());
        });
    m_ticks = new TickTimer([this] { return m_tickDriver->msUntilNextTick(); }, [this] { m_tickDriver->runTick(); }, this);
    m_ticks->setRestingWait([this] { return m_tickDriver->msUntilNeededTick(tickNeeds()); });
    if (startTimer)
        m_ticks->start();
}

TickNeeds PlayerEngine::tickNeeds() const
{
    // The state file's mark of life is written once a minute.
    TickNeeds needs = TickNeeds::minuteStart() | m_app.scheduler.tickNeeds() | m_app.playQueue.tickNeeds();
    if (m_beforeSchedulerNeeds)
        needs |= m_beforeSchedulerNeeds();
    if (m_heapTrimmer.isPending())
        needs |= TickNeeds::eachSecond();
    return needs;
}

void PlayerEngine::stopPlaying()
{
    if (!m_playing)
        return;
    if (m_ticks)
        m_ticks->stop();
    m_fired.markAlive(true);
    flushState();
    // The lease is revoked, so that a standby takes over at once.
    if (m_standby) {
        m_app.scheduler.setOccurrenceGate(&m_fired);
        m_standby.reset();
    }
}

void PlayerEngine::setStandingWarnings(std::vector<StandingWarning> warnings)
{
    m_fired.setWarnings(std::move(warnings));
    if (m_playing)
        flushState();
}

void PlayerEngine::flushState()
{
    m_fired.flush();
    const int error = m_fired.lastWriteError();
    if (error != 0 && m_reportedWriteError == 0)
        emit stateFileFailed(error);
    else if (error == 0 && m_reportedWriteError != 0)
        emit stateFileRecovered();
    m_reportedWriteError = error;
}

} // namespace sonavell
