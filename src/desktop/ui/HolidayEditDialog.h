#pragma once
// Adds a holiday range, or changes the name and dates of the one at a given position. On OK
// it changes the holiday list and the page's row itself; the page then saves.

#include "plans/PlanRecords.h"
#include "ui/EditMode.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;

namespace sonavell {

class Clock;
class PlanPageRows;
class PlanStore;

class HolidayEditDialog : public QDialog {
    Q_OBJECT
public:
    // `index` is the range's position in the holiday list (modify only); it must be valid.
    HolidayEditDialog(EditMode mode, int index, PlanStore& plans, const Clock& clock, PlanPageRows& rows,
                      QWidget* parent = nullptr);
    ~HolidayEditDialog() override;

    void accept() override;

private:
    EditMode m_mode;
    int m_index;
    PlanStore& m_plans;
    PlanPageRows& m_rows;
    QLineEdit* m_nameEdit = nullptr;
    QDateEdit* m_startPicker = nullptr;
    QDateEdit* m_endPicker = nullptr;
};

} // namespace sonavell
