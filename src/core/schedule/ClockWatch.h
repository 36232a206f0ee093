#pragma once
// Watches over the time the bells depend on: whether the system clock is kept in step with a
// time server (checked at start-up and every hour), and bells that did not sound because no
// player ran or because the clock jumped over their minute. Both end up as notices.

#include "playback/NoticeLog.h"
#include "plans/PlanStore.h"
#include "schedule/Occurrences.h"
#include "schedule/SchoolDays.h"

#include <optional>
#include <vector>

namespace sonavell {

// Whether the kernel keeps the clock in step with a time server; nullopt when it cannot tell.
class ClockSyncSource {
public:
    virtual ~ClockSyncSource() = default;
    virtual std::optional<bool> isSynchronized() = 0;
};

class ClockSyncMonitor {
public:
    static constexpr std::uint32_t kCheckIntervalSeconds = 3600;

    ClockSyncMonitor(ClockSyncSource& source, NoticeLog& notices);

    // Once a second: checks at the first call and every hour after. One "时钟未同步" notice
    // when the clock is first found out of step, one "时钟已同步" when it is in step again.
    void tick(const SystemTime& now);
    void check();

private:
    ClockSyncSource& m_source;
    NoticeLog& m_notices;
    std::optional<bool> m_synchronized;
    std::optional<SystemTime> m_lastCheck;
};

class MissedPlayWatch {
public:
    static constexpr int kMaxDaysBack = 7;

    // `days`: the school's calendar; a plan its day's type leaves silent is not missed.
    MissedPlayWatch(const PlanStore& plans, NoticeLog& notices, const SchoolDays* days = nullptr);

    // At start-up, after the plans are loaded: every occurrence since the player was last
    // alive (at most a week back) and every one-time plan that was dropped at load because
    // its minute had passed gets a "错过播放" notice with "程序未运行".
    void reportStart(const std::optional<SystemTime>& lastAlive, const std::vector<OncePlan>& expiredOnce,
                     const SystemTime& now);
    // Every scheduler tick, before the scheduler: a clock that moved on by more than a minute
    // since the last tick skipped the minutes between, and their occurrences never sounded.
    void tick(const SystemTime& now);

private:
    void reportMissed(const SystemTime& after, const SystemTime& now, std::u16string_view reason);

    const PlanStore& m_plans;
    NoticeLog& m_notices;
    Occurrences m_occurrences;
    std::optional<SystemTime> m_lastMinute;
};

} // namespace sonavell
