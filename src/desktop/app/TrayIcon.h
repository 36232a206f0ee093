#pragma once
// Hiding the main window in the notification area, and bringing it back with a left click
// on the icon. Without a notification area the window is minimised instead. A window hidden in
// the tray gives back the pages of the files only its drawing reads (see system/FilePages.h),
// once it has been left alone for a while.

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "system/FilePages.h"

#include <optional>

class QWidget;

namespace sonavell {

class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QWidget* window);
    ~TrayIcon() override;

    // The to-tray command: adds the icon and hides the window; nothing while the window is hidden
    // already. Without a notification area the window is minimised instead, where the taskbar
    // gives it back.
    void hideToTray();
    // What a click on the icon does: a left click brings back a hidden window and removes
    // the icon; everything else is ignored.
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    bool isShown() const { return m_icon != nullptr; }
    // A balloon from the icon; false when the icon is not in the notification area.
    bool showMessage(const QString& title, const QString& text);
    QString toolTip() const;

    // While the window is hidden in the tray: gives back the window's file pages after a while,
    // unless it is shown before. Hiding calls it; so does the end of playback the hidden window
    // showed, whose rows and log lines brought some of those pages back.
    void releaseWindowPagesSoon();
    bool isReleasePending() const { return m_releaseTimer.isActive(); }
    ReleasedFilePages lastRelease() const { return m_lastRelease; }

    // Test hooks: pretend that a notification area exists (or not), empty asks the desktop; the
    // wait before the window's pages are given back.
    static void setAvailableForTests(std::optional<bool> available);
    static void setReleaseDelayForTests(int ms);
    static bool isAvailable();

private:
    QWidget* m_window;
    QSystemTrayIcon* m_icon = nullptr;
    QTimer m_releaseTimer;
    ReleasedFilePages m_lastRelease;
};

} // namespace sonavell
