#pragma once
// Adds a holiday range, or changes the name and dates of the one at a given position. On OK
// it hands the entry to the plan editor and shows its message, or hands the range to the
// page, which stores it; the page then saves.

#include "editing/PlanEditor.h"
#include "plans/PlanRecords.h"
#include "ui/EditMode.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;

namespace sonavell {

class Clock;
class PlanEditTarget;
class PlanStore;

class HolidayEditDialog : public QDialog {
    Q_OBJECT
public:
    // `index` is the range's position in the holiday list (modify only); it must be valid.
    HolidayEditDialog(EditMode mode, int index, const PlanStore& plans, const Clock& clock, PlanEditTarget& page,
                      QWidget* parent = nullptr);
    ~HolidayEditDialog() override;

    void accept() override;

private:
    EditMode m_mode;
    int m_index;
    const PlanStore& m_plans;
    PlanEditTarget& m_page;
    PlanEditor m_editor;
    QLineEdit* m_nameEdit = nullptr;
    QDateEdit* m_startPicker = nullptr;
    QDateEdit* m_endPicker = nullptr;
};

} // namespace sonavell
