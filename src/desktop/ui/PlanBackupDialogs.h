#pragma once
// Export of the whole schedule into one backup archive, and its restore: the archive's lists
// are shown first, kind by kind, and replace the lists in memory and on disk only when the
// user agrees. An archive with a damaged pair is refused whole.

#include "plans/PlanKind.h"

#include <functional>

class QWidget;

namespace sonavell {

class AppContext;

// Asks where to write the archive and writes it; the outcome is told in a message box.
void exportPlanBackup(AppContext& app, QWidget* owner);

// Asks for an archive, shows what it would restore and, when the user agrees, makes every
// kind's list what the archive holds and saves it; `restored` hears of each kind replaced.
// False when nothing was restored.
bool restorePlanBackup(AppContext& app, QWidget* owner, const std::function<void(PlanKind)>& restored);

} // namespace sonavell
