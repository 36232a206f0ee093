/*
 * Lets the user fill in one plan and hands the resulting record to the page. The constructor loads
 * the kind's template, looks up its controls, connects them and then shows a new form or the
 * stored record; each step uses what the one before has set up. m_working holds a plan of the
 * dialog's kind, and visiting it selects the typed code for opening and storing. On OK the
 * controls are read into a PlanForm, m_editor accepts or refuses it, and only an accepted record
 * reaches the page.
 */
#include "ui/PlanEditDialog.h"

#include "ui/CoreTexts.h"
#include "calendar/Calendar.h"
#include "calendar/Clock.h"
#include "ui/Alert.h"
#include "plans/PlanStore.h"
#include "ui/DateRangeDialog.h"
#include "ui/DateTimeDialog.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanEditTarget.h"
#include "ui/PlanSoundGroup.h"

#include "ui/Texts.h"
#include "ui_EverydayPlanDialog.h"
#include "ui_EverymonthPlanDialog.h"
#include "ui_EveryweekPlanDialog.h"
#include "ui_OncePlanDialog.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QUrl>

#include <type_traits>

namespace sonavell {
namespace {

// One action shared by all dialogs of the program. Being a local static, it exists from its first
// use, whatever the order in which other statics are set up.
std::function<void()>& refusedDropAction()
{
    static std::function<void()> action;
    return action;
}

// A set action replaces the alert sound; it is not played in addition.
void refuseDrop()
{
    if (refusedDropAction()) {
        refusedDropAction()();
        return;
    }
    // Returns at once; the dialog never waits for it.
    playAlertSound();
}

// Finds a control by its object name in the loaded template. A missing one ends the program
// through qFatal, so code that uses the result needs no null check; renaming a control in a
// template means renaming it here too.
template <class T>
T* need(QWidget* root, const char* name)
{
    T* widget = root->findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("dialog template lacks control %s", name);
    return widget;
}

QString qtext(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Null gives an empty text, so readForm can ask for fields that the current kind does not have.
std::u16string text(const QLineEdit* edit)
{
    return edit ? edit->text().toStdU16String() : std::u16string();
}

} // namespace

// A one-time plan is always opened for adding, whatever mode was passed; store() has no modify
// branch for it. The references to plans, clock and page are kept, so all three must outlive the
// dialog.
PlanEditDialog::PlanEditDialog(PlanKind kind, EditMode mode, int index, const PlanStore& plans, const Clock& clock,
                               PlanEditTarget& page, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_mode(kind == PlanKind::once ? EditMode::add : mode)
    , m_index(index)
    , m_plans(plans)
    , m_clock(clock)
    , m_page(page)
{
    loadTemplate();
    findControls();
    setAcceptDrops(true);

    connect(m_fileRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyContentChoice);
    connect(m_folderRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyContentChoice);
    connect(m_secondsRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyLimitChoice);
    connect(m_countRadio, &QRadioButton::toggled, this, &PlanEditDialog::applyLimitChoice);
    connect(m_fileButton, &QPushButton::clicked, this, &PlanEditDialog::chooseFile);
    connect(m_folderButton, &QPushButton::clicked, this, &PlanEditDialog::chooseFolder);
    connect(m_okButton, &QPushButton::clicked, this, &PlanEditDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &PlanEditDialog::reject);
    // The date range controls are looked up together, so testing one of them is enough. A one-time
    // plan has none.
    if (m_dateRangeCheck) {
        connect(m_dateRangeCheck, &QCheckBox::toggled, this, &PlanEditDialog::applyDateRangeChoice);
        connect(m_dateRangeButton, &QPushButton::clicked, this, &PlanEditDialog::chooseDateRange);
    }
    if (m_fireAtButton)
        connect(m_fireAtButton, &QPushButton::clicked, this, &PlanEditDialog::chooseDateTime);

    // Comes last because filling the form toggles radio buttons and check boxes, whose slots use
    // the controls found above.
    if (m_mode == EditMode::modify)
        openModify();
    else
        openAdd();
}

PlanEditDialog::~PlanEditDialog() = default;

// Affects dialogs that are already open as well. An empty function brings the alert sound back.
void PlanEditDialog::setRefusedDropAction(std::function<void()> action)
{
    refusedDropAction() = std::move(action);
}

// The Ui objects may go at the end of each case: they hold only pointers, while the widgets belong
// to the dialog and are found again by name in findControls. Each case must also give m_working
// its own plan type, since the later visits choose their code by it.
void PlanEditDialog::loadTemplate()
{
    switch (m_kind) {
    case PlanKind::once: {
        Ui::OncePlanDialog ui;
        ui.setupUi(this);
        m_working = OncePlan {};
        break;
    }
    case PlanKind::everyday: {
        Ui::EverydayPlanDialog ui;
        ui.setupUi(this);
        m_working = EverydayPlan {};
        if (m_mode == EditMode::modify)
            setWindowTitle(texts::modifyEverydayTitle());
        break;
    }
    case PlanKind::everyweek: {
        Ui::EveryweekPlanDialog ui;
        ui.setupUi(this);
        m_working = EveryweekPlan {};
        if (m_mode == EditMode::modify)
            setWindowTitle(texts::modifyEveryweekTitle());
        break;
    }
    case PlanKind::everymonth:
    case PlanKind::holiday: { // holidays have their own dialog; never constructed for them
        Ui::EverymonthPlanDialog ui;
        ui.setupUi(this);
        m_working = EverymonthPlan {};
        if (m_mode == EditMode::modify)
            setWindowTitle(texts::modifyEverymonthTitle());
        break;
    }
    }
}

// Controls that a kind lacks keep their null pointers, which the other methods test before use.
// Needs loadTemplate to have run.
void PlanEditDialog::findControls()
{
    m_nameEdit = need<QLineEdit>(this, "nameEdit");
    m_fileRadio = need<QRadioButton>(this, "fileRadio");
    m_fileEdit = need<QLineEdit>(this, "fileEdit");
    m_fileButton = need<QPushButton>(this, "fileBrowseButton");
    m_folderRadio = need<QRadioButton>(this, "folderRadio");
    m_folderEdit = need<QLineEdit>(this, "folderEdit");
    m_folderButton = need<QPushButton>(this, "folderBrowseButton");
    m_secondsRadio = need<QRadioButton>(this, "secondsRadio");
    m_secondsEdit = need<QLineEdit>(this, "secondsEdit");
    m_countRadio = need<QRadioButton>(this, "countRadio");
    m_countEdit = need<QLineEdit>(this, "countEdit");
    m_sequentialRadio = need<QRadioButton>(this, "sequentialRadio");
    m_randomRadio = need<QRadioButton>(this, "randomRadio");
    m_okButton = need<QPushButton>(this, "okButton");
    m_cancelButton = need<QPushButton>(this, "cancelButton");
    if (m_mode == EditMode::modify)
        m_okButton->setText(texts::modifyButton());

    if (m_kind == PlanKind::once) {
        m_fireAtEdit = need<QLineEdit>(this, "fireAtEdit");
        m_fireAtButton = need<QPushButton>(this, "fireAtButton");
    } else {
        m_hourEdit = need<QLineEdit>(this, "hourEdit");
        m_minuteEdit = need<QLineEdit>(this, "minuteEdit");
        m_dateRangeCheck = need<QCheckBox>(this, "dateRangeCheck");
        m_dateRangeEdit = need<QLineEdit>(this, "dateRangeEdit");
        m_dateRangeButton = need<QPushButton>(this, "dateRangeButton");
    }
    if (m_kind == PlanKind::everyweek) {
        // Index 0 is Sunday and 6 is Saturday. showForm and readForm use the same index for
        // form.weekdays, so Wednesday is weekdays[3] in both directions.
        static constexpr const char* kDayNames[7] = {
            "sundayCheck", "mondayCheck", "tuesdayCheck", "wednesdayCheck", "thursdayCheck", "fridayCheck", "saturdayCheck",
        };
        for (int day = 0; day < 7; ++day)
            m_weekdayChecks[std::size_t(day)] = need<QCheckBox>(this, kDayNames[day]);
    }
    if (m_kind == PlanKind::everymonth)
        m_dayEdit = need<QLineEdit>(this, "dayEdit");

    // Each field and "…" button its own name: the fields of one group would otherwise all be
    // read out with the group's title.
    m_fileEdit->setAccessibleName(texts::fileEditName());
    m_fileButton->setAccessibleName(texts::chooseFileName());
    m_folderEdit->setAccessibleName(texts::folderEditName());
    m_folderButton->setAccessibleName(texts::chooseFolderName());
    m_secondsEdit->setAccessibleName(texts::secondsEditName());
    m_countEdit->setAccessibleName(texts::countEditName());
    if (m_fireAtButton)
        m_fireAtButton->setAccessibleName(texts::chooseFireAtName());
    if (m_dateRangeButton)
        m_dateRangeButton->setAccessibleName(texts::chooseDateRangeName());

    // Dropped files belong to the dialog as a whole, not to the edit under the cursor.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

// The visit serves only to get the plan type; the empty plan in m_working is not read. The time
// comes from m_clock, so a clock passed in by the caller decides what a new form shows.
void PlanEditDialog::openAdd()
{
    const SystemTime now = m_clock.localTime();
    std::visit([&](const auto& working) { showForm(PlanEditor::newForm<std::decay_t<decltype(working)>>(now)); },
               m_working);
}

// Copies the record into m_working, where it stays as it was on opening; store() later hands this
// copy to the editor beside the list's current record. For an index outside the list the empty
// plan is shown, and OK closes the dialog without storing while the index remains outside.
void PlanEditDialog::openModify()
{
    std::visit(
        [this](auto& working) {
            using Plan = std::decay_t<decltype(working)>;
            const std::vector<Plan>& list = recordsOf<Plan>(m_plans);
            if (m_index >= 0 && std::size_t(m_index) < list.size())
                working = list[std::size_t(m_index)];
            showForm(PlanEditor::formOf(working));
        },
        m_working);
}

// Fills all controls from the form. m_fireAt and m_range are set before showFireAt and
// showDateRange turn them into text.
void PlanEditDialog::showForm(const PlanForm& form)
{
    m_nameEdit->setText(qtext(form.name));
    (form.folderChecked ? m_folderRadio : m_fileRadio)->setChecked(true);
    m_fileEdit->setText(qtext(form.filePath));
    m_folderEdit->setText(qtext(form.folderPath));
    (form.countChecked ? m_countRadio : m_secondsRadio)->setChecked(true);
    m_secondsEdit->setText(qtext(form.secondsText));
    m_countEdit->setText(qtext(form.countText));
    (form.randomChecked ? m_randomRadio : m_sequentialRadio)->setChecked(true);
    m_fireAt = form.fireAt;
    m_range = form.dateRange;
    // Null where the kind has no such edit.
    for (const auto& [edit, shown] : { std::pair { m_hourEdit, &form.hourText }, std::pair { m_minuteEdit, &form.minuteText },
                                       std::pair { m_dayEdit, &form.dayText } }) {
        if (edit)
            edit->setText(qtext(*shown));
    }
    for (std::size_t day = 0; day < 7; ++day) {
        if (m_weekdayChecks[day])
            m_weekdayChecks[day]->setChecked(form.weekdays[day]);
    }
    if (m_dateRangeCheck)
        m_dateRangeCheck->setChecked(form.limitDateRange);
    // Called directly because toggled is emitted only on a change: a form that matches the
    // template's initial state would otherwise leave the enabled states unset.
    applyContentChoice();
    applyLimitChoice();
    applyDateRangeChoice();
    showDateRange();
    showFireAt();
}

// Changes only what is enabled. The path of the other choice stays in its edit, so switching back
// brings it up again. Both radio buttons call this, and running it twice for one click gives the
// same result.
void PlanEditDialog::applyContentChoice()
{
    const bool folder = m_folderRadio->isChecked();
    m_fileEdit->setEnabled(!folder);
    m_fileButton->setEnabled(!folder);
    m_folderEdit->setEnabled(folder);
    m_folderButton->setEnabled(folder);
    // A single file has no order to choose.
    m_sequentialRadio->setEnabled(folder);
    m_randomRadio->setEnabled(folder);
}

void PlanEditDialog::applyLimitChoice()
{
    const bool byCount = m_countRadio->isChecked();
    m_secondsEdit->setEnabled(!byCount);
    m_countEdit->setEnabled(byCount);
}

void PlanEditDialog::applyDateRangeChoice()
{
    // showForm calls this for every kind, including one-time plans, which have no date range.
    if (!m_dateRangeCheck)
        return;
    const bool limited = m_dateRangeCheck->isChecked();
    m_dateRangeEdit->setEnabled(limited);
    m_dateRangeButton->setEnabled(limited);
}

void PlanEditDialog::chooseFile()
{
    const QString path = FileDialog::getOpenMp3File(this);
    if (!path.isEmpty())
        m_fileEdit->setText(path);
}

void PlanEditDialog::chooseFolder()
{
    const QString path = FileDialog::getExistingFolder(this, texts::chooseMusicFolder());
    if (!path.isEmpty())
        m_folderEdit->setText(path);
}

// The range is kept in m_range and the edit merely displays it; readForm takes the member, not the
// text. Cancelling leaves both unchanged.
void PlanEditDialog::chooseDateRange()
{
    DateRangeDialog dialog(m_range, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_range = dialog.range();
    showDateRange();
}

// Works like chooseDateRange, with m_fireAt as the value that counts.
void PlanEditDialog::chooseDateTime()
{
    DateTimeDialog dialog(m_fireAt, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_fireAt = dialog.value();
    showFireAt();
}

void PlanEditDialog::showDateRange()
{
    if (m_dateRangeEdit)
        m_dateRangeEdit->setText(qtext(formatDateRange(m_range)));
}

void PlanEditDialog::showFireAt()
{
    if (m_fireAtEdit)
        m_fireAtEdit->setText(qtext(formatDateTime(m_fireAt)));
}

// The editor decides from the path alone which edit it belongs to. A refused path changes no
// field.
void PlanEditDialog::handleDroppedPath(const QString& dropped)
{
    const PlacedDrop drop = m_editor.placeDrop(dropped.toStdU16String());
    switch (drop.target) {
    case DropTarget::folderEdit: m_folderEdit->setText(qtext(drop.path)); return;
    case DropTarget::fileEdit: m_fileEdit->setText(qtext(drop.path)); return;
    case DropTarget::refused: refuseDrop(); return;
    }
}

// Without this acceptance Qt would not deliver the drop. Any URL is let in here; whether it is
// usable is decided once it is dropped.
void PlanEditDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PlanEditDialog::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PlanEditDialog::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    // Only the first of several dropped items is used. toLocalFile() gives an empty string for a
    // URL that is not a local file, and the editor then gets that.
    handleDroppedPath(urls.constFirst().toLocalFile());
}

// Reads the disabled fields too, together with the radio buttons that tell which of them count, so
// the choice between them is left to the editor. Fields the kind lacks come out empty or false.
PlanForm PlanEditDialog::readForm() const
{
    PlanForm form;
    form.name = text(m_nameEdit);
    form.folderChecked = m_folderRadio->isChecked();
    form.filePath = text(m_fileEdit);
    form.folderPath = text(m_folderEdit);
    form.countChecked = m_countRadio->isChecked();
    form.secondsText = text(m_secondsEdit);
    form.countText = text(m_countEdit);
    form.randomChecked = m_randomRadio->isChecked();
    form.fireAt = m_fireAt;
    form.hourText = text(m_hourEdit);
    form.minuteText = text(m_minuteEdit);
    form.dayText = text(m_dayEdit);
    // A missing check box counts as unchecked, so for kinds other than weekly all seven are false.
    for (std::size_t day = 0; day < 7; ++day)
        form.weekdays[day] = m_weekdayChecks[day] && m_weekdayChecks[day]->isChecked();
    form.limitDateRange = m_dateRangeCheck && m_dateRangeCheck->isChecked();
    form.dateRange = m_range;
    return form;
}

namespace {

// The switch has no default, so a compiler can warn when a new number is added without a name.
QString numberName(FormNumber number)
{
    switch (number) {
    case FormNumber::dayOfMonth: return texts::numberDayOfMonth();
    case FormNumber::hour: return texts::numberHour();
    case FormNumber::minute: return texts::numberMinute();
    case FormNumber::seconds: return texts::numberSeconds();
    case FormNumber::plays: return texts::numberPlays();
    }
    return {};
}

// Empty when every number was saved as typed.
QString correctionsText(const std::vector<NumberCorrection>& corrections)
{
    if (corrections.empty())
        return {};
    QStringList lines {texts::numbersCorrected()};
    // One line per corrected number, with its name, the text as typed and the value stored. All
    // three go into one arg() call, so a typed "%3" is shown as it is and not replaced.
    for (const NumberCorrection& correction : corrections)
        lines << texts::numberCorrectedLine().arg(numberName(correction.number),
                                                  QString::fromStdU16String(correction.typed),
                                                  QString::number(correction.stored));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The focus is moved before the message is shown, so the field at fault has it once the user is
// back in the dialog. A path is also selected, so that typing replaces it; a refusal about any
// other field leaves the focus alone.
void PlanEditDialog::showRefusal(const EditRefusal& refusal)
{
    if (refusal.field == FormField::name) {
        m_nameEdit->setFocus();
    } else if (refusal.field == FormField::content) {
        // Picks the edit that is enabled under the current choice, as a disabled one cannot take
        // the focus.
        QLineEdit* pathEdit = m_folderRadio->isChecked() ? m_folderEdit : m_fileEdit;
        pathEdit->setFocus();
        pathEdit->selectAll();
    }
    MessageBox::error(this, shownText(refusal.message));
}

void PlanEditDialog::showCorrections(const std::vector<NumberCorrection>& corrections)
{
    if (const QString text = correctionsText(corrections); !text.isEmpty())
        MessageBox::information(this, text);
}

// Replaces the plain accept() of QDialog, so OK closes the dialog only when a record was stored.
// The visit passes the plan as it was opened and selects the store() of its type.
void PlanEditDialog::accept()
{
    const PlanForm form = readForm();
    const bool stored = std::visit([&](const auto& opened) { return store(opened, form); }, m_working);
    if (stored)
        QDialog::accept();
}

// False while the dialog stays open.
template <class Plan>
bool PlanEditDialog::store(const Plan& opened, const PlanForm& form)
{
    // The result's record is dereferenced only after accepted() was tested, here and in the modify
    // branch.
    if (m_mode == EditMode::add) {
        const EditResult<Plan> result = m_editor.add<Plan>(form, m_clock.localTime());
        if (!result.accepted()) {
            showRefusal(result.refusal);
            return false;
        }
        // The record is handed over before the corrections are told, so that message speaks of
        // values already given to the page.
        m_page.appendRecord(*result.record);
        showCorrections(result.corrections);
        return true;
    }

    // Leaves the modify code out for one-time plans at compile time. The constructor has put those
    // in add mode, so they return from the branch above.
    if constexpr (!std::is_same_v<Plan, OncePlan>) {
        const std::vector<Plan>& list = recordsOf<Plan>(m_plans);
        // The index is checked again because the list may have changed while the dialog was open.
        // If the row is gone, reject() closes the dialog as cancelled, and the false result keeps
        // accept() from accepting it afterwards.
        if (m_index < 0 || std::size_t(m_index) >= list.size()) {
            reject();
            return false;
        }
        // The editor gets three things: the form, the record as it was on opening and the record
        // as the list holds it now.
        const EditResult<Plan> result = m_editor.modify(form, opened, list[std::size_t(m_index)]);
        if (!result.accepted()) {
            showRefusal(result.refusal);
            return false;
        }
        m_page.replaceRecord(m_index, *result.record);
        showCorrections(result.corrections);
    }
    return true;
}

// Adds the day types and the sound to a dialog that is already built. Does nothing for one-time
// plans or on a second call, which would otherwise insert the groups twice.
void PlanEditDialog::offerExtras(const PlanExtrasShown& shown)
{
    if (m_kind == PlanKind::once || m_dayTypesGroup)
        return;
    // Kept as the starting point for chosenExtras, so a part that is not offered comes back
    // unchanged.
    m_offered = shown.extras;

    m_dayTypesGroup = new QGroupBox(texts::planDayTypesGroup(), this);
    m_dayTypesGroup->setObjectName(QStringLiteral("dayTypesGroup"));
    auto* grid = new QGridLayout(m_dayTypesGroup);
    grid->setVerticalSpacing(2);
    const auto note = [&](const QString& text) {
        auto* label = new QLabel(text, m_dayTypesGroup);
        label->setObjectName(QStringLiteral("dayTypesNote"));
        label->setWordWrap(true);
        grid->addWidget(label, 0, 0);
    };
    // Without day types on offer the group holds just the reason, and m_dayTypeChecks stays empty.
    if (!shown.extras.dayTypesOffered) {
        note(shown.calendarRefusal);
    } else {
        // A type the plan still names but the calendar no longer lists stays, checked.
        std::vector<std::u16string> types = shown.calendarDayTypes;
        // With A and B in the calendar and B and C in the plan, the boxes are A, B and C, with B
        // and C checked. The calendar's order is kept and leftovers follow. Without them,
        // accepting the dialog would silently drop C from the plan.
        for (const std::u16string& type : shown.extras.dayTypes) {
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        }
        if (types.empty())
            note(texts::noDayTypesYet());
        constexpr int kColumns = 3;
        // Fills row by row: with three columns, the fifth type has i = 4 and lands in row 1,
        // column 1.
        for (std::size_t i = 0; i < types.size(); ++i) {
            auto* check = new QCheckBox(qtext(types[i]), m_dayTypesGroup);
            // The name as the calendar has it: a check box's text may gain a mnemonic.
            check->setProperty("dayType", qtext(types[i]));
            check->setChecked(shown.extras.dayTypes.contains(types[i]));
            m_dayTypeChecks.push_back(check);
            grid->addWidget(check, int(i) / kColumns, int(i) % kColumns);
        }
        // The boxes keep to the top when the sound group beside makes the row tall.
        grid->setRowStretch(grid->rowCount(), 1);
    }

    m_soundGroup = new PlanSoundGroup(this);
    if (shown.extras.soundOffered) {
        m_soundGroup->setSound(shown.extras.sound);
    } else {
        // The group stays visible but disabled. Its title has room for the first line of the
        // reason only; the tooltip carries the whole of it.
        m_soundGroup->setEnabled(false);
        m_soundGroup->setToolTip(shown.soundRefusal);
        m_soundGroup->setTitle(texts::soundGroupTitle() + QStringLiteral(" — ") + shown.soundRefusal.section(QLatin1Char('\n'), 0, 0));
    }

    // Side by side above the buttons, so that the dialog grows by one row only.
    auto* row = new QHBoxLayout;
    row->addWidget(m_dayTypesGroup, 1);
    row->addWidget(m_soundGroup, 1);
    // Inserting at count() - 1 puts the row before the last entry of the dialog's layout: with
    // four entries it becomes number 3, counted from 0, and the old last one moves to 4. std::max
    // guards against a layout without entries.
    if (auto* main = qobject_cast<QBoxLayout*>(layout()))
        main->insertLayout(std::max(0, main->count() - 1), row);
    // findControls turned drops off before these edits existed, so it is done again for them;
    // otherwise they would catch files meant for the dialog.
    for (QLineEdit* edit : m_soundGroup->findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

// Compares the stored property, not the box's visible text. Null when no box stands for that type,
// which includes the time before offerExtras.
QCheckBox* PlanEditDialog::dayTypeCheck(const QString& type) const
{
    for (QCheckBox* check : m_dayTypeChecks) {
        if (check->property("dayType").toString() == type)
            return check;
    }
    return nullptr;
}

// Starts from what was offered and overwrites only the parts the user could change. The day types
// are cleared first, so that unchecking a box removes its type; with no box checked the set is
// empty.
PlanExtras PlanEditDialog::chosenExtras() const
{
    PlanExtras chosen = m_offered;
    if (chosen.dayTypesOffered) {
        chosen.dayTypes.clear();
        for (const QCheckBox* check : m_dayTypeChecks) {
            if (check->isChecked())
                chosen.dayTypes.insert(check->property("dayType").toString().toStdU16String());
        }
    }
    if (chosen.soundOffered && m_soundGroup)
        chosen.sound = m_soundGroup->sound();
    return chosen;
}

} // namespace sonavell
