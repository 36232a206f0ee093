#pragma once
// The look and range shared by every date and time picker of the dialogs: an unambiguous
// short date with a popup calendar, limited to the dates the calendar arithmetic can hold.

class QDateEdit;
class QTimeEdit;

namespace sonavell {

void prepareDatePicker(QDateEdit* picker);
void prepareTimePicker(QTimeEdit* picker);

} // namespace sonavell
