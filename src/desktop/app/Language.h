#pragma once
// The language the window program speaks, chosen from the user's environment, and the
// translations that make the program's texts and Qt's own (standard buttons, file dialogs,
// calendars) speak it.

#include "system/ProgramLanguage.h"

#include <QLocale>

class QCoreApplication;

namespace sonavell {

// The locale of the language (zh_CN or en_US) for calendars, date pickers and Qt's texts.
QLocale localeOf(ProgramLanguage language);

// The locale of the language that this process's environment asks for.
QLocale programLocale();

// Makes `programLocale()` the default locale and installs the translations for it into `app`:
// for English the program's own (Qt's texts are English already), for Chinese Qt's. False when
// a translation could not be loaded; the program then still runs, with those texts untranslated.
bool installProgramLanguage(QCoreApplication& app);

} // namespace sonavell
