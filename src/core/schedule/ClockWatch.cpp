/*
 * Turns clock trouble and unheard bells into notices. One class remembers the last known sync
 * state and reports only its changes; the other remembers the last minute it saw and reports the
 * occurrences a gap skipped. For the time before start-up, reportStart should run before the first
 * tick, as it sets the minute from which that tick measures.
 */
#include "schedule/ClockWatch.h"

#include "calendar/Calendar.h"
#include "schedule/RunSheet.h"

namespace sonavell {
namespace {

SystemTime minuteOf(const SystemTime& t)
{
    SystemTime minute = t;
    minute.second = 0;
    minute.milliseconds = 0;
    return minute;
}

} // namespace

ClockSyncMonitor::ClockSyncMonitor(ClockSyncSource& source, NoticeLog& notices)
    : m_source(source)
    , m_notices(notices)
{
}

void ClockSyncMonitor::tick(const SystemTime& now)
{
    // A clock set back counts as time gone by as well: the check never waits longer than an hour.
    if (m_lastCheck) {
        const std::int32_t since = secondsBetween(now, *m_lastCheck);
        if (since >= 0 && std::uint32_t(since) < kCheckIntervalSeconds)
            return;
    }
    // Noted before the check, so a source that cannot tell is also asked again only after the
    // interval.
    m_lastCheck = now;
    check();
}

void ClockSyncMonitor::check()
{
    const std::optional<bool> synchronized = m_source.isSynchronized();
    // An unknown answer leaves the remembered state alone: in step, unknown, in step again gives
    // no notice.
    if (!synchronized || synchronized == m_synchronized)
        return;
    const bool first = !m_synchronized.has_value();
    // Stored before the silent return below, so that a later loss of step counts as a change and
    // is reported.
    m_synchronized = synchronized;
    // A clock in step at start-up is nothing to tell.
    if (first && *synchronized)
        return;
    Notice notice;
    notice.category = *synchronized ? NoticeCategory::clockSynced : NoticeCategory::clockUnsynced;
    m_notices.add(std::move(notice));
}

MissedPlayWatch::MissedPlayWatch(const PlanStore& plans, NoticeLog& notices, const SchoolDays* days)
    : m_plans(plans)
    , m_notices(notices)
    , m_occurrences(plans, days)
{
}

void MissedPlayWatch::reportMissed(const SystemTime& after, const SystemTime& now, std::u16string_view reason)
{
    for (const Occurrence& o : m_occurrences.missed(after, now, kMaxDaysBack)) {
        Notice notice;
        notice.category = NoticeCategory::missedPlay;
        notice.planName = occurrenceName(m_plans, o);
        notice.occurrence = o.at;
        notice.contentPath = textOf(occurrenceContent(m_plans, o).contentPath);
        notice.reason = reason;
        m_notices.add(std::move(notice));
    }
}

void MissedPlayWatch::reportStart(const std::optional<SystemTime>& lastAlive, const std::vector<OncePlan>& expiredOnce,
                                  const SystemTime& now)
{
    // The gap before this minute is covered by lastAlive below; tick looks only at what follows.
    m_lastMinute = minuteOf(now);
    // A last sign of life that is not earlier than now, as after the clock was set back, gives no
    // span to search.
    if (lastAlive && compareTimes(*lastAlive, now) < 0)
        reportMissed(*lastAlive, now, noticeReason::notRunning);
    for (const OncePlan& plan : expiredOnce) {
        // A disabled plan would not have sounded, so it was not missed.
        if (plan.disabled != 0)
            continue;
        Notice notice;
        notice.category = NoticeCategory::missedPlay;
        notice.planName = textOf(plan.name);
        notice.occurrence = plan.fireAt;
        notice.contentPath = textOf(plan.content.contentPath);
        notice.reason = noticeReason::notRunning;
        m_notices.add(std::move(notice));
    }
}

void MissedPlayWatch::tick(const SystemTime& now)
{
    const SystemTime minute = minuteOf(now);
    // Both are whole minutes: 08:00 to 08:01 is 60 seconds and normal, 08:00 to 08:03 is 180 and
    // reported. A clock set back gives a negative difference and no notice.
    if (m_lastMinute && secondsBetween(minute, *m_lastMinute) > 60)
        reportMissed(*m_lastMinute, minute, noticeReason::clockJumped);
    // Taken over after a step back as well, so the next gap is measured from the new time.
    m_lastMinute = minute;
}

} // namespace sonavell
