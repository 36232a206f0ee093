/*
 * Hands web pages and local paths to QDesktopServices and keeps actions and widgets in step with
 * what can be opened. The address from settings::webPageUrl decides both: when it is empty,
 * openWebPage returns early and showWebPageState disables the entry.
 */
#include "ui/WebPageLink.h"

#include "ui/Texts.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QWidget>

namespace sonavell {

void openWebPage(WebPage page)
{
    const std::string address = settings::webPageUrl(page);
    if (address.empty())
        return;
    // Strict parsing leaves a malformed address invalid instead of letting Qt repair it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

QString webPageUnavailableReason(WebPage page)
{
    if (!settings::webPageUrl(page).empty())
        return {};
    return texts::webPageNotSet();
}

void showWebPageState(QAction* action, WebPage page)
{
    const QString reason = webPageUnavailableReason(page);
    action->setEnabled(reason.isEmpty());
    action->setToolTip(reason.isEmpty() ? action->text() : reason);
}

void showWebPageState(QWidget* widget, WebPage page)
{
    const QString reason = webPageUnavailableReason(page);
    widget->setEnabled(reason.isEmpty());
    // An empty reason also clears an earlier tooltip.
    widget->setToolTip(reason);
}

void openLocalPath(const std::filesystem::path& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

} // namespace sonavell
