/*
 * Opens the modal add or modify dialog that fits a plan kind and returns the result of exec().
 * Holidays have a dialog of their own; the other kinds share PlanEditDialog through one helper,
 * which also offers and collects the extras.
 */
#include "ui/PlanDialogs.h"

#include "context/AppContext.h"
#include "ui/HolidayEditDialog.h"
#include "ui/PlanEditDialog.h"
#include "ui/WindowEdits.h"

namespace sonavell {
namespace {

int runPlanDialog(PlanKind kind, EditMode mode, int index, AppContext& app, PlanEditTarget& page, QWidget* owner,
                  PlanExtras* extras)
{
    PlanEditDialog dialog(kind, mode, index, app.plans, app.clock, page, owner);
    // Extras have to be offered before exec(), as this adds controls to the dialog. When adding,
    // index is no real row, so planKeyAt is asked only when modifying.
    if (extras && kind != PlanKind::once)
        dialog.offerExtras(planExtrasOf(app.plans.planFolder(),
                                        mode == EditMode::modify ? planKeyAt(app.plans, kind, index) : std::string()));
    const int result = dialog.exec();
    // A cancelled dialog leaves the caller's extras as they were.
    if (extras && result == QDialog::Accepted)
        *extras = dialog.chosenExtras();
    return result;
}

} // namespace

int runAddPlanDialog(PlanKind kind, AppContext& app, PlanEditTarget& page, QWidget* owner, PlanExtras* extras)
{
    if (kind == PlanKind::holiday) {
        HolidayEditDialog dialog(EditMode::add, 0, app.plans, app.clock, page, owner);
        return dialog.exec();
    }
    return runPlanDialog(kind, EditMode::add, 0, app, page, owner, extras);
}

int runModifyPlanDialog(PlanKind kind, int index, AppContext& app, PlanEditTarget& page, QWidget* owner,
                        PlanExtras* extras)
{
    // A one-time plan cannot be modified, and a row that is gone has nothing to modify.
    if (kind == PlanKind::once || index < 0 || std::size_t(index) >= app.plans.size(kind))
        return QDialog::Rejected;
    if (kind == PlanKind::holiday) {
        HolidayEditDialog dialog(EditMode::modify, index, app.plans, app.clock, page, owner);
        return dialog.exec();
    }
    return runPlanDialog(kind, EditMode::modify, index, app, page, owner, extras);
}

} // namespace sonavell
