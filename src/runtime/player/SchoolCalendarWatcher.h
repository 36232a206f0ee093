#pragma once
// Keeps the school's calendar in memory in step with schoolCalendar.txt in the plan folder,
// as the plan reloader does with the plan files: read at start, read again once the file has
// changed and settled. Writers replace the file by a rename, so a read sees the old file or the
// new one; a file that changes while it is read is read again a moment later. A file that does
// not parse leaves the last good calendar in place, and is reported once; a file removed means
// the school no longer uses a calendar.

#include "schedule/SchoolDays.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <optional>

class QFileSystemWatcher;

namespace sonavell {

class SchoolCalendarWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 300;
    static constexpr int kMissingFolderRetryMs = 5000;

    SchoolCalendarWatcher(SchoolDays& days, std::filesystem::path planFolder, QObject* parent = nullptr);

    // Reads the file now and starts watching.
    void loadNow();
    // Reads the file again if it changed since it was last read.
    void checkNow();

signals:
    // The calendar in memory was replaced by what the file holds now (empty: no file).
    void calendarReloaded();
    // The file does not parse (at `line`, 1-based) or cannot be read (errno `error`); the
    // calendar read before stays in use.
    void calendarRefused(int line, int error);

private:
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        std::uint64_t inode = 0;
        std::int64_t changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stampNow() const;
    void watch();
    void read(bool initial);

    SchoolDays& m_days;
    std::filesystem::path m_folder;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_settle;
    std::optional<Stamp> m_read; // the file as it was when last read (or refused)
};

} // namespace sonavell
