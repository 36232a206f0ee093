/*
 * Picks the dialog class that fits the plan kind, builds it on the stack, runs it modally and
 * returns its result code. Holidays have a class of their own; the other kinds share one.
 */
#include "ui/PlanDialogs.h"

#include "context/AppContext.h"
#include "ui/HolidayEditDialog.h"
#include "ui/PlanEditDialog.h"

namespace sonavell {

int runAddPlanDialog(PlanKind kind, AppContext& app, PlanEditTarget& page, QWidget* owner)
{
    if (kind == PlanKind::holiday) {
        HolidayEditDialog dialog(EditMode::add, 0, app.plans, app.clock, page, owner);
        return dialog.exec();
    }
    // The 0 is only a filler: this dialog reads its index in modify mode alone.
    PlanEditDialog dialog(kind, EditMode::add, 0, app.plans, app.clock, page, owner);
    return dialog.exec();
}

int runModifyPlanDialog(PlanKind kind, int index, AppContext& app, PlanEditTarget& page, QWidget* owner)
{
    // A one-time plan cannot be modified, and a row that is gone has nothing to modify.
    if (kind == PlanKind::once || index < 0 || std::size_t(index) >= app.plans.size(kind))
        return QDialog::Rejected;
    // The index was checked above, but the dialog's event loop can outlast that check, so
    // PlanEditDialog tests it again on OK.
    if (kind == PlanKind::holiday) {
        HolidayEditDialog dialog(EditMode::modify, index, app.plans, app.clock, page, owner);
        return dialog.exec();
    }
    PlanEditDialog dialog(kind, EditMode::modify, index, app.plans, app.clock, page, owner);
    return dialog.exec();
}

} // namespace sonavell
