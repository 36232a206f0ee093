#include "player/SchoolCalendarWatcher.h"

#include "schedule/SchoolCalendarFile.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

namespace sonavell {

SchoolCalendarWatcher::SchoolCalendarWatcher(SchoolDays& days, std::filesystem::path planFolder, QObject* parent)
    : QObject(parent)
    , m_days(days)
    , m_folder(std::move(planFolder))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SchoolCalendarWatcher::checkNow);
}

SchoolCalendarWatcher::Stamp SchoolCalendarWatcher::stampNow() const
{
    struct stat info {};
    const std::filesystem::path file = m_folder / kSchoolCalendarFileName;
    if (::stat(file.c_str(), &info) != 0)
        return {};
    return {true, std::uintmax_t(info.st_size), std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            std::uint64_t(info.st_ino), std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

void SchoolCalendarWatcher::loadNow()
{
    read(true);
}

void SchoolCalendarWatcher::checkNow()
{
    read(false);
}

void SchoolCalendarWatcher::read(bool initial)
{
    watch();
    const Stamp before = stampNow();
    if (!initial && m_read && before == *m_read)
        return;
    SchoolCalendarLoad load = loadSchoolCalendar(m_folder);
    // Changed while it was read (a writer that does not rename): read again once it settles.
    if (stampNow() != before) {
        m_settle.start();
        return;
    }
    m_read = before;
    if (load.refused) {
        emit calendarRefused(load.errorLine, load.error);
        return;
    }
    if (load.calendar == m_days.calendar() && !initial)
        return;
    m_days.replace(std::move(load.calendar));
    emit calendarReloaded();
}

void SchoolCalendarWatcher::watch()
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    }
    const QString folder = QString::fromStdString(m_folder.string());
    if (!m_watcher->directories().contains(folder) && !m_watcher->addPath(folder)) {
        // No folder yet: look again now and then.
        QTimer::singleShot(kMissingFolderRetryMs, this, &SchoolCalendarWatcher::checkNow);
        return;
    }
    // The file too, for a writer that rewrites it in place; a file replaced by a rename drops
    // out of the watch, so it is added again each time.
    const QString file = QString::fromStdString((m_folder / kSchoolCalendarFileName).string());
    if (!m_watcher->files().contains(file) && QFileInfo::exists(file))
        m_watcher->addPath(file);
}

} // namespace sonavell
