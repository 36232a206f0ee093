/*
 * Registers itself as Qt's handler for the listed schemes, so that QDesktopServices::openUrl()
 * ends up in open(). Handlers apply to the whole process, so the destructor has to remove them.
 */
#include "UrlRecorder.h"

#include <QDesktopServices>

namespace sonavell::test {
namespace {
const char* const kSchemes[] = {"http", "https", "file"};
}

UrlRecorder::UrlRecorder()
{
    // Qt finds the slot by its name, so the string must change if open() is renamed.
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void UrlRecorder::open(const QUrl& url)
{
    m_opened.append(url);
}

} // namespace sonavell::test
