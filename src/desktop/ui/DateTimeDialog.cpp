/*
 * Edits one date and time in two pickers, started from the value passed in. The stored value is
 * replaced only on OK, so after Cancel it is still the original.
 */
#include "ui/DateTimeDialog.h"

#include "ui/DatePicker.h"
#include "qt/QtCalendar.h"

#include "ui_DateTimeDialog.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace sonavell {

DateTimeDialog::DateTimeDialog(const SystemTime& working, QWidget* parent)
    : QDialog(parent)
    , m_value(working)
{
    Ui::DateTimeDialog ui;
    ui.setupUi(this);
    m_datePicker = ui.datePicker;
    m_timePicker = ui.timePicker;
    prepareDatePicker(m_datePicker);
    prepareTimePicker(m_timePicker);
    m_datePicker->setDate(toQDate(working));
    m_timePicker->setTime(QTime(working.hour, working.minute));
    connect(ui.okButton, &QPushButton::clicked, this, &DateTimeDialog::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &DateTimeDialog::reject);
}

DateTimeDialog::~DateTimeDialog() = default;

void DateTimeDialog::accept()
{
    const QTime time = m_timePicker->time();
    // Building the time from hour and minute alone drops any seconds the picker holds but does not
    // display.
    m_value = fromQDateAndTime(m_datePicker->date(), QTime(time.hour(), time.minute()));
    QDialog::accept();
}

} // namespace sonavell
