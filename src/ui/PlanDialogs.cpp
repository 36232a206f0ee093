#include "ui/PlanDialogs.h"

#include <QDialog>

// Placeholder until the edit dialogs land: every dialog reports "cancelled".
namespace sonavell {

int runAddPlanDialog(PlanKind, AppContext&, PlanPageRows&, QWidget*)
{
    return QDialog::Rejected;
}

int runModifyPlanDialog(PlanKind, int, AppContext&, PlanPageRows&, QWidget*)
{
    return QDialog::Rejected;
}

} // namespace sonavell
