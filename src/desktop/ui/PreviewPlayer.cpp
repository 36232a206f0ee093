/*
 * Opens, plays and closes one audio file. open() starts a build in m_building and returns; the
 * graph's report comes to onGraphReport(), which either calls play(), where the graph becomes
 * m_graph and the timer starts, or onBuildFailed(), which moves m_step on to the next try.
 * m_graphId names the graph whose reports count, and close() sets it to 0 before freeing so that
 * late reports fall away. Message boxes run an event loop, so graphs are released before one is
 * shown.
 */
#include "ui/PreviewPlayer.h"

#include <QFileInfo>

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "calendar/Calendar.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/Mp3Repair.h"

#include <QFile>
#include <QScopedValueRollback>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace sonavell {
namespace {

QString qText(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

QString duration(int ms)
{
    return qText(formatDuration(ms, false));
}

// So that the repair tool can rewrite the file and its backup.
void makeWritable(const QString& path)
{
    std::error_code ignored;
    // The error code overload does not throw, so a missing .bak file is passed over; add keeps the
    // permission bits already there.
    std::filesystem::permissions(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
}

} // namespace

QString previewStatusText(int positionMs, int lengthMs, const QString& path)
{
    // Double arithmetic keeps the fraction that integer division would drop: 1500 of 4000 ms is
    // 37.5 percent and shows as 37.
    const int percent = lengthMs > 0 ? int(std::trunc(double(positionMs) / double(lengthMs) * 100.0)) : 0;
    // The last three texts go in together, so a path holding something like %1 is not taken for a
    // marker.
    return QStringLiteral("(%1%)-(%2/%3)\r\n%4").arg(percent).arg(duration(positionMs), duration(lengthMs), path);
}

PreviewPlayer::PreviewPlayer(AudioGraphFactory& factory, std::function<int()> volume, QWidget* owner,
                             QObject* parent)
    : QObject(parent)
    , m_factory(factory)
    , m_volume(std::move(volume))
    , m_owner(owner)
    , m_repair([this](const QString& path) { Mp3Repair::run(path, m_owner); })
{
    m_timer.setInterval(kTimerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &PreviewPlayer::onTimer);
}

PreviewPlayer::~PreviewPlayer()
{
    m_timer.stop();
    freeGraph(m_building);
    freeGraph(m_graph);
}

bool PreviewPlayer::open(const QString& givenPath)
{
    // The repair dialog runs an event loop; a file dropped meanwhile must not start a
    // second open inside this one.
    if (m_repairing)
        return false;

    close();

    QString path = givenPath;
    if (path.isEmpty()) {
        path = FileDialog::getOpenMp3File(m_owner);
        if (path.isEmpty())
            return false;
    }

    makeWritable(path);
    makeWritable(path + QStringLiteral(".bak"));

    m_openingPath = path;
    beginBuild(Step::firstFixed);
    return true;
}

void PreviewPlayer::beginBuild(Step step)
{
    m_step = step;
    // The tolerant try reuses the graph and id of the fixed one; after onBuildFailed() has freed
    // the graph, a new one gets a new id. Ids start at 1, as 0 means no graph.
    if (!m_building) {
        m_building = m_factory.createGraph();
        m_graphId = ++m_lastGraphId;
    }
    // A failure here counts as a failed step, so the recursion through onBuildFailed() ends at
    // secondTolerant at the latest.
    if (!m_building) {
        onBuildFailed(audioFailure(AudioError::notFound));
        return;
    }
    const std::u16string path = m_openingPath.toStdU16String();
    if (step == Step::firstFixed || step == Step::secondFixed)
        m_building->build(path, this, m_graphId);
    else
        m_building->buildAlternate(path, this, m_graphId);
}

void PreviewPlayer::onBuildFailed(const AudioResult& result)
{
    switch (m_step) {
    case Step::firstFixed:
        // Without a device no chain and no repair can help: say so at once.
        if (result.error == AudioError::noAudioHardware) {
            freeGraph(m_building);
            MessageBox::error(m_owner, shownText(audioErrorText(AudioError::noAudioHardware)));
            return;
        }
        beginBuild(Step::firstTolerant);
        return;
    case Step::firstTolerant: {
        freeGraph(m_building);
        // Whether the repair helped is judged by the second attempt alone; there is no third.
        // A FIFO or a device is never handed to the tool, which would wait on it for ever.
        const QFileInfo info(m_openingPath);
        if (m_repair && (!info.exists() || info.isFile() || info.isDir())) {
            // While this is set open() refuses; the flag is restored on leaving the block, before
            // the second attempt begins.
            const QScopedValueRollback<bool> repairing(m_repairing, true);
            m_repair(m_openingPath);
        }
        beginBuild(Step::secondFixed);
        return;
    }
    case Step::secondFixed:
        beginBuild(Step::secondTolerant);
        return;
    case Step::secondTolerant:
        freeGraph(m_building);
        MessageBox::error(m_owner, texts::loadFailed().arg(shownText(result.text)));
        return;
    }
}

void PreviewPlayer::play()
{
    std::unique_ptr<AudioGraph> graph = std::move(m_building);
    // The volume is asked for now, since setVolume() reaches only m_graph and a change made during
    // the build would otherwise be lost.
    graph->setVolume(m_volume ? m_volume() : kFullVolume);
    m_previewPath = m_openingPath;
    const AudioResult result = graph->run();
    if (!result.ok()) {
        freeGraph(graph);
        MessageBox::error(m_owner, texts::playFailed().arg(shownText(result.text)));
        return;
    }

    const int lengthMs = graph->lengthMs();
    m_graph = std::move(graph);
    setStatusText(QStringLiteral("(0%)-(00:00:00/%1)\r\n%2").arg(duration(lengthMs), m_previewPath));
    m_timer.start();
    emit openChanged(true);
}

void PreviewPlayer::close()
{
    m_timer.stop();
    m_graphId = 0;
    freeGraph(m_building);
    freeGraph(m_graph);
    setStatusText(QString());
    emit openChanged(false);
}

void PreviewPlayer::forward()
{
    if (!m_graph)
        return;
    const std::int64_t length = m_graph->lengthMs();
    // A 200000 ms file moves by 10000, so from 195000 the target 205000 is cut to 200000. 64 bits
    // keep the sum from overflowing.
    std::int64_t target = std::int64_t(m_graph->positionMs()) + length / 20;
    if (target > length)
        target = length;
    m_graph->seekMs(int(target));
    writeStatus();
}

void PreviewPlayer::rewind()
{
    if (!m_graph)
        return;
    const std::int64_t length = m_graph->lengthMs();
    // From 4000 ms in a 200000 ms file this gives -6000, which becomes 0.
    std::int64_t target = std::int64_t(m_graph->positionMs()) - length / 20;
    if (target < 0)
        target = 0;
    m_graph->seekMs(int(target));
    writeStatus();
}

void PreviewPlayer::onTimer()
{
    if (!m_graph)
        return;
    // The text is written first because close() empties m_graph, which writeStatus() uses
    // unchecked.
    writeStatus();
    // The preview plays a file once and closes itself at its end.
    if (m_graph->isFinished())
        close();
}

void PreviewPlayer::onGraphReport(GraphId graph, const AudioResult& result)
{
    if (graph != m_graphId || graph == 0)
        return; // a graph closed or replaced since
    if (m_building) {
        if (result.ok())
            play();
        else
            onBuildFailed(result);
        return;
    }
    if (!m_graph || result.ok())
        return;
    close();
    MessageBox::error(m_owner, texts::playError().arg(shownText(result.text)));
}

void PreviewPlayer::setVolume(int volume)
{
    if (m_graph)
        m_graph->setVolume(volume);
}

void PreviewPlayer::setStatusText(const QString& text)
{
    // Ticks can give the same text again; listeners hear only of a change.
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged(m_statusText);
}

void PreviewPlayer::writeStatus()
{
    setStatusText(previewStatusText(m_graph->positionMs(), m_graph->lengthMs(), m_previewPath));
}

void PreviewPlayer::freeGraph(std::unique_ptr<AudioGraph>& graph)
{
    if (!graph)
        return;
    // The caller's pointer is null before stop() and teardown() run, so code reached from them
    // finds no graph; the graph is destroyed on return.
    std::unique_ptr<AudioGraph> doomed = std::move(graph);
    doomed->stop();
    doomed->teardown();
}

} // namespace sonavell
