/*
 * Connects the notice log, the play log, the pre-flight check, the sound preparer and the alerts,
 * then drives them from one tick. Notices and plays that did not complete flow to the alert
 * dispatcher; write reports of both logs come back as a notice or a journal line. The constructor
 * hooks callbacks and a pointer into the application context, and the destructor takes them out
 * again. start() comes once, before the ticks.
 */
#include "system/BellWatch.h"

#include "calendar/Calendar.h"
#include "plans/Folders.h"
#include "schedule/PlayerState.h"
#include "system/Settings.h"

#include "text/Text.h"

#include <algorithm>
#include <cstdio>

namespace sonavell {

BellWatch::Config BellWatch::Config::fromSettings()
{
    Config config;
    bool ok = false;
    // A setting of 2000 becomes 1440, and -5 becomes 0, which turns the check off.
    const int lead = settings::configValue(QStringLiteral("checks/lead_minutes"), config.leadMinutes).toInt(&ok);
    // A lead beyond a day would only cost checks; a value that is not a number keeps the default.
    if (ok)
        config.leadMinutes = std::clamp(lead, 0, 24 * 60);
    config.clockSync = settings::configValue(QStringLiteral("checks/clock_sync"), true).toBool();
    config.alerts = AlertDispatcher::configFromSettings();
    config.zones = settings::zones().zones;
    return config;
}

BellWatch::BellWatch(AppContext& app, const std::filesystem::path& settingsFolder, Config config,
                     PlaybackProbe& probe, BackgroundRunner& runner, ClockSyncSource& clockSync)
    : m_app(app)
    , m_stateFile(playerStatePath(settingsFolder))
    , m_config(config)
    , m_notices(settingsFolder / "noticeLog.txt", app.clock)
    , m_alerts(std::make_unique<AlertDispatcher>(config.alerts))
    , m_preflight(app.plans, app.options, m_notices, probe, runner)
    , m_clockSync(clockSync, m_notices)
    , m_missed(app.plans, m_notices, &app.schoolDays)
    , m_loudness(std::make_shared<LoudnessCache>(cacheFolder()))
{
    // Filled before the preparer below gets its share of the cache.
    m_loudness->load();
    m_sounds = std::make_unique<SoundPreparer>(app.plans, m_notices, runner, cacheFolder(),
                                               app.audio.createSpeechRenderer(), app.audio.createLoudnessMeter(),
                                               m_loudness);
    m_sounds->setSchoolDays(&app.schoolDays);
    m_sounds->setPlanSounds(&app.playQueue.planSounds());
    // The queue gets a plain pointer to an object this watch owns; the destructor withdraws it.
    m_app.playQueue.setPreparedSounds(m_sounds.get());
    m_preflight.setSpokenClips([this](const Occurrence& o) { return m_sounds->clipForOccurrence(o); });
    m_preflight.setSchoolDays(&app.schoolDays);
    m_preflight.setLeadMinutes(config.leadMinutes);
    if (!config.zones.empty()) {
        m_preflight.setOutputsOf([this, zones = config.zones](const std::string& planKey) {
            // Looked up at each call, so a later change of a plan's zones is seen, while the
            // configured zones are a copy made at construction. An empty key, or a plan without a
            // sound entry, passes an empty list of zone names.
            const PlanSounds& sounds = m_app.playQueue.planSounds();
            const auto sound = planKey.empty() ? sounds.end() : sounds.find(planKey);
            std::vector<std::u16string> names;
            for (const Zone* zone : zonesToPlay(zones, sound == sounds.end() ? std::vector<std::string>() : sound->second.zones))
                names.push_back(fromUtf8(zone->name));
            return names;
        });
    }
    m_notices.addListener([this](const Notice& notice) { m_alerts->send(alertFieldsOf(notice)); });
    m_app.playLog.setOutcomeListener([this](PlayOutcome outcome, const std::u16string& planName,
                                            const std::u16string& path, const std::u16string& detail) {
        if (outcome != PlayOutcome::completed)
            m_alerts->send(alertFieldsOf(outcome, planName, path, detail, m_app.clock.localTime()));
    });
    m_preflight.setChangeListener([this] {
        if (m_warningsListener)
            m_warningsListener(m_preflight.standingWarnings());
    });
    m_notices.setWriteListener([this](const LogWriteReport& report) { onWriteReport(m_notices.logFile(), report); });
    m_app.playLog.setWriteListener(
        [this](const LogWriteReport& report) { onWriteReport(m_app.playLog.logFile(), report); });
}

BellWatch::~BellWatch()
{
    // These callbacks hold this watch and the pointer leads into m_sounds, so they must be gone
    // before the members are destroyed.
    m_app.playQueue.setPreparedSounds(nullptr);
    m_app.playLog.setOutcomeListener({});
    m_app.playLog.setWriteListener({});
}

// Only a change from good to failing makes a notice: good, failed, failed, good, failed gives two.
void BellWatch::reportStateWrite(int error)
{
    if (error != 0 && !m_stateFailing)
        noticeWriteFailure(m_stateFile, error);
    m_stateFailing = error != 0;
}

// Only a failure becomes a notice, and through the notice listener an alert; the other two kinds
// go to the journal.
void BellWatch::onWriteReport(const std::filesystem::path& file, const LogWriteReport& report)
{
    switch (report.kind) {
    case LogWriteReport::Kind::failed: noticeWriteFailure(file, report.error); return;
    case LogWriteReport::Kind::caughtUp:
        journal("wrote the " + std::to_string(report.lines) + " waiting line(s) to " + file.string());
        return;
    case LogWriteReport::Kind::lost:
        journal(std::to_string(report.lines) + " line(s) of " + file.string()
                + " were given up: too many waited, or the file changed meanwhile");
        return;
    }
}

void BellWatch::noticeWriteFailure(const std::filesystem::path& file, int error)
{
    Notice notice;
    notice.category = NoticeCategory::recordWriteFailed;
    notice.contentPath = fromUtf8(file.string());
    notice.reason = writeFailureReason(error);
    m_notices.add(notice);
}

void BellWatch::journal(const std::string& line)
{
    if (m_journal)
        m_journal(line);
    else
        std::fprintf(stderr, "sonavell: %s\n", line.c_str());
}

void BellWatch::start()
{
    const SystemTime now = m_app.clock.localTime();
    std::optional<SystemTime> lastAlive;
    // Read before markAlive() overwrites the mark, or the time the player was off could no longer
    // be told. Year 0 stands for a state without a mark.
    if (const std::optional<PlayerState> state = readPlayerState(m_stateFile); state && state->lastAlive.year != 0)
        lastAlive = state->lastAlive;
    m_missed.reportStart(lastAlive, m_app.plans.takeExpiredAtLoad(), now);
    markAlive(now);
}

void BellWatch::tick()
{
    const SystemTime now = m_app.clock.localTime();
    // Lines the disk refused are tried again once a minute, and before every new line.
    if (now.minute != m_lastRetryMinute.minute || now.hour != m_lastRetryMinute.hour
        || now.day != m_lastRetryMinute.day) {
        m_lastRetryMinute = now;
        m_app.playLog.retryWaiting();
        m_notices.retryWaiting();
    }
    m_missed.tick(now);
    if (m_config.clockSync)
        m_clockSync.tick(now);
    // The sounds come before the pre-flight check, which asks the preparer for spoken clips
    // through the callback set in the constructor.
    m_sounds->tick(now);
    m_preflight.tick(now);
}

TickNeeds BellWatch::tickNeeds() const
{
    const SystemTime now = m_app.clock.localTime();
    // A part added to tick() that must run in other seconds has to add its needs here, or its tick
    // may not come.
    return TickNeeds::minuteStart() | m_preflight.tickNeeds(now) | m_sounds->tickNeeds(now);
}

// Reads, changes and writes back; if no state can be read, it starts from an empty one. The result
// goes through reportStateWrite(), so repeated failures do not repeat the notice.
void BellWatch::markAlive(const SystemTime& now)
{
    // The rest of the file (the occurrences fired in this minute) is kept as it is.
    PlayerState state = readPlayerState(m_stateFile).value_or(PlayerState {});
    state.lastAlive = now;
    reportStateWrite(writePlayerState(m_stateFile, state));
}

} // namespace sonavell
