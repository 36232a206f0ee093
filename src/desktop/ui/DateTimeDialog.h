#pragma once
// Picks the date and minute of a one-time plan. Opens on the working time; OK stores the
// picked date and minute (seconds and milliseconds 0) as value().

#include "calendar/SystemTime.h"

#include <QDialog>

class QDateEdit;
class QTimeEdit;

namespace sonavell {

class DateTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateTimeDialog(const SystemTime& working, QWidget* parent = nullptr);
    ~DateTimeDialog() override;

    // The working time, or after OK the picked one.
    const SystemTime& value() const { return m_value; }

    void accept() override;

private:
    QDateEdit* m_datePicker = nullptr;
    QTimeEdit* m_timePicker = nullptr;
    SystemTime m_value;
};

} // namespace sonavell
