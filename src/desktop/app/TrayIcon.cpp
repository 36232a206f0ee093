#include "app/TrayIcon.h"

#include "system/FilePages.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <string_view>

namespace sonavell {
namespace {

std::optional<bool>& availableOverride()
{
    static std::optional<bool> value;
    return value;
}

constexpr int kMaxToolTipUnits = 63;

// Long enough for the hidden window's last events; the tray icon's own drawing is done by then.
int& releaseDelayMs()
{
    static int value = 10'000;
    return value;
}

// The files that only the window's drawing reads: Qt's widget, painting and X11 code, the text
// shaper, the rasteriser and the fonts. Qt Core, the C libraries and GStreamer stay: the player
// runs on them while the window is hidden.
constexpr std::array<std::string_view, 8> kWindowFiles {
    "libQt6Widgets.so", "libQt6Gui.so", "libQt6XcbQpa.so", "libharfbuzz.so", "libfreetype.so",
    ".ttf", ".ttc", ".otf"};

} // namespace

TrayIcon::TrayIcon(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_releaseTimer.setSingleShot(true);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
        if (m_icon && !m_window->isVisible())
            m_lastRelease = releaseFilePages(kWindowFiles);
    });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setAvailableForTests(std::optional<bool> available)
{
    availableOverride() = available;
}

void TrayIcon::setReleaseDelayForTests(int ms)
{
    releaseDelayMs() = ms;
}

void TrayIcon::releaseWindowPagesSoon()
{
    if (m_icon)
        m_releaseTimer.start(releaseDelayMs());
}

bool TrayIcon::isAvailable()
{
    if (availableOverride())
        return *availableOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayIcon::toolTip() const
{
    return m_icon ? m_icon->toolTip() : QString();
}

bool TrayIcon::showMessage(const QString& title, const QString& text)
{
    if (!m_icon || !m_icon->supportsMessages())
        return false;
    m_icon->showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

void TrayIcon::hideToTray()
{
    if (!m_window->isVisible() || m_icon)
        return;
    // Only when the icon can be added is the window hidden; else it could not be got back.
    if (!isAvailable()) {
        m_window->showMinimized();
        return;
    }
    m_icon = new QSystemTrayIcon(m_window->windowIcon(), this);
    m_icon->setObjectName(QStringLiteral("trayIcon"));
    m_icon->setToolTip(m_window->windowTitle().left(kMaxToolTipUnits));
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    m_icon->show();
    m_window->hide();
    releaseWindowPagesSoon();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger || m_window->isVisible())
        return;
    if (m_icon) {
        m_icon->hide();
        m_icon->deleteLater();
        m_icon = nullptr;
    }
    m_releaseTimer.stop();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace sonavell
