#include "ui/HolidayEditDialog.h"

#include "calendar/Calendar.h"
#include "calendar/Clock.h"
#include "plans/PlanStore.h"
#include "ui/DatePicker.h"
#include "ui/MessageBox.h"
#include "ui/PlanInput.h"
#include "ui/PlanPageRows.h"
#include "qt/QtCalendar.h"

#include "ui/Texts.h"
#include "ui_HolidayEditDialog.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace sonavell {

HolidayEditDialog::HolidayEditDialog(EditMode mode, int index, PlanStore& plans, const Clock& clock,
                                     PlanPageRows& rows, QWidget* parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_index(index)
    , m_plans(plans)
    , m_rows(rows)
{
    Ui::HolidayEditDialog ui;
    ui.setupUi(this);
    m_nameEdit = ui.nameEdit;
    m_startPicker = ui.startDatePicker;
    m_endPicker = ui.endDatePicker;
    prepareDatePicker(m_startPicker);
    prepareDatePicker(m_endPicker);
    connect(ui.okButton, &QPushButton::clicked, this, &HolidayEditDialog::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &HolidayEditDialog::reject);

    DateRange shown;
    if (m_mode == EditMode::modify) {
        setWindowTitle(texts::modifyHolidayTitle());
        ui.okButton->setText(texts::modifyButton());
        setProperty("controlId", 184);
        const std::vector<HolidayRange>& list = m_plans.holiday();
        if (m_index >= 0 && std::size_t(m_index) < list.size()) {
            const HolidayRange& range = list[std::size_t(m_index)];
            m_nameEdit->setText(QString::fromStdU16String(range.name.str()));
            shown = range.dateRange;
        }
    } else {
        const SystemTime now = clock.localTime();
        shown = { now, now };
    }
    m_startPicker->setDate(toQDate(shown.start));
    m_endPicker->setDate(toQDate(shown.end));
}

HolidayEditDialog::~HolidayEditDialog() = default;

void HolidayEditDialog::accept()
{
    const QString name = cutText(m_nameEdit->text(), kNameInputChars);
    if (name.isEmpty()) {
        m_nameEdit->setFocus();
        MessageBox::error(this, texts::nameEmpty());
        return;
    }
    // A holiday is a run of whole days: the pickers' time of day is dropped.
    const DateRange range { fromQDate(m_startPicker->date()), fromQDate(m_endPicker->date()) };
    if (compareTimes(range.start, range.end) > 0) {
        MessageBox::error(this, texts::endBeforeStart());
        return;
    }

    const std::vector<HolidayRange>& list = m_plans.holiday();
    if (m_mode == EditMode::add) {
        HolidayRange record {};
        setText(record.name, name.toStdU16String());
        record.dateRange = range;
        m_plans.append(std::move(record));
        m_rows.appendRow();
    } else {
        if (m_index < 0 || std::size_t(m_index) >= list.size()) {
            reject();
            return;
        }
        // The enabled state is the page's business, never the dialog's.
        HolidayRange record = list[std::size_t(m_index)];
        setText(record.name, name.toStdU16String());
        record.dateRange = range;
        m_plans.replace(std::size_t(m_index), std::move(record));
        m_rows.updateRow(m_index);
    }
    QDialog::accept();
}

} // namespace sonavell
