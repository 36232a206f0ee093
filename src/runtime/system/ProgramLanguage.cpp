/*
 * Maps environment variables to one of the two program languages. languageOf takes the environment
 * as an argument, so it can be run on made-up variables; programLanguage feeds it the real ones.
 */
#include "system/ProgramLanguage.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace sonavell {
namespace {

// The language of one locale or preference name ("en_GB.UTF-8", "zh_CN", "de"), if spoken.
std::optional<ProgramLanguage> spokenLanguage(const QString& name)
{
    // Cut at '_', '.' and '@' in turn: "en_GB.UTF-8" gives "en", and so does "en.UTF-8".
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
    // Checked before LANGUAGE is read, so a plain locale ends the search whatever preferences are
    // listed.
    if (locale.isEmpty() || isPlainLocale(locale))
        return ProgramLanguage::chinese;
    const QString preferences = environment.value(QStringLiteral("LANGUAGE"));
    if (!preferences.isEmpty()) {
        // With "fr:zh:en", "fr" is passed over and "zh" decides; the locale is not consulted
        // again.
        for (const QString& preference : preferences.split(u':', Qt::SkipEmptyParts)) {
            if (const auto spoken = spokenLanguage(preference))
                return *spoken;
        }
        return ProgramLanguage::english;
    }
    // A German or French user reads English more likely than Chinese.
    return spokenLanguage(locale).value_or(ProgramLanguage::english);
}

ProgramLanguage programLanguage()
{
    return languageOf(QProcessEnvironment::systemEnvironment());
}

} // namespace sonavell
