#include "ui/WebPageLink.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace sonavell {

void openWebPage(WebPage page)
{
    const std::string address = settings::webPageUrl(page);
    if (address.empty())
        return;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void openLocalPath(const std::filesystem::path& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

} // namespace sonavell
