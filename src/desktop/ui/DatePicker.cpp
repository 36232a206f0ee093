#include "ui/DatePicker.h"

#include <QDate>
#include <QDateEdit>
#include <QTimeEdit>

namespace sonavell {

void prepareDatePicker(QDateEdit* picker)
{
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // 1601 is where the tick count starts; Qt's editors end at 9999.
    picker->setMinimumDate(QDate(1601, 1, 1));
    picker->setMaximumDate(QDate(9999, 12, 31));
}

void prepareTimePicker(QTimeEdit* picker)
{
    // Seconds are never kept, so they are not offered.
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
}

} // namespace sonavell
