#include "player/PlayerEngine.h"

#include "player/PlanReloader.h"
#include "schedule/PlayerState.h"
#include "schedule/TickDriver.h"
#include "system/TickTimer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace sonavell {
namespace {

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

PlanReloader* PlayerEngine::loadAndWatchPlans()
{
    m_app.plans.cleanUpInterruptedSaves();
    if (!m_reloader) {
        m_reloader = new PlanReloader(m_app.plans, m_app.clock, qtOneShotTimers(), this);
        // A list read anew is asked again by the scheduler: what sounded this minute stays quiet.
        connect(m_reloader, &PlanReloader::kindReloaded, this, [this](PlanKind kind) { m_fired.forgetAnswers(kind); });
    }
    m_reloader->loadAll();
    releaseLoadBuffers();
    return m_reloader;
}

void PlayerEngine::startPlaying(bool startTimer)
{
    if (m_playing)
        return;
    m_playing = true;
    m_fired.restore();
    m_app.scheduler.setOccurrenceGate(&m_fired);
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
