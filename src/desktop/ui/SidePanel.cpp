#include "ui/SidePanel.h"

#include "ui/CoreTexts.h"
#include "context/AppContext.h"
#include "editing/PlanInput.h"
#include "system/Settings.h"
#include "ui/MessageBox.h"
#include "ui/PreviewPlayer.h"
#include "options/VolumeMapping.h"
#include "ui/WebPageLink.h"
#include "ui_SidePanel.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWindow>

// The panel's picture lives in a resource file of the user-interface library, which the
// linker keeps only when something refers to it.
static void initSidePanelResources()
{
    Q_INIT_RESOURCE(side);
}

namespace sonavell {

SidePanel::SidePanel(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_ui(std::make_unique<Ui::SidePanel>())
{
    initSidePanelResources();
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("sidePanel"));
    setAcceptDrops(true);

    m_player = std::make_unique<PreviewPlayer>(m_app.audio, [this] { return m_app.options.playbackVolume(); },
                                               this);
    connect(m_player.get(), &PreviewPlayer::statusTextChanged, this, &SidePanel::showStatusText);
    connect(m_player.get(), &PreviewPlayer::openChanged, this, &SidePanel::setPreviewOpen);

    m_ui->volumeSlider->setRange(kVolumeTrackbarMin, kVolumeTrackbarMax);
    m_ui->volumeSlider->setValue(trackbarPositionFromVolume(m_app.options.volume));
    m_ui->muteCheck->setChecked(m_app.options.mute != 0);
    connect(m_ui->volumeSlider, &QSlider::valueChanged, this, &SidePanel::onVolumeMoved);
    connect(m_ui->volumeSlider, &QSlider::sliderReleased, this, &SidePanel::savePendingVolume);
    m_volumeSave.setSingleShot(true);
    m_volumeSave.setInterval(kVolumeSaveDelayMs);
    connect(&m_volumeSave, &QTimer::timeout, this, [this] {
        // A thumb still held saves at its release.
        if (!m_ui->volumeSlider->isSliderDown())
            savePendingVolume();
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SidePanel::savePendingVolume);
    connect(m_ui->muteCheck, &QCheckBox::clicked, this, &SidePanel::onMuteClicked);

    connect(m_ui->openButton, &QPushButton::clicked, this, [this] { m_player->open(); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { m_player->close(); });
    connect(m_ui->forwardButton, &QPushButton::clicked, this, [this] { m_player->forward(); });
    connect(m_ui->rewindButton, &QPushButton::clicked, this, [this] { m_player->rewind(); });

    connect(m_ui->builtInMusicButton, &QPushButton::clicked, this,
            [] { openLocalPath(settings::dataFolder() / "music"); });
    connect(m_ui->moreMusicButton, &QPushButton::clicked, this, [] { openWebPage(WebPage::music); });
    connect(m_ui->moreToolsButton, &QPushButton::clicked, this, [] { openWebPage(WebPage::tools); });
    // Narrow margins, so that the longest progress line, "(100%)-(00:03:00/00:03:00)", fits on
    // one line of the panel instead of breaking at its dash.
    m_ui->previewStatus->document()->setDocumentMargin(2);
    showWebPageState(m_ui->moreMusicButton, WebPage::music);
    showWebPageState(m_ui->moreToolsButton, WebPage::tools);
    // The picture stays as it is (greyed it would only look broken); its tooltip says why a
    // click opens nothing.
    m_ui->picture->setToolTip(webPageUnavailableReason(WebPage::picture));
    m_ui->picture->installEventFilter(this);
    // The boxes and texts are part of the free area: a press on them drags the window too.
    for (QWidget* child : findChildren<QWidget*>()) {
        if ((qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)) && child != m_ui->picture)
            child->installEventFilter(this);
    }
}

SidePanel::~SidePanel()
{
    // No message box while the window goes down; a failure here is as silent as a crash.
    if (m_volumePending)
        m_app.options.save();
}

void SidePanel::savePendingVolume()
{
    if (!m_volumePending)
        return;
    m_volumeSave.stop();
    m_volumePending = false;
    saveOptions();
}

void SidePanel::handleDroppedPath(const QString& path)
{
    if (hasMp3Extension(path.toStdU16String()))
        m_player->open(path);
    else if (m_alertSound)
        m_alertSound();
}

void SidePanel::closePreview()
{
    if (m_player->isOpen())
        m_player->close();
}

void SidePanel::onVolumeMoved(int position)
{
    m_app.options.volume = volumeFromTrackbarPosition(position);
    // While muted the new volume is only remembered; clearing mute applies it.
    if (m_app.options.mute == 0) {
        m_player->setVolume(m_app.options.volume);
        m_app.playQueue.applyVolume(m_app.options.volume);
    }
    // Every step of a drag or a key would cost a write with two syncs.
    m_volumePending = true;
    m_volumeSave.start();
}

void SidePanel::onMuteClicked(bool checked)
{
    m_app.options.mute = checked ? 1 : 0;
    const int volume = m_app.options.playbackVolume();
    m_player->setVolume(volume);
    m_app.playQueue.applyVolume(volume);
    // The save holds the volume too, so a waiting volume change is saved with it.
    m_volumeSave.stop();
    m_volumePending = false;
    saveOptions();
}

void SidePanel::saveOptions()
{
    const std::u16string message = m_app.options.save();
    if (!message.empty())
        MessageBox::error(this, shownText(message));
}

void SidePanel::setPreviewOpen(bool open)
{
    m_ui->openButton->setEnabled(true);
    m_ui->closeButton->setEnabled(open);
    m_ui->forwardButton->setEnabled(open);
    m_ui->rewindButton->setEnabled(open);
}

void SidePanel::showStatusText(const QString& text)
{
    // The text keeps its CR LF line ends; the edit shows one line break for each.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui->previewStatus->setPlainText(shown);

}

void SidePanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        moveMainWindow();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SidePanel::moveMainWindow()
{
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
}

void SidePanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SidePanel::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    // Only the first dropped file counts.
    handleDroppedPath(urls.constFirst().toLocalFile());
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_ui->picture && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        moveMainWindow();
        return true;
    }
    if (watched == m_ui->picture) {
        if (event->type() == QEvent::MouseButtonPress)
            return true; // a click on the picture opens its page; it does not drag the window
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_ui->picture->rect().contains(mouse->position().toPoint()))
                openWebPage(WebPage::picture);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace sonavell
