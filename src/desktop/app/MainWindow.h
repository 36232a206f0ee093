#pragma once
// The program's one window: its menu, and seven fixed panes (the side panel on the right,
// on the left the plan area, the now-playing pane and the log pane, each under its title
// strip). The window routes menu commands, dropped files, the tray and the exit question to
// the parts that handle them; it holds no logic of its own.

#include "app/PaneLayout.h"
#include "plans/PlanKind.h"
#include "system/Settings.h"

#include <QMainWindow>
#include <QStringList>

#include <optional>

class QAction;

namespace sonavell {

class AppContext;
class BellWatch;
class EmergencyButton;
class HelpWindow;
class LogPane;
struct Notice;
class NowPlayingPane;
class SidePanel;
class TabPane;
class TitleStrip;
class TrayIcon;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // What the items of the menu do; several items may share one.
    enum class Command { autostart, backup, faq, toTray, exit, homePage, blog, about, newBrand, runSheet, help };
    Q_ENUM(Command)

    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 505;
    // A default size that shows every column of the plan lists (216 + 1,195 pixels and the
    // lists' frames) and five rows in each lower pane, where the screen is that large.
    static constexpr QSize kRoomyDefaultSize {1440, 720};
    // The height a window manager's title bar may take above the window.
    static constexpr int kTitleBarAllowance = 40;
    // The size of a new window on a screen with `available` room: the desktop's usual three
    // quarters, made roomy where the screen allows, and with its title bar on the screen.
    static QSize defaultSize(QSize available);
    // Takes the default size for `available` room and fits the lists' columns into it.
    void applyDefaultSize(QSize available);

    explicit MainWindow(AppContext& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    SidePanel* sidePanel() const { return m_sidePanel; }
    TabPane* tabPane() const { return m_tabPane; }
    NowPlayingPane* nowPlayingPane() const { return m_nowPlaying; }
    LogPane* logPane() const { return m_logPane; }
    TitleStrip* planTitleStrip() const { return m_planTitle; }
    TitleStrip* playingTitleStrip() const { return m_playingTitle; }
    TitleStrip* logTitleStrip() const { return m_logTitle; }
    // The red button of the emergency broadcast, at the right end of the now-playing strip;
    // it acts on this program's queue until the program hands it the service's.
    EmergencyButton* emergencyButton() const { return m_emergency; }
    TrayIcon* trayIcon() const { return m_tray; }
    // The help window, once F1 or its menu item has opened it.
    HelpWindow* helpWindow() const { return m_help; }
    QWidget* clientArea() const { return centralWidget(); }

    // Runs a menu command as if its item had been chosen.
    void runCommand(Command command);

    // Places the panes for the client area's size.
    void layOutPanes();
    // The notices and the pre-flight answers the run sheet shows; without one it reads the
    // notice log beside the play log.
    void setBellWatch(BellWatch* watch) { m_watch = watch; }
    // A notice of this run: counted in a mark on the log pane's strip.
    void showNotice(const Notice& notice);

    // The first dropped path goes to the side panel.
    void handleDroppedPath(const QString& path);

signals:
    // The user answered Yes to "确定退出吗？".
    void exitConfirmed();
    // A restore from a backup replaced the kind's list.
    void planListRestored(PlanKind kind);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildMenus();
    // The to-tray command is off, with the reason as its tip, while the desktop shows no
    // notification area; asked again whenever the menu opens, as a tray may come and go.
    void showTrayCommandState();
    QAction* addCommand(QMenu* menu, const QString& text, Command command);
    // The web page a menu command opens, if it opens one.
    static std::optional<WebPage> webPageOf(Command command);
    void confirmExit();
    void showHelp();
    void orderTabStops();

    AppContext& m_app;
    SidePanel* m_sidePanel = nullptr;
    TitleStrip* m_planTitle = nullptr;
    TitleStrip* m_playingTitle = nullptr;
    TitleStrip* m_logTitle = nullptr;
    EmergencyButton* m_emergency = nullptr;
    NowPlayingPane* m_nowPlaying = nullptr;
    LogPane* m_logPane = nullptr;
    TabPane* m_tabPane = nullptr;
    TrayIcon* m_tray = nullptr;
    QAction* m_toTrayCommand = nullptr;
    HelpWindow* m_help = nullptr;
    BellWatch* m_watch = nullptr;
    // Once the window manager has framed the new window, the frame is kept on the screen.
    bool m_framePlaced = false;
    int m_noticeCount = 0;
    QStringList m_latestNotices;
};

} // namespace sonavell
