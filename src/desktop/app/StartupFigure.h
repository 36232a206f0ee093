#pragma once
// For the start-up figure of bench/app-figures.sh: with SONAVELL_STARTUP_FIGURE set, the
// program writes the wall-clock time at which its window was first painted to stderr, as
// "sonavell: window shown at <seconds>.<nanoseconds>". Without the variable it does nothing.

class QWidget;

namespace sonavell {

void reportFirstPaint(QWidget* window);

} // namespace sonavell
