#pragma once
// Keeps the lists in memory in step with the plan files while another program writes them
// (the window program saving, a sync tool delivering a schedule from another machine). It
// watches the plan folder and reads a kind again once its two files have changed and belong
// together. A pair seen half-written is tried again every second while the list in memory
// stays as it was; a pair still damaged after 30 seconds is reported once, and the last good
// list is kept. Its waits run on the timers it is given and its 30 seconds on the program's
// clock, so tests drive both.

#include "plans/PlanPair.h"
#include "plans/PlanStore.h"
#include "system/OneShotTimer.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace sonavell {

class PlanReloader final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 300;
    static constexpr int kRetryMs = 1000;
    static constexpr int kDamagedReportMs = 30'000;
    static constexpr int kMissingFolderRetryMs = 5000;

    PlanReloader(PlanStore& plans, const Clock& clock, OneShotTimers timers = qtOneShotTimers(),
                 QObject* parent = nullptr);
    ~PlanReloader() override;

    // At start, into empty lists: reads every kind whose pair is complete, as the start-up
    // load does, and starts watching.
    void loadAll();
    // Looks at every kind now: reads those whose files changed and are complete.
    void checkNow();

    // While `busy` answers true (an edit dialog is open on the lists), nothing is replaced:
    // the look is made again a second later, or at once when told the lists are free again.
    void setBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }
    // The lists may be free again (a dialog closed): a look put off meanwhile is made now.
    void resumeAfterBusy();
    // Reads the kind now if its files changed and are complete, busy or not: for an edit
    // about to be made on the list. True when the list was replaced.
    bool followKindNow(PlanKind kind);

    // How long a pair may stay damaged before it is reported (tests shorten it).
    void setDamagedReportMs(int ms) { m_damagedReportMs = ms; }

signals:
    // The kind's list was replaced by what its files hold now.
    void kindReloaded(PlanKind kind);
    // The kind's files have not belonged together for 30 s; the list in memory is kept.
    void kindDamaged(PlanKind kind);

private:
    struct KindWatch {
        PlanPairStamp loaded;  // the files as they were when last read
        PlanPairStamp tried;   // ... and when last tried while waiting
        bool waiting = false;  // a damaged or changing pair is being retried
        bool reported = false; // and has been reported
        std::uint64_t damagedSinceMs = 0; // on the clock
    };

    static std::size_t index(PlanKind kind) { return std::size_t(kind); }
    void watchFolder();
    void scheduleRetry(bool pairsWaiting);
    void onFolderEvent();
    // True when the kind is settled (read, unchanged or absent); false while it is retried.
    bool checkKind(PlanKind kind, bool* replaced = nullptr);
    // The pair cannot be taken yet; reported once it has been so for long.
    void keepWaiting(KindWatch& watch, PlanKind kind);

    std::uint64_t nowMs() const;

    PlanStore& m_plans;
    const Clock& m_clock;
    QFileSystemWatcher* m_watcher = nullptr;
    std::unique_ptr<OneShotTimer> m_settle;
    std::unique_ptr<OneShotTimer> m_retry;
    std::array<KindWatch, kAllPlanKinds.size()> m_kinds;
    int m_damagedReportMs = kDamagedReportMs;
    std::function<bool()> m_busy;
    bool m_putOff = false; // a look waits for the lists to be free
};

} // namespace sonavell
