#include "app/MainWindow.h"

#include "ui/Texts.h"
#include "context/AppContext.h"
#include "system/Settings.h"
#include "app/TabPane.h"
#include "app/TitleStrip.h"
#include "app/TrayIcon.h"
#include "gstreamer/AlertSound.h"
#include "ui/DesktopLinks.h"
#include "ui/InfoDialogs.h"
#include "ui/LogPane.h"
#include "ui/MessageBox.h"
#include "ui/NowPlayingPane.h"
#include "ui/SidePanel.h"
#include "ui/WebPageLink.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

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

    m_tray = new TrayIcon(this);
    // The desktop's usual size for a new main window: most of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize((screen->availableGeometry().size() * 3 / 4).expandedTo(minimumSize()));
    layOutPanes();
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::addCommand(QMenu* menu, const QString& text, int command)
{
    QAction* action = menu->addAction(text);
    action->setData(command);
    action->setObjectName(QStringLiteral("command%1").arg(command));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    if (const std::optional<WebPage> page = webPageOf(command)) {
        showWebPageState(action, *page);
        menu->setToolTipsVisible(true);
    }
    return action;
}

std::optional<WebPage> MainWindow::webPageOf(int command)
{
    switch (command) {
    case CmdFaq: return WebPage::faq;
    case CmdHomePage: return WebPage::home;
    case CmdBlog: return WebPage::blog;
    case CmdNewBrand: return WebPage::brand;
    default: return std::nullopt;
    }
}

void MainWindow::buildMenus()
{
    QMenu* operations = menuBar()->addMenu(texts::menuOperations());
    operations->setObjectName(QStringLiteral("operationsMenu"));
    addCommand(operations, texts::menuAutostart(), CmdAutostart);
    operations->addSeparator();
    addCommand(operations, texts::menuBackup(), CmdBackup);
    operations->addSeparator();
    addCommand(operations, texts::menuPreventSleep(), CmdFaq);
    addCommand(operations, texts::menuTimedPower(), CmdFaq);
    operations->addSeparator();
    addCommand(operations, texts::menuToTray(), CmdToTray);
    operations->addSeparator();
    addCommand(operations, texts::menuExit(), CmdExit);

    QMenu* help = menuBar()->addMenu(texts::menuHelp());
    help->setObjectName(QStringLiteral("helpMenu"));
    QMenu* faq = help->addMenu(texts::menuFaq());
    faq->setObjectName(QStringLiteral("faqMenu"));
    addCommand(faq, texts::menuTimedPower(), CmdFaq);
    addCommand(faq, texts::menuPreventSleep(), CmdFaq);
    addCommand(faq, texts::menuMorningNews(), CmdFaq);
    addCommand(faq, texts::menuMultiSelect(), CmdFaq);
    addCommand(faq, texts::menuMore(), CmdFaq);
    help->addSeparator();
    const QString home = QString::fromStdString(settings::webPageUrl(WebPage::home));
    addCommand(help, home.isEmpty() ? texts::menuHomePage() : texts::menuHomePage() + texts::t(u"（") + home + texts::t(u"）"),
               CmdHomePage);
    addCommand(help, texts::menuBlog(), CmdBlog);
    help->addSeparator();
    addCommand(help, texts::menuAbout(), CmdAbout);
    help->addSeparator();
    addCommand(help, texts::menuNewBrand(), CmdNewBrand);
}

void MainWindow::runCommand(int command)
{
    switch (command) {
    case CmdAutostart: runAutostartDialog(this); return;
    case CmdBackup: runBackupNoteDialog(m_app, this); return;
    case CmdFaq: openWebAddress(settings::webPageUrl(WebPage::faq)); return;
    case CmdToTray: m_tray->hideToTray(); return;
    case CmdExit: confirmExit(); return;
    case CmdHomePage: openWebAddress(settings::webPageUrl(WebPage::home)); return;
    case CmdBlog: openWebAddress(settings::webPageUrl(WebPage::blog)); return;
    case CmdAbout: runAboutDialog(this); return;
    case CmdNewBrand: openWebAddress(settings::webPageUrl(WebPage::brand)); return;
    default: return;
    }
}

void MainWindow::confirmExit()
{
    if (MessageBox::question(this, texts::confirmExit()))
        emit exitConfirmed();
}

void MainWindow::layOutPanes()
{
    const PaneRects r = paneRects(centralWidget()->size());
    m_sidePanel->setGeometry(r.sidePanel);
    m_planTitle->setGeometry(r.planTitleStrip);
    m_tabPane->setGeometry(r.tabPane);
    m_playingTitle->setGeometry(r.playingTitleStrip);
    m_nowPlaying->setGeometry(r.nowPlayingPane);
    m_logTitle->setGeometry(r.logTitleStrip);
    m_logPane->setGeometry(r.logPane);
}

void MainWindow::handleDroppedPath(const QString& path)
{
    if (!path.isEmpty())
        m_sidePanel->handleDroppedPath(path.left(kMaxDroppedPathUnits));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window is the exit command, question included; the window itself is
    // hidden by whoever ends the program.
    event->ignore();
    runCommand(CmdExit);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    handleDroppedPath(urls.constFirst().toLocalFile());
}

} // namespace sonavell
