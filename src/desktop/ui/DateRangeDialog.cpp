/*
 * Edits a date range in two pickers and lets pickDateRange judge the dates on OK. The stored range
 * changes only when the pick is accepted, so Cancel or a refusal leaves it as it was passed in.
 */
#include "ui/DateRangeDialog.h"

#include "ui/CoreTexts.h"
#include "editing/PlanEditor.h"
#include "ui/DatePicker.h"
#include "ui/MessageBox.h"
#include "qt/QtCalendar.h"

#include "ui_DateRangeDialog.h"

#include <QDateEdit>
#include <QPushButton>

namespace sonavell {

DateRangeDialog::DateRangeDialog(const DateRange& working, QWidget* parent)
    : QDialog(parent)
    , m_range(working)
{
    // Only the pointers are local; the widgets belong to the dialog and outlive this object.
    Ui::DateRangeDialog ui;
    ui.setupUi(this);
    m_startPicker = ui.startDatePicker;
    m_endPicker = ui.endDatePicker;
    prepareDatePicker(m_startPicker);
    prepareDatePicker(m_endPicker);
    m_startPicker->setDate(toQDate(working.start));
    m_endPicker->setDate(toQDate(working.end));
    connect(ui.okButton, &QPushButton::clicked, this, &DateRangeDialog::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &DateRangeDialog::reject);
}

DateRangeDialog::~DateRangeDialog() = default;

void DateRangeDialog::accept()
{
    const EditResult<DateRange> picked = pickDateRange(fromQDate(m_startPicker->date()), fromQDate(m_endPicker->date()));
    // Returning before QDialog::accept keeps the dialog open for another try.
    if (!picked.accepted()) {
        MessageBox::error(this, shownText(picked.refusal.message));
        return;
    }
    m_range = *picked.record;
    QDialog::accept();
}

} // namespace sonavell
