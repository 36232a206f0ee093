#pragma once
// The add and modify dialogs of the plan and holiday pages. Each is modal, owned by the main
// window, and returns QDialog::Accepted (1) when it has handed an accepted record to the page,
// which has stored it; the page then saves the kind. Anything else means cancelled.

#include "plans/PlanKind.h"

class QWidget;

namespace sonavell {

class AppContext;
class PlanEditTarget;

int runAddPlanDialog(PlanKind kind, AppContext& app, PlanEditTarget& page, QWidget* owner);
// Daily, weekly and monthly plans; `index` is the page's first selected row.
int runModifyPlanDialog(PlanKind kind, int index, AppContext& app, PlanEditTarget& page, QWidget* owner);

} // namespace sonavell
