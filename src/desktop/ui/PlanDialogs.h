#pragma once
// The add and modify dialogs of the plan and holiday pages. Each is modal, owned by the main
// window, and returns QDialog::Accepted (1) when it has handed an accepted record to the page,
// which has stored it; the page then saves the kind. Anything else means cancelled.

#include "plans/PlanKind.h"

class QWidget;

namespace sonavell {

class AppContext;
class PlanEditTarget;
struct PlanExtras;

// `extras`, where given, receives a daily, weekly or monthly plan's day types and sound as
// accepted, for the page to store under the plan's key once it has saved the plan.
int runAddPlanDialog(PlanKind kind, AppContext& app, PlanEditTarget& page, QWidget* owner, PlanExtras* extras = nullptr);
// Daily, weekly and monthly plans; `index` is the page's first selected row.
int runModifyPlanDialog(PlanKind kind, int index, AppContext& app, PlanEditTarget& page, QWidget* owner,
                        PlanExtras* extras = nullptr);

} // namespace sonavell
