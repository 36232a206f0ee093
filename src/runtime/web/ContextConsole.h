#pragma once
// The web console's view of the player: the console backend over the program's own objects
// (plan store, play queue, play log and the logs' files), so that what the console shows and
// does is exactly what the window shows and does.

#include "web/WebConsole.h"

#include "context/AppContext.h"
#include "playback/NoticeLog.h"

namespace sonavell::web {

class ContextConsole final : public ConsoleBackend {
public:
    explicit ContextConsole(AppContext& context);
    // The notice log whose lines not yet in its file are shown too; the file alone until set.
    void setNoticeLog(const NoticeLog* notices) { m_notices = notices; }

    QList<NowPlayingRow> nowPlaying() const override;
    StopAnswer stop(int row, const QString& planName, const QString& contentPath) override;
    int stopAll() override;
    QList<PlanChoice> plans() const override;
    bool ringNow(const QString& key, const QString& planName) override;
    QList<Occurrence> occurrences(int days, int limit) const override;
    QList<LogLine> latestNotices(int count) const override;
    QList<LogLine> latestPlayLog(int count) const override;
    void audit(const QString& actor, const QString& action, const QString& detail) override;
    QList<AuditRow> auditRows(int skip, int count, bool* more) const override;

private:
    struct ProjectionKey {
        std::uint64_t minute = 0;
        std::uint64_t changeCount = 0;
        int days = 0;
        int limit = 0;
        bool operator==(const ProjectionKey&) const = default;
    };

    AppContext& m_context;
    const NoticeLog* m_notices = nullptr;
    mutable bool m_cached = false;
    mutable ProjectionKey m_cachedKey;
    mutable QList<Occurrence> m_cachedOccurrences;
};

// The last `count` lines of a log file in the play log's shape, newest last.
QList<LogLine> readLatestLogLines(const std::filesystem::path& file, int count);

} // namespace sonavell::web
