#include "ui/HelpWindow.h"

#include "ui/DesktopLinks.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// The pages live in a static library's resources, which the linker keeps only when asked.
static void initHelpPages()
{
    Q_INIT_RESOURCE(help);
}

namespace sonavell {

QString HelpWindow::pageFor(QLocale::Language language)
{
    return language == QLocale::English ? QStringLiteral("qrc:/help/help_en.html") : QStringLiteral("qrc:/help/help_zh.html");
}

HelpWindow::HelpWindow(QWidget* owner)
    : QDialog(owner)
{
    initHelpPages();
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(texts::helpTitle());
    // A window of its own, not modal: the user reads it while working in the main window.
    setWindowFlag(Qt::Window);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setAccessibleName(texts::withoutMnemonic(texts::menuHelpContents()));
    // Links to the web go to the user's browser; those inside the page move within it.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            openExternal(url);
            m_browser->setSource(m_browser->source());
        }
    });
    m_browser->setSource(QUrl(pageFor(QLocale().language())));
    layout->addWidget(m_browser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(720, 560);
    m_browser->setFocus();
}

} // namespace sonavell
