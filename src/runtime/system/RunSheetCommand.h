#pragma once
// The command line `--run-sheet [DAYS]` of both programs: the upcoming run sheet on standard
// output, with no display, no window, no sound and no file written.

#include <optional>

namespace sonavell {

// nullopt when the arguments are not this command; else it has run and this is the exit
// status: 0 after printing, 2 for a DAYS that is not a whole number from 1 to 31.
std::optional<int> runSheetCommand(int argc, char* argv[]);

} // namespace sonavell
