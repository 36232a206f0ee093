#pragma once
// Picks the first and last date of a periodic plan's date range. OK stores both dates with
// the time of day cleared, and refuses a last date before the first.

#include "calendar/SystemTime.h"

#include <QDialog>

class QDateEdit;

namespace sonavell {

class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateRangeDialog(const DateRange& working, QWidget* parent = nullptr);
    ~DateRangeDialog() override;

    // The working range, or after OK the picked one.
    const DateRange& range() const { return m_range; }

    void accept() override;

private:
    QDateEdit* m_startPicker = nullptr;
    QDateEdit* m_endPicker = nullptr;
    DateRange m_range;
};

} // namespace sonavell
