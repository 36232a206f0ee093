#pragma once
// The panel along the right edge of the main window: volume and mute, the MP3 preview
// player, the music links and the tools box. Files dropped on the main window arrive here.

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class SidePanel;
}

namespace sonavell {

class AppContext;
class PreviewPlayer;

class SidePanel : public QWidget {
    Q_OBJECT
public:
    SidePanel(AppContext& app, QWidget* parent = nullptr);
    ~SidePanel() override;

    static constexpr int kWidth = 216;

    // The first dropped path: an ".mp3" file (any case) is previewed, anything else plays
    // the alert sound.
    void handleDroppedPath(const QString& path);
    // Closes the preview if one is open (before exit).
    void closePreview();

    PreviewPlayer& previewPlayer() { return *m_player; }
    // Shows the preview player's status: its progress line, then the file's path.
    void showStatusText(const QString& text);

    // A volume moved with the trackbar is saved when the thumb is released, or this long after
    // the last step of the keyboard or the wheel, so that a sweep writes options.ini once.
    static constexpr int kVolumeSaveDelayMs = 400;
    // Saves a volume change that is still waiting (before exit; also done when the panel or
    // the application goes).
    void savePendingVolume();

    // The short alert for a dropped file that cannot be used. It must not block: it is
    // expected to play on a thread of its own. Nothing plays until the main window sets it.
    void setAlertSound(std::function<void()> alert) { m_alertSound = std::move(alert); }

protected:
    // Pressing the panel's free area drags the main window, as its caption would.
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onVolumeMoved(int position);
    void onMuteClicked(bool checked);
    void saveOptions();
    void moveMainWindow();
    void setPreviewOpen(bool open);

    AppContext& m_app;
    std::unique_ptr<Ui::SidePanel> m_ui;
    std::unique_ptr<PreviewPlayer> m_player;
    std::function<void()> m_alertSound;
    QTimer m_volumeSave;
    bool m_volumePending = false; // moved, not yet saved
};

} // namespace sonavell
