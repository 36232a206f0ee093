#pragma once
// The command line `--run-sheet [DAYS]` of both programs: the upcoming run sheet on standard
// output, with no display, no window, no sound and no file written.

namespace sonavell {

// Prints today and the next days-1 days; the exit status, 0 after printing, 1 when the
// output could not be written.
int runSheetCommand(int days);

} // namespace sonavell
