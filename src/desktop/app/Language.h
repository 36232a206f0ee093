#pragma once
// The language the window program speaks, and the translations that make Qt's own texts
// (standard buttons, file dialogs, calendars) speak it too.

#include <QLocale>

class QCoreApplication;

namespace sonavell {

// The program's texts are Chinese, whatever the user's locale says (C and POSIX included).
QLocale programLocale();

// Makes `programLocale()` the default locale (calendars and date pickers) and installs Qt's
// own translation for it into `app`. False when Qt's translation could not be loaded; the
// program then still runs, with Qt's dialogs in English.
bool installProgramLanguage(QCoreApplication& app);

} // namespace sonavell
