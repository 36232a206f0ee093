#pragma once
// The web console's view of the player: the console backend over the program's own objects
// (plan store, play queue, play log and the logs' files), so that what the console shows and
// does is exactly what the window shows and does.

#include "web/WebConsole.h"

#include "context/AppContext.h"
#include "editing/ScheduleEditing.h"
#include "playback/NoticeLog.h"

#include <functional>
#include <memory>

namespace sonavell::web {

class ContextConsole final : public ConsoleBackend {
public:
    explicit ContextConsole(AppContext& context);
    // The notice log whose lines not yet in its file are shown too; the file alone until set.
    void setNoticeLog(const NoticeLog* notices) { m_notices = notices; }
    // How the player brings a list up to its files before an edit (its reloader).
    void setFileFollower(std::function<bool(PlanKind)> follow) { m_editing.setFileFollower(std::move(follow)); }
    // Where the snapshots take the standby group's lead from; none: the player rings alone.
    void setStandbyStatus(std::function<QStringList()> status) { m_standbyStatus = std::move(status); }

    // The queue's rows and the current minute; the lists copied once for each revision of
    // the store and shared by every snapshot of that revision while one lives.
    std::shared_ptr<const ConsoleSnapshot> snapshot() const override;
    StopAnswer stop(int row, const QString& planName, const QString& contentPath) override;
    int stopAll() override;
    bool ringNow(const QString& key, const QString& planName) override;
    EditAnswer edit(const EditRequest& request, const QString& actor) override;
    EditAnswer editCalendar(const CalendarFields& fields, const QString& actor) override;
    EmergencyAnswer startEmergency(const QString& by) override;
    bool endEmergency(const QString& by) override;
    void markHeld(QList<ImportedEntry>& entries) const override;
    int makeupWeekday() const override;
    EditAnswer importCalendar(const QList<ImportedEntry>& chosen, const QString& actor) override;
    RestorePreview previewRestore(const QByteArray& archive) const override;
    EditAnswer restorePlans(const QByteArray& archive, const QString& actor) override;
    void audit(const QString& actor, const QString& action, const QString& detail) override;
    QList<AuditRow> auditRows(int skip, int count, bool* more) const override;

private:
    QList<NowPlayingRow> nowPlaying() const;

    AppContext& m_context;
    ScheduleEditing m_editing;
    const NoticeLog* m_notices = nullptr;
    std::function<QStringList()> m_standbyStatus;
    mutable std::weak_ptr<const PlanStore> m_lists;
    mutable std::uint64_t m_listsRevision = 0;
    mutable std::weak_ptr<const SchoolCalendar> m_calendar;
    mutable std::uint64_t m_calendarRevision = 0;
};

// The last `count` lines of a log file in the play log's shape, newest last.
QList<LogLine> readLatestLogLines(const std::filesystem::path& file, int count);

} // namespace sonavell::web
