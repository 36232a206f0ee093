#pragma once
// The scheduled player that both programs run around the application object: reading the
// options and the plans at start-up, the ticks of the scheduler and the play queue (every
// second while anything is under way, else only in the seconds that need one), the state
// file that keeps each occurrence to one sound across reloads and restarts, and reading the
// plan files again when other writers (another machine's saves) change them. Windows, panes
// and the bus are the programs' own.

#include "calendar/TickNeeds.h"
#include "context/AppContext.h"
#include "schedule/FiredOccurrences.h"
#include "system/HeapTrimmer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace sonavell {

class PlanReloader;
class PlanSoundWatch;
class SchoolCalendarWatcher;
class TickDriver;
class TickTimer;

class PlayerEngine final : public QObject {
    Q_OBJECT
public:
    explicit PlayerEngine(AppContext& app, QObject* parent = nullptr);
    ~PlayerEngine() override;

    // options.ini (which also makes sure that playLog.txt exists), after the temporaries of a
    // crashed save are cleaned. The text of the message to show for a read that failed, or empty.
    std::u16string loadOptions();
    // Every kind as the plan store reads it, in the order one-time, daily, weekly, monthly,
    // holiday, after what a crashed save left behind is finished or cleaned, through a
    // reloader that then keeps watching the plan folder; then the school's calendar, which is
    // read again whenever its file changes.
    PlanReloader* loadAndWatchPlans();

    // Restores the occurrences sounded this minute and runs the ticks: the scheduler, then
    // the play queue, in every second that tickNeeds() asks for (every second where the timer
    // cannot see clock changes). Without `startTimer` the caller runs them (tests).
    void startPlaying(bool startTimer = true);
    // Runs at every tick just before the scheduler's (the checks of upcoming bells); `needs`
    // says in which seconds that work needs the tick.
    void setBeforeSchedulerTick(std::function<void()> work, std::function<TickNeeds()> needs = {})
    {
        m_beforeSchedulerTick = std::move(work);
        m_beforeSchedulerNeeds = std::move(needs);
    }
    // The seconds that need a tick now: the ticks pass over the others while nothing is
    // queued, plays or waits (where the timer sees clock changes at once).
    TickNeeds tickNeeds() const;
    // No more ticks; the time of this last sign of life is written.
    void stopPlaying();
    bool isPlaying() const { return m_playing; }

    // The pre-flight warnings that stand now, kept in the state file (written at once when
    // they changed).
    void setStandingWarnings(std::vector<StandingWarning> warnings);

    TickTimer* tickTimer() const { return m_ticks; }
    // After startPlaying: what says when the ticks run (a caller without the timer runs them).
    TickDriver* tickDriver() const { return m_tickDriver.get(); }
    PlanReloader* reloader() const { return m_reloader; }
    PlanSoundWatch* planSounds() const { return m_planSounds; }
    // Its signals say when the calendar was read again or refused, the first load included.
    SchoolCalendarWatcher* calendarWatcher() const { return m_calendarWatcher; }
    FiredOccurrences& firedOccurrences() { return m_fired; }

signals:
    // The state file could not be written (errno `error`); said once until a write succeeds.
    void stateFileFailed(int error);
    // It could be written again after a failure.
    void stateFileRecovered();

private:
    void flushState();
    void loadSchoolCalendar();

    AppContext& m_app;
    FiredOccurrences m_fired;
    std::unique_ptr<TickDriver> m_tickDriver;
    TickTimer* m_ticks = nullptr;
    PlanReloader* m_reloader = nullptr;
    PlanSoundWatch* m_planSounds = nullptr;
    SchoolCalendarWatcher* m_calendarWatcher;
    std::function<void()> m_beforeSchedulerTick;
    std::function<TickNeeds()> m_beforeSchedulerNeeds;
    HeapTrimmer m_heapTrimmer;
    bool m_playing = false;
    int m_reportedWriteError = 0;
};

} // namespace sonavell
