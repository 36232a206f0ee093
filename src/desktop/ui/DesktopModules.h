#pragma once
// The window program's modules, loaded the first time a dialog or command needs them and never
// unloaded: libsonavell-calendar.so (libical) and libsonavell-print.so (Qt Print Support). They
// are looked for where the network module is (http/HttpGetter.h), and nowhere else.

#include <QString>
#include <QStringList>

namespace sonavell {

class CalendarFiles;
class RunSheetPrinter;

// Null when the module is missing or cannot be loaded; `why` then says why.
const CalendarFiles* calendarFiles(QString* why = nullptr);
const RunSheetPrinter* runSheetPrinter(QString* why = nullptr);

// The folders searched from now on; the widget tests name the build folder, since they run
// from a folder of their own. The programs never call it.
void setDesktopModuleFolders(const QStringList& folders);

} // namespace sonavell
