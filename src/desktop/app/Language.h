#pragma once
// The language the window program speaks, chosen from the user's environment, and the
// translations that make the program's texts and Qt's own (standard buttons, file dialogs,
// calendars) speak it.

#include <QLocale>

class QCoreApplication;
class QProcessEnvironment;

namespace sonavell {

// The program's texts are written in Chinese; English is their one translation.
enum class ProgramLanguage { chinese, english };

// Chinese when the user's language is Chinese (Simplified: zh_TW and zh_HK too, as the program
// has no Traditional Chinese) or no language is set (the C and POSIX locales), English for
// English and every other language. The locale is the first set of LC_ALL, LC_MESSAGES and
// LANG; LANGUAGE, a list of preferences, comes before it unless that locale is C or POSIX, as
// with gettext. The first preference the program speaks wins; a list of none of them, English.
ProgramLanguage languageOf(const QProcessEnvironment& environment);

// The locale of the language (zh_CN or en_US) for calendars, date pickers and Qt's texts.
QLocale localeOf(ProgramLanguage language);

// The locale of the language that this process's environment asks for.
QLocale programLocale();

// Makes `programLocale()` the default locale and installs the translations for it into `app`:
// for English the program's own (Qt's texts are English already), for Chinese Qt's. False when
// a translation could not be loaded; the program then still runs, with those texts untranslated.
bool installProgramLanguage(QCoreApplication& app);

} // namespace sonavell
