#pragma once
// The command line `sonavell --import-holidays FILE.ics [--yes] [--from DAY] [--to DAY]`:
// prints the holidays that the file would add to the list, and adds them only with --yes,
// saving the holiday files as a change on the holiday page does. Needs no display.

#include "calendar/Clock.h"
#include "ical/HolidayImport.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sonavell::ical {

inline constexpr const char* kImportHolidaysOption = "--import-holidays";

struct ImportCommandContext {
    std::filesystem::path planFolder;
    const Clock& clock;
    // Whether a running program holds the lists: it would write its own list over the
    // imported one at its next save.
    std::function<bool()> programIsRunning;
    std::ostream& out;
    std::ostream& err;
    // The command's texts and messages in the program's language; empty: Chinese.
    TextTranslator translate = {};
};

// Whether the program's arguments (without the program name) ask for this command.
bool isImportHolidaysCommand(const std::vector<std::string>& arguments);

// The exit status: 0 done (or nothing to do), 1 refused or failed, 2 wrong arguments.
int runImportHolidaysCommand(const std::vector<std::string>& arguments, const ImportCommandContext& context);

} // namespace sonavell::ical
