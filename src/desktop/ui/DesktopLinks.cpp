/*
 * Both openers end in openExternal, which drops unusable addresses before choosing between a
 * replacement held in a function-local static and the desktop service.
 */
#include "ui/DesktopLinks.h"

#include <QDesktopServices>

namespace sonavell {
namespace {

std::function<void(const QUrl&)>& testOpener()
{
    // Returned by reference, so what the setter assigns stays for later opens.
    static std::function<void(const QUrl&)> opener;
    return opener;
}

} // namespace

void openExternal(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return;
    if (testOpener()) {
        testOpener()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void openWebAddress(const std::string& address)
{
    if (address.empty())
        return;
    openExternal(QUrl(QString::fromStdString(address)));
}

void setExternalOpenerForTests(std::function<void(const QUrl&)> opener)
{
    testOpener() = std::move(opener);
}

} // namespace sonavell
