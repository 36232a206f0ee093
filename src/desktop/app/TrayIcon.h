#pragma once
// Hiding the main window in the notification area, and bringing it back with a left click
// on the icon. Without a notification area the window is minimised instead.

#include <QObject>
#include <QSystemTrayIcon>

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

    // Test hook: pretend that a notification area exists (or not), empty asks the desktop.
    static void setAvailableForTests(std::optional<bool> available);
    static bool isAvailable();

private:
    QWidget* m_window;
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace sonavell
