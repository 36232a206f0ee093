#pragma once
// The add and modify dialogs of the plan and holiday pages. Each is modal, owned by the main
// window, and returns QDialog::Accepted (1) when it has changed the kind's list and called the
// page's row operation; the page then saves the kind. Anything else means cancelled.

#include "plans/PlanKind.h"

class QWidget;

namespace sonavell {

class AppContext;
class PlanPageRows;

int runAddPlanDialog(PlanKind kind, AppContext& app, PlanPageRows& rows, QWidget* owner);
// Daily, weekly and monthly plans; `index` is the page's first selected row.
int runModifyPlanDialog(PlanKind kind, int index, AppContext& app, PlanPageRows& rows, QWidget* owner);

} // namespace sonavell
