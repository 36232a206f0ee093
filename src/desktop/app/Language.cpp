#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QTranslator>

#include <optional>

namespace sonavell {
namespace {

// The language of one locale or preference name ("en_GB.UTF-8", "zh_CN", "de"), if spoken.
std::optional<ProgramLanguage> spokenLanguage(const QString& name)
{
    const QString language = name.section(u'_', 0, 0).section(u'.', 0, 0).section(u'@', 0, 0);
    if (language == u"en")
        return ProgramLanguage::english;
    if (language == u"zh")
        return ProgramLanguage::chinese;
    return std::nullopt;
}

bool isPlainLocale(const QString& name)
{
    return name == u"C" || name == u"POSIX" || name.startsWith(u"C.");
}

} // namespace

ProgramLanguage languageOf(const QProcessEnvironment& environment)
{
    QString locale;
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        locale = environment.value(QString::fromLatin1(variable));
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty() || isPlainLocale(locale))
        return ProgramLanguage::chinese;
    const QString preferences = environment.value(QStringLiteral("LANGUAGE"));
    if (!preferences.isEmpty()) {
        for (const QString& preference : preferences.split(u':', Qt::SkipEmptyParts)) {
            if (const auto spoken = spokenLanguage(preference))
                return *spoken;
        }
        return ProgramLanguage::english;
    }
    // A German or French user reads English more likely than Chinese.
    return spokenLanguage(locale).value_or(ProgramLanguage::english);
}

QLocale localeOf(ProgramLanguage language)
{
    if (language == ProgramLanguage::english)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QLocale programLocale()
{
    return localeOf(languageOf(QProcessEnvironment::systemEnvironment()));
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
