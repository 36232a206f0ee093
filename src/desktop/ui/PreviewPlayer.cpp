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
    std::filesystem::permissions(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
}

} // namespace

QString previewStatusText(int positionMs, int lengthMs, const QString& path)
{
    const int percent = lengthMs > 0 ? int(std::trunc(double(positionMs) / double(lengthMs) * 100.0)) : 0;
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
    freeGraph(m_graph);
}

bool PreviewPlayer::open(const QString& givenPath)
{
    // The repair dialog runs an event loop; a file dropped meanwhile must not start a
    // second open inside this one.
    if (m_opening)
        return false;
    const QScopedValueRollback<bool> opening(m_opening, true);

    close();

    QString path = givenPath;
    if (path.isEmpty()) {
        path = FileDialog::getOpenMp3File(m_owner);
        if (path.isEmpty())
            return false;
    }

    makeWritable(path);
    makeWritable(path + QStringLiteral(".bak"));

    if (!m_factory.findDefaultAudioRenderer()) {
        MessageBox::error(m_owner, shownText(audioErrorText(AudioError::noAudioHardware)));
        return false;
    }

    AudioResult result;
    std::unique_ptr<AudioGraph> graph = buildGraph(path, result);
    if (!graph) {
        // Whether the repair helped is judged by the second build alone; there is no third.
        // A FIFO or a device is never handed to the tool, which would wait on it for ever.
        const QFileInfo info(path);
        if (m_repair && (!info.exists() || info.isFile() || info.isDir()))
            m_repair(path);
        graph = buildGraph(path, result);
        if (!graph) {
            MessageBox::error(m_owner, texts::loadFailed().arg(shownText(result.text)));
            return false;
        }
    }

    graph->setVolume(m_volume ? m_volume() : kFullVolume);
    m_previewPath = path;
    result = graph->run();
    if (!result.ok()) {
        freeGraph(graph);
        MessageBox::error(m_owner, texts::playFailed().arg(shownText(result.text)));
        return false;
    }

    const int lengthMs = graph->lengthMs();
    m_graph = std::move(graph);
    setStatusText(QStringLiteral("(0%)-(00:00:00/%1)\r\n%2").arg(duration(lengthMs), m_previewPath));
    m_timer.start();
    emit openChanged(true);
    return true;
}

void PreviewPlayer::close()
{
    m_timer.stop();
    freeGraph(m_graph);
    setStatusText(QString());
    emit openChanged(false);
}

void PreviewPlayer::forward()
{
    if (!m_graph)
        return;
    const std::int64_t length = m_graph->lengthMs();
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
    writeStatus();
    // The preview plays a file once and closes itself at its end.
    if (m_graph->isFinished())
        close();
}

void PreviewPlayer::onGraphNotify(int message, std::uint64_t instance)
{
    if (message != WM_PREVIEWGRAPHNOTIFY || instance != 0 || !m_graph)
        return;
    const AbortEvent event = m_graph->takeAbortEvent();
    if (!event.found)
        return;
    close();
    MessageBox::error(m_owner, texts::playError().arg(shownText(event.error.text)));
}

void PreviewPlayer::setVolume(int volume)
{
    if (m_graph)
        m_graph->setVolume(volume);
}

void PreviewPlayer::setStatusText(const QString& text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged(m_statusText);
}

void PreviewPlayer::writeStatus()
{
    setStatusText(previewStatusText(m_graph->positionMs(), m_graph->lengthMs(), m_previewPath));
}

std::unique_ptr<AudioGraph> PreviewPlayer::buildGraph(const QString& path, AudioResult& result)
{
    std::unique_ptr<AudioGraph> graph = m_factory.createGraph();
    if (!graph) {
        result = audioFailure(AudioError::notFound);
        return nullptr;
    }
    result = graph->buildEither(path.toStdU16String(), this, WM_PREVIEWGRAPHNOTIFY, 0);
    if (!result.ok())
        return nullptr; // a failed build holds nothing
    return graph;
}

void PreviewPlayer::freeGraph(std::unique_ptr<AudioGraph>& graph)
{
    if (!graph)
        return;
    std::unique_ptr<AudioGraph> doomed = std::move(graph);
    doomed->stop();
    doomed->teardown();
}

} // namespace sonavell
