#pragma once
// The widget tests run from a folder of their own; the window's modules (calendar files,
// printing) lie beside the programs in the build folder, where this points the loader.

#include "ui/CalendarFiles.h"

namespace sonavell::test {

void useModulesOfTheBuild();
// The calendar module of the build, loaded; fails the test where it is missing.
const CalendarFiles& buildCalendarFiles();

} // namespace sonavell::test
