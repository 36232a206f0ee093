#pragma once
// Everything that tells of a bell before it fails or after it was missed, wired for a running
// player: the notice log, the pre-flight check, the clock check, missed plays at start-up and
// over clock jumps, the first last-alive mark of a run and the alerts. Both programs own one
// and call it before each scheduler tick; the player's fired occurrences mark every minute
// after that first one. A line of playLog.txt or noticeLog.txt, or the state file, that the
// disk refuses is a "日志写入失败" notice; the refused lines are tried again every minute.
// It also gets the coming bells' spoken clips and loudness analyses ready, in the cache folder.

#include "alerts/AlertDispatcher.h"
#include "context/AppContext.h"
#include "playback/NoticeLog.h"
#include "schedule/ClockWatch.h"
#include "schedule/Preflight.h"
#include "schedule/SoundPreparer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <memory>

namespace sonavell {

class BellWatch {
public:
    struct Config {
        int leadMinutes = PreflightMonitor::kDefaultLeadMinutes; // [checks] lead_minutes; 0: off
        bool clockSync = true;                                   // [checks] clock_sync
        AlertDispatcher::Config alerts;

        static Config fromSettings();
    };

    // The notice log and the state file lie in `settingsFolder`. `probe`, `runner` and
    // `clockSync` must outlive the watch.
    BellWatch(AppContext& app, const std::filesystem::path& settingsFolder, Config config, PlaybackProbe& probe,
              BackgroundRunner& runner, ClockSyncSource& clockSync);
    ~BellWatch();

    NoticeLog& notices() { return m_notices; }
    AlertDispatcher& alerts() { return *m_alerts; }
    const PreflightMonitor& preflight() const { return m_preflight; }
    const SoundPreparer& soundPreparer() const { return *m_sounds; }
    // Where the lines about records go that are no notice (refused lines written late, or
    // given up); standard error until set.
    void setJournal(std::function<void(const std::string& line)> journal) { m_journal = std::move(journal); }
    // The state file could be written (0) or not (its errno): a failure after good writes is
    // a notice.
    void reportStateWrite(int error);
    // Told the pre-flight warnings that stand whenever they may have changed: the player
    // keeps them in its state file for the run sheets of the other programs.
    void setWarningsListener(std::function<void(std::vector<StandingWarning>)> listener)
    {
        m_warningsListener = std::move(listener);
    }

    // Once the plans are loaded: the plays missed since the player was last alive and the
    // one-time plans dropped at load, then the first mark of this run, so that a run ended
    // at once does not report the same plays again.
    void start();
    // Before every scheduler tick.
    void tick();
    // The seconds it needs that tick in: the missed plays and the clock check look at whole
    // minutes, the pre-flight check says its own.
    TickNeeds tickNeeds() const;

private:
    void markAlive(const SystemTime& now);
    void onWriteReport(const std::filesystem::path& file, const LogWriteReport& report);
    void noticeWriteFailure(const std::filesystem::path& file, int error);
    void journal(const std::string& line);

    AppContext& m_app;
    std::filesystem::path m_stateFile;
    Config m_config;
    NoticeLog m_notices;
    std::unique_ptr<AlertDispatcher> m_alerts;
    PreflightMonitor m_preflight;
    std::shared_ptr<LoudnessCache> m_loudness;
    std::unique_ptr<SoundPreparer> m_sounds;
    ClockSyncMonitor m_clockSync;
    MissedPlayWatch m_missed;
    std::function<void(const std::string&)> m_journal;
    std::function<void(std::vector<StandingWarning>)> m_warningsListener;
    bool m_stateFailing = false;
    SystemTime m_lastRetryMinute;
};

} // namespace sonavell
