#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sonavell {

QLocale programLocale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool installProgramLanguage(QCoreApplication& app)
{
    const QLocale locale = programLocale();
    QLocale::setDefault(locale);
    // Owned by the application: a translator must outlive every widget that uses it.
    auto* qtTexts = new QTranslator(&app);
    if (!qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return false;
    }
    app.installTranslator(qtTexts);
    return true;
}

} // namespace sonavell
