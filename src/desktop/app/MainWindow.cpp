/*
 * Builds the main window and passes what happens in it to the parts that act on it. Menu items,
 * the mark on the log strip and the close button go through runCommand(), while a dropped file
 * goes to the side panel. The constructor makes the client area first, then the panes in stacking
 * order, and only then sets sizes and tab stops, which need the pane pointers. Later resizes of
 * the client area place the panes again through layOutPanes(). Exit is only announced, by
 * exitConfirmed(), and whoever listens has to end the program.
 */
#include "app/MainWindow.h"

#include "ui/Texts.h"
#include "calendar/Calendar.h"
#include "context/AppContext.h"
#include "system/Settings.h"
#include "app/EmergencyButton.h"
#include "app/TabPane.h"
#include "app/TitleStrip.h"
#include "app/TrayIcon.h"
#include "ui/Alert.h"
#include "ui/CoreTexts.h"
#include "ui/DesktopLinks.h"
#include "ui/HelpWindow.h"
#include "ui/InfoDialogs.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "ui/PlanListPage.h"
#include "ui/RunSheetDialog.h"
#include "ui/SidePanel.h"
#include "ui/WebPageLink.h"
#include "system/BellWatch.h"
#include "playback/EmergencyBroadcast.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QMimeData>
#include <QMoveEvent>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace sonavell {
namespace {

// The client area: it paints nothing itself (the panes cover it) and lays the panes out
// whenever its size changes.
class ClientArea final : public QWidget {
public:
    explicit ClientArea(MainWindow* window) : QWidget(window), m_window(window)
    {
        setObjectName(QStringLiteral("clientArea"));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // layOutPanes() uses the pane pointers unchecked, so the window must have made its panes
        // before a resize event arrives here.
        m_window->layOutPanes();
    }

private:
    MainWindow* m_window;
};

// The longest path a dropped file may have.
constexpr int kMaxDroppedPathUnits = 259;

} // namespace

MainWindow::MainWindow(AppContext& app, QWidget* parent)
    : QMainWindow(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(texts::appTitle());
    setAcceptDrops(true);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    auto* client = new ClientArea(this);
    setCentralWidget(client);
    buildMenus();

    // In the order the panes stack, so that each is drawn over the one before.
    m_sidePanel = new SidePanel(app, client);
    m_sidePanel->setAlertSound([] { playAlertSound(); });
    m_planTitle = new TitleStrip(texts::planTitle(), texts::planTitleHint(), 290, client);
    m_planTitle->setObjectName(QStringLiteral("planTitleStrip"));
    m_playingTitle = new TitleStrip(texts::playingTitle(), texts::playingTitleHint(), 290, client);
    m_playingTitle->setObjectName(QStringLiteral("playingTitleStrip"));
    m_logTitle = new TitleStrip(texts::logTitle(), texts::logTitleHint(), 310, client);
    m_logTitle->setObjectName(QStringLiteral("logTitleStrip"));
    m_nowPlaying = new NowPlayingPane(app.playQueue, client);
    m_logPane = new LogPane(app.playLog.logFile(), client);
    m_tabPane = new TabPane(app, client);

    connect(m_logTitle, &TitleStrip::markActivated, this, [this] { runCommand(Command::runSheet); });

    m_emergency = new EmergencyButton(client);
    m_emergency->setHandlers({
        [this](const QString& content) {
            return QString::fromStdU16String(
                startEmergencyBroadcast(m_app.playQueue, m_app.audio, content.toStdU16String(), texts::t(u"窗口").toStdU16String()));
        },
        [this] { return m_app.playQueue.endEmergency(texts::t(u"窗口").toStdU16String()); },
        [this] { return m_app.playQueue.emergencyOn(); },
    });
    connect(m_emergency, &EmergencyButton::stateChanged, this, [this](bool on, const QString& content) {
        m_playingTitle->setMark(on ? texts::emergencyOnMark() : QString(), on ? content : QString());
        // The title bar and the task bar say it too, where the strip is too narrow for the mark.
        QString title = windowTitle().remove(QStringLiteral(" — ") + texts::emergencyOnMark());
        // The mark was cut from the old title first, so it never appears twice, and switching off
        // leaves the plain title.
        setWindowTitle(on ? title + QStringLiteral(" — ") + texts::emergencyOnMark() : title);
    });

    m_tray = new TrayIcon(this);
    if (const QScreen* shownOn = screen())
        applyDefaultSize(shownOn->availableGeometry().size());
    // Still needed where no screen was found, since applyDefaultSize() has then not placed the
    // panes.
    layOutPanes();
    orderTabStops();
}

void MainWindow::orderTabStops()
{
    // Tab goes as a reader reads the window: the plans, then what plays, the log, and the
    // side panel on the right; the panes were made in the order they stack instead.
    QList<QWidget*> stops;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at
    // `pane`, and widgets outside the pane are passed over. Only those that Tab may reach are
    // taken, in the order the pane already gave them.
    auto take = [&stops](QWidget* pane) {
        for (QWidget* widget = pane->nextInFocusChain(); widget != pane; widget = widget->nextInFocusChain()) {
            if (pane->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && !stops.contains(widget))
                stops.append(widget);
        }
    };
    take(m_tabPane);
    stops.append(m_nowPlaying->list());
    stops.append(m_logPane->list());
    take(m_sidePanel);
    // The rest of the window's chain follows them, so that the last of the side panel leads
    // round to the plans again.
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
        if (!stops.contains(widget))
            stops.append(widget);
    }
    // Links the pairs from front to back: for A, B, C first A to B, then B to C. setTabOrder()
    // moves its second widget behind the first, so another order would pull apart links already
    // made.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

MainWindow::~MainWindow() = default;

QSize MainWindow::defaultSize(QSize available)
{
    // The window manager puts its title bar above the window's own size.
    const QSize room(available.width(), available.height() - kTitleBarAllowance);
    // On a 1920 x 1080 screen three quarters are 1440 x 810, which is kept. On 1366 x 768 the
    // roomy size raises them to 1440 x 720, and the room of 1366 x 728 cuts that to 1366 x 720.
    // The minimum is applied last, so it wins even on a screen too small for it.
    return (available * 3 / 4).expandedTo(kRoomyDefaultSize).boundedTo(room).expandedTo(
        QSize(kMinimumWidth, kMinimumHeight));
}

void MainWindow::applyDefaultSize(QSize available)
{
    resize(defaultSize(available));
    // Read after resize(), so that it is the width really taken. The rest is the left column: 1440
    // - 216 = 1224 pixels.
    const int leftWidth = width() - kSidePanelWidth;
    m_tabPane->fitColumnsTo(leftWidth);
    m_nowPlaying->fitColumnsTo(leftWidth);
    layOutPanes();
}

QAction* MainWindow::addCommand(QMenu* menu, const QString& text, Command command)
{
    QAction* action = menu->addAction(text);
    action->setData(QVariant::fromValue(command));
    // The name comes from the enumerator, so Command::exit gives "exitCommand", and renaming an
    // enumerator renames its action. Items that share a command share the name too: several are
    // called "faqCommand".
    action->setObjectName(QLatin1String(QMetaEnum::fromType<Command>().valueToKey(int(command))) + QStringLiteral("Command"));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    if (const std::optional<WebPage> page = webPageOf(command)) {
        showWebPageState(action, *page);
        // QMenu shows no tool tips of its actions unless told to.
        menu->setToolTipsVisible(true);
    }
    return action;
}

std::optional<WebPage> MainWindow::webPageOf(Command command)
{
    // Has to agree with runCommand(), which opens the page itself: a new command for a web page
    // needs a case in both.
    switch (command) {
    case Command::faq: return WebPage::faq;
    case Command::homePage: return WebPage::home;
    case Command::blog: return WebPage::blog;
    case Command::newBrand: return WebPage::brand;
    default: return std::nullopt;
    }
}

void MainWindow::buildMenus()
{
    QMenu* operations = menuBar()->addMenu(texts::menuOperations());
    operations->setObjectName(QStringLiteral("operationsMenu"));
    addCommand(operations, texts::menuAutostart(), Command::autostart);
    operations->addSeparator();
    addCommand(operations, texts::menuBackup(), Command::backup);
    addCommand(operations, texts::menuRunSheet(), Command::runSheet);
    operations->addSeparator();
    addCommand(operations, texts::menuPreventSleep(), Command::faq);
    addCommand(operations, texts::menuTimedPower(), Command::faq);
    operations->addSeparator();
    m_toTrayCommand = addCommand(operations, texts::menuToTray(), Command::toTray);
    operations->setToolTipsVisible(true);
    connect(operations, &QMenu::aboutToShow, this, &MainWindow::showTrayCommandState);
    // Called once here as well, so that the command is right before the menu is first opened. It
    // needs m_toTrayCommand, set just above.
    showTrayCommandState();
    operations->addSeparator();
    QAction* exit = addCommand(operations, texts::menuExit(), Command::exit);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Lets the shortcut work while another window of the program is active, such as the help
    // window.
    exit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* help = menuBar()->addMenu(texts::menuHelp());
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* contents = addCommand(help, texts::menuHelpContents(), Command::help);
    contents->setShortcut(QKeySequence::HelpContents);
    contents->setShortcutContext(Qt::ApplicationShortcut);
    help->addSeparator();
    QMenu* faq = help->addMenu(texts::menuFaq());
    faq->setObjectName(QStringLiteral("faqMenu"));
    addCommand(faq, texts::menuTimedPower(), Command::faq);
    addCommand(faq, texts::menuPreventSleep(), Command::faq);
    addCommand(faq, texts::menuMorningNews(), Command::faq);
    addCommand(faq, texts::menuMultiSelect(), Command::faq);
    addCommand(faq, texts::menuMore(), Command::faq);
    help->addSeparator();
    // The address is added to the item's text only where one is set.
    const QString home = QString::fromStdString(settings::webPageUrl(WebPage::home));
    addCommand(help, home.isEmpty() ? texts::menuHomePage() : texts::menuHomePageAt().arg(texts::menuHomePage(), home),
               Command::homePage);
    addCommand(help, texts::menuBlog(), Command::blog);
    help->addSeparator();
    addCommand(help, texts::menuAbout(), Command::about);
    help->addSeparator();
    addCommand(help, texts::menuNewBrand(), Command::newBrand);
}

void MainWindow::showTrayCommandState()
{
    const bool available = TrayIcon::isAvailable();
    m_toTrayCommand->setEnabled(available);
    // An empty tip gives the command's own text back.
    const QString reason = available ? QString() : texts::trayUnavailable();
    m_toTrayCommand->setToolTip(reason);
    m_toTrayCommand->setStatusTip(reason);
}

void MainWindow::runCommand(Command command)
{
    switch (command) {
    case Command::autostart: runAutostartDialog(this); return;
    case Command::backup:
        runBackupNoteDialog(m_app, this, [this](PlanKind kind) {
            // The page is refilled before the signal goes out, so listeners find the list already
            // showing the restored plans.
            m_tabPane->page(kind)->refillList();
            emit planListRestored(kind);
        });
        return;
    case Command::runSheet:
        // Without a bell watch the pre-flight argument is null.
        runRunSheetDialog(m_app.plans, m_app.clock, m_app.playLog.logFile(),
                          m_watch ? m_watch->notices().logFile() : m_app.playLog.logFile().parent_path() / "noticeLog.txt",
                          m_watch ? &m_watch->preflight() : nullptr, this, &m_app.schoolDays);
        return;
    case Command::faq: openWebAddress(settings::webPageUrl(WebPage::faq)); return;
    case Command::toTray: m_tray->hideToTray(); return;
    case Command::exit: confirmExit(); return;
    case Command::homePage: openWebAddress(settings::webPageUrl(WebPage::home)); return;
    case Command::blog: openWebAddress(settings::webPageUrl(WebPage::blog)); return;
    case Command::about: runAboutDialog(this); return;
    case Command::help: showHelp(); return;
    case Command::newBrand: openWebAddress(settings::webPageUrl(WebPage::brand)); return;
    }
}

void MainWindow::showHelp()
{
    // Made on first use and then kept, with this window as its parent. A later call brings the
    // same help window back to the front.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MainWindow::confirmExit()
{
    if (MessageBox::question(this, texts::confirmExit()))
        emit exitConfirmed();
}

void MainWindow::layOutPanes()
{
    // With a client height of 805 each lower pane grows by (805 - 505) / 3 = 100 pixels: the log
    // pane is 190 high from y = 615, the now-playing pane 182 high from y = 407, and the tab pane
    // keeps 355.
    const PaneRects r = paneRects(centralWidget()->size());
    m_sidePanel->setGeometry(r.sidePanel);
    m_planTitle->setGeometry(r.planTitleStrip);
    m_tabPane->setGeometry(r.tabPane);
    m_playingTitle->setGeometry(r.playingTitleStrip);
    const int buttonWidth = std::max(m_emergency->sizeHint().width(), 96);
    // QRect::right() is the last pixel inside, one less than left plus width. In a strip 1224 wide
    // a button of 96 starts at 1223 - 96 - 2 = 1125 and ends at 1220, leaving three pixels free.
    // It is 22 high in the 26 pixel strip.
    m_emergency->setGeometry(r.playingTitleStrip.right() - buttonWidth - 2, r.playingTitleStrip.top() + 2, buttonWidth,
                             r.playingTitleStrip.height() - 4);
    m_emergency->raise();
    // Keeps the strip's mark clear of the button: a 96 pixel button and its gap take the last 99
    // pixels, and the margin is 102.
    m_playingTitle->setMarkMargin(buttonWidth + 6);
    m_nowPlaying->setGeometry(r.nowPlayingPane);
    m_logTitle->setGeometry(r.logTitleStrip);
    m_logPane->setGeometry(r.logPane);
}

void MainWindow::showNotice(const Notice& notice)
{
    constexpr int kNoticesInToolTip = 5;
    // Counts every notice, while the tip keeps the latest five, oldest first: after seven notices
    // the mark is made with 7 and the tip lists the third to the seventh.
    ++m_noticeCount;
    // The line of noticeLog.txt, in the window's language.
    const std::u16string_view category = noticeCategoryText(notice.category);
    m_latestNotices.append(QString::fromStdU16String(formatTimestamp(notice.time)) + QStringLiteral("   ")
                           + shownNoticeCategory(category) + QStringLiteral("        ")
                           + shownNoticeMessage(category, NoticeLog::messageText(notice)));
    while (m_latestNotices.size() > kNoticesInToolTip)
        m_latestNotices.removeFirst();
    m_logTitle->setMark(texts::noticeMark(m_noticeCount), m_latestNotices.join(QLatin1Char('\n')));
}

void MainWindow::handleDroppedPath(const QString& path)
{
    // An empty path is ignored, and a longer one is cut to its first 259 UTF-16 units.
    if (!path.isEmpty())
        m_sidePanel->handleDroppedPath(path.left(kMaxDroppedPathUnits));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window is the exit command, question included; the window itself is
    // hidden by whoever ends the program.
    event->ignore();
    runCommand(Command::exit);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The frame's size is known only once the window manager has put it round the window,
    // which moves the window: then a frame wider or taller than the screen is made to fit,
    // and the window moved into the screen's free area. Once only, the user's moves stay.
    if (m_framePlaced || !isVisible() || frameGeometry().size() == size())
        return;
    // Set before the resize() and move() below, since moving the window brings this handler round
    // again.
    m_framePlaced = true;
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect room = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    if (room.contains(frame))
        return;
    // What the frame adds around the window. It is taken off the room because resize() sets the
    // size without the frame, while move() places the frame.
    const QSize frameExtra = frame.size() - size();
    resize(size().boundedTo(room.size() - frameExtra).expandedTo(minimumSize()));
    // width() is already the new width here. In a room 1920 wide starting at 0, a frame 1500 wide
    // at x = 600 moves to 1919 + 1 - 1500 = 420. If the minimum size is larger than the room,
    // std::max raises the upper bound to the lower one, as std::clamp requires, and the top left
    // corner stays in view.
    move(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frameExtra.width() - width())),
         std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frameExtra.height() - height())));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only if the enter event was accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    // toLocalFile() is empty for a URL that is not a local file, and handleDroppedPath() then does
    // nothing. Files after the first are left out.
    handleDroppedPath(urls.constFirst().toLocalFile());
}

} // namespace sonavell
