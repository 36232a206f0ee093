/*
 * Gives the play queue the sounds that the plan folder's sound file assigns, once at construction
 * and again after changes. Folder and file events do no reading themselves: they restart a
 * single-shot timer, so a burst of them ends in one readNow when kSettleMs have passed quietly.
 * readNow renews the watches, parses the file, then either replaces the queue's sounds or leaves
 * them alone and reports the refusal.
 */
#include "player/PlanSoundWatch.h"

#include "playback/PlanSoundFile.h"
#include "playback/PlayQueue.h"
#include "text/Text.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QtDebug>

#include <fstream>
#include <sstream>

namespace sonavell {

namespace {

QString qtPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

PlanSoundWatch::PlanSoundWatch(PlayQueue& queue, std::filesystem::path planFolder, std::filesystem::path builtInChime,
                               QObject* parent)
    : QObject(parent)
    , m_queue(queue)
    , m_planFolder(std::move(planFolder))
{
    m_queue.setBuiltInChime(fromPath(builtInChime));
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &PlanSoundWatch::readNow);
    m_watcher = new QFileSystemWatcher(this);
    // A save renames a new file over the old one: the folder changes, and the watch on the
    // file itself must be laid anew.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    readNow();
}

void PlanSoundWatch::watch()
{
    const QString folder = qtPath(m_planFolder);
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    const QString file = qtPath(m_planFolder / kPlanSoundFileName);
    // A missing file is not added here; when it appears the folder changes, and the read that
    // follows adds it.
    if (!m_watcher->files().contains(file) && std::filesystem::exists(m_planFolder / kPlanSoundFileName))
        m_watcher->addPath(file);
}

void PlanSoundWatch::readNow()
{
    watch();
    PlanSoundLoad load = loadPlanSounds(m_planFolder);
    if (load.refused) {
        const std::string text = fileText(m_planFolder / kPlanSoundFileName);
        // One save can raise several events, so the same refused text is met again; comparing the
        // whole text keeps the report to one per content.
        if (text == m_lastRefusal)
            return;
        m_lastRefusal = text;
        qWarning().noquote() << QStringLiteral("%1: line %2 does not parse; the plans keep the sound they had")
                                    .arg(qtPath(m_planFolder / kPlanSoundFileName))
                                    .arg(load.errorLine);
        emit refused(load.errorLine);
        return;
    }
    // Forgotten after a good read, so the same broken text coming back later is reported again.
    m_lastRefusal.clear();
    m_queue.setPlanSounds(std::move(load.sounds));
    emit soundsRead();
}

} // namespace sonavell
