#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sonavell {

QLocale localeOf(ProgramLanguage language)
{
    if (language == ProgramLanguage::english)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QLocale programLocale()
{
    return localeOf(programLanguage());
}

bool installProgramLanguage(QCoreApplication& app)
{
    const QLocale locale = programLocale();
    QLocale::setDefault(locale);
    // Owned by the application: a translator must outlive every widget that uses it.
    auto* translator = new QTranslator(&app);
    const bool loaded = locale.language() == QLocale::English
        // The program's own English, built into it from translations/sonavell_en.ts.
        ? translator->load(QStringLiteral(":/i18n/sonavell_en.qm"))
        : translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    if (locale.language() == QLocale::Chinese) {
        // The few texts of Qt that its Chinese leaves in English (the file dialogs' "Folder").
        auto* missing = new QTranslator(&app);
        if (!missing->load(QStringLiteral(":/i18n/sonavell_qt_zh_CN.qm"))) {
            delete missing;
            return false;
        }
        app.installTranslator(missing);
    }
    return true;
}

} // namespace sonavell
