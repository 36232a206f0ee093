/*
 * Swaps the main window for a notification area icon and back. The icon object exists only while
 * the window is hidden this way, so the m_icon pointer doubles as the state that isShown,
 * showMessage and toolTip go by. hideToTray creates it and onActivated removes it.
 */
#include "app/TrayIcon.h"

#include <QWidget>

namespace sonavell {
namespace {

std::optional<bool>& availableOverride()
{
    static std::optional<bool> value;
    return value;
}

constexpr int kMaxToolTipUnits = 63;

} // namespace

TrayIcon::TrayIcon(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setAvailableForTests(std::optional<bool> available)
{
    availableOverride() = available;
}

bool TrayIcon::isAvailable()
{
    // Tests whether an override is set, not what it says: a stored false is an answer too and
    // keeps the desktop from being asked.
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
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger || m_window->isVisible())
        return;
    if (m_icon) {
        m_icon->hide();
        // Deleted later because this slot runs inside the icon's own activated signal; the pointer
        // is cleared at once, so the next hideToTray makes a new icon.
        m_icon->deleteLater();
        m_icon = nullptr;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace sonavell
