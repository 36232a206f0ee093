/*
 * Edits one holiday range, either new or already in the plan store. The constructor turns the
 * record, or a fresh suggestion based on the clock, into a form and fills the controls from it. On
 * OK the controls become a form again, the editor checks it, and the accepted record goes to the
 * page, which does the storing or replacing.
 */
#include "ui/HolidayEditDialog.h"

#include "ui/CoreTexts.h"
#include "calendar/Clock.h"
#include "plans/PlanStore.h"
#include "ui/DatePicker.h"
#include "ui/MessageBox.h"
#include "ui/PlanEditTarget.h"
#include "qt/QtCalendar.h"

#include "ui/Texts.h"
#include "ui_HolidayEditDialog.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace sonavell {

HolidayEditDialog::HolidayEditDialog(EditMode mode, int index, const PlanStore& plans, const Clock& clock,
                                     PlanEditTarget& page, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_index(index)
    , m_plans(plans)
    , m_page(page)
{
    // A local is enough: the widgets belong to the dialog, and only those needed later are kept as
    // members.
    Ui::HolidayEditDialog ui;
    ui.setupUi(this);
    m_nameEdit = ui.nameEdit;
    m_startPicker = ui.startDatePicker;
    m_endPicker = ui.endDatePicker;
    prepareDatePicker(m_startPicker);
    prepareDatePicker(m_endPicker);
    connect(ui.okButton, &QPushButton::clicked, this, &HolidayEditDialog::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &HolidayEditDialog::reject);

    // Stays in use when modifying with an index outside the list, so the controls still get
    // defined values.
    HolidayForm shown = PlanEditor::holidayFormOf(HolidayRange {});
    if (m_mode == EditMode::modify) {
        setWindowTitle(texts::modifyHolidayTitle());
        ui.okButton->setText(texts::modifyButton());
        const std::vector<HolidayRange>& list = m_plans.holiday();
        if (m_index >= 0 && std::size_t(m_index) < list.size())
            shown = PlanEditor::holidayFormOf(list[std::size_t(m_index)]);
    } else {
        shown = PlanEditor::newHolidayForm(clock.localTime());
    }
    m_nameEdit->setText(QString::fromStdU16String(shown.name));
    m_startPicker->setDate(toQDate(shown.start));
    m_endPicker->setDate(toQDate(shown.end));
}

HolidayEditDialog::~HolidayEditDialog() = default;

void HolidayEditDialog::accept()
{
    const HolidayForm form { m_nameEdit->text().toStdU16String(), fromQDate(m_startPicker->date()),
                             fromQDate(m_endPicker->date()) };
    const std::vector<HolidayRange>& list = m_plans.holiday();
    const bool modifying = m_mode == EditMode::modify;
    // The constructor opens even with a bad index, so OK must check it before reading the list:
    // with three holidays, index 3 ends as a cancel.
    if (modifying && (m_index < 0 || std::size_t(m_index) >= list.size())) {
        reject();
        return;
    }
    const EditResult<HolidayRange> result =
        modifying ? m_editor.modifyHoliday(form, list[std::size_t(m_index)]) : m_editor.addHoliday(form);
    if (!result.accepted()) {
        // Focus moves before the message, so the user is back in the name field once it closes.
        // Returning without the base accept keeps the dialog open with the input intact.
        if (result.refusal.field == FormField::name)
            m_nameEdit->setFocus();
        MessageBox::error(this, shownText(result.refusal.message));
        return;
    }
    // The record may be dereferenced only past the refusal check above.
    if (modifying)
        m_page.replaceRecord(m_index, *result.record);
    else
        m_page.appendRecord(*result.record);
    QDialog::accept();
}

} // namespace sonavell
