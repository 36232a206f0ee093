#pragma once
// The panel along the right edge of the main window: volume and mute, the MP3 preview
// player, the music links and the tools box. Files dropped on the main window arrive here.

#include <QWidget>

namespace sonavell {

class AppContext;

class SidePanel : public QWidget {
    Q_OBJECT
public:
    SidePanel(AppContext& app, QWidget* parent = nullptr);
    ~SidePanel() override;

    // The first dropped path: an ".mp3" file (any case) is previewed, anything else plays
    // the alert sound.
    void handleDroppedPath(const QString& path);
    // Closes the preview if one is open (before exit).
    void closePreview();

private:
    AppContext& m_app;
};

} // namespace sonavell
