/*
 * Points the module loader at the build folder and fetches the calendar module from there; a null
 * result ends the test program with the loader's reason.
 */
#include "BuildModules.h"

#include "ui/DesktopModules.h"

#include <QtTest>

namespace sonavell::test {

void useModulesOfTheBuild()
{
    setDesktopModuleFolders({QStringLiteral(SONAVELL_BINARY_DIR)});
}

const CalendarFiles& buildCalendarFiles()
{
    useModulesOfTheBuild();
    QString why;
    const CalendarFiles* files = calendarFiles(&why);
    if (!files)
        qFatal("no calendar module: %s", qPrintable(why));
    return *files;
}

} // namespace sonavell::test
