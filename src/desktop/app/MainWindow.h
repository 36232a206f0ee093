#pragma once
// The program's one window: its menu, and seven fixed panes (the side panel on the right,
// on the left the plan area, the now-playing pane and the log pane, each under its title
// strip). The window routes menu commands, dropped files, the tray and the exit question to
// the parts that handle them; it holds no logic of its own.

#include "app/PaneLayout.h"
#include "system/Settings.h"

#include <QList>
#include <QMainWindow>
#include <QMap>

#include <optional>

class QAction;

namespace sonavell {

class AppContext;
class LogPane;
class NowPlayingPane;
class SidePanel;
class TabPane;
class TitleStrip;
class TrayIcon;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // Menu commands.
    enum Command {
        CmdAbout = 104,
        CmdExit = 105,
        CmdHomePage = 32777,
        CmdFaq = 32779,
        CmdToTray = 32790,
        CmdAutostart = 32794,
        CmdBackup = 32795,
        CmdBlog = 32811,
        CmdNewBrand = 32812,
    };

    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 505;

    explicit MainWindow(AppContext& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    SidePanel* sidePanel() const { return m_sidePanel; }
    TabPane* tabPane() const { return m_tabPane; }
    NowPlayingPane* nowPlayingPane() const { return m_nowPlaying; }
    LogPane* logPane() const { return m_logPane; }
    TitleStrip* planTitleStrip() const { return m_planTitle; }
    TitleStrip* playingTitleStrip() const { return m_playingTitle; }
    TitleStrip* logTitleStrip() const { return m_logTitle; }
    TrayIcon* trayIcon() const { return m_tray; }
    QWidget* clientArea() const { return centralWidget(); }

    // Runs a menu command as if its item had been chosen; unknown commands do nothing.
    void runCommand(int command);

    // Places the panes for the client area's size.
    void layOutPanes();
    // The first dropped path goes to the side panel.
    void handleDroppedPath(const QString& path);

signals:
    // The user answered Yes to "确定退出吗？".
    void exitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& text, int command);
    // The web page a menu command opens, if it opens one.
    static std::optional<WebPage> webPageOf(int command);
    void confirmExit();

    AppContext& m_app;
    SidePanel* m_sidePanel = nullptr;
    TitleStrip* m_planTitle = nullptr;
    TitleStrip* m_playingTitle = nullptr;
    TitleStrip* m_logTitle = nullptr;
    NowPlayingPane* m_nowPlaying = nullptr;
    LogPane* m_logPane = nullptr;
    TabPane* m_tabPane = nullptr;
    TrayIcon* m_tray = nullptr;
};

} // namespace sonavell
