#pragma once
// The command line `sonavell --import-holidays FILE.ics [--yes] [--from DAY] [--to DAY]`:
// prints the holidays that the file would add to the list, and adds them only with --yes,
// saving the holiday files as a change on the holiday page does. Needs no display.

#include "calendar/Clock.h"
#include "ical/HolidayImport.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace sonavell::ical {

// What the command line asked for; the program's argument parser fills it in.
struct ImportRequest {
    std::string calendarFile;
    // YYYY-MM-DD: the span in which recurring events are taken (default: this year and the next).
    std::optional<std::string> from;
    std::optional<std::string> to;
    // --yes: add and save; without it the command only prints.
    bool confirmed = false;
};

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

// The exit status: 0 done (or nothing to do), 1 refused or failed, 2 a day that is no date
// of a plan file, or a span that ends before it begins.
int runImportHolidaysCommand(const ImportRequest& request, const ImportCommandContext& context);

} // namespace sonavell::ical
