#pragma once
// The dialog in which the user adds a plan of any kind, or changes a daily, weekly or
// monthly plan. On OK it hands what the user entered to the plan editor, shows the editor's
// message when the entry is refused, or hands the record to the page and closes with
// QDialog::Accepted; the page then saves. Files dropped on it fill the file or folder edit.

#include "calendar/SystemTime.h"
#include "editing/PlanEditor.h"
#include "plans/PlanKind.h"
#include "ui/EditMode.h"
#include "ui/WindowEdits.h"

#include <QDialog>

#include <array>
#include <functional>
#include <variant>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sonavell {

class Clock;
class PlanEditTarget;
class PlanSoundGroup;
class PlanStore;

class PlanEditDialog : public QDialog {
    Q_OBJECT
public:
    // `kind` is once, everyday, everyweek or everymonth; a one-time plan has only the add
    // variant. `index` is the record's position in its list (modify only); it must be valid.
    PlanEditDialog(PlanKind kind, EditMode mode, int index, const PlanStore& plans, const Clock& clock, PlanEditTarget& page,
                   QWidget* parent = nullptr);
    ~PlanEditDialog() override;

    PlanKind kind() const { return m_kind; }
    EditMode mode() const { return m_mode; }

    // A dropped path (only the first dropped item counts): an existing folder fills the
    // folder edit, an ".mp3" file in any case the file edit, anything else sounds the alert.
    // The checked content radio never changes.
    void handleDroppedPath(const QString& path);

    // What a refused drop does instead of the alert sound; tests set a recorder. An empty
    // function restores the alert sound.
    static void setRefusedDropAction(std::function<void()> action);

    void accept() override;

    // A daily, weekly or monthly plan's day types and sound, below its other settings: the
    // calendar's types as check boxes (none checked: all of them), and the "声音" group. A
    // file that does not read is named instead, and its part stays as the file has it.
    void offerExtras(const PlanExtrasShown& shown);
    // What the user chose there (nothing offered before offerExtras).
    PlanExtras chosenExtras() const;
    QGroupBox* dayTypesGroup() const { return m_dayTypesGroup; }
    QCheckBox* dayTypeCheck(const QString& type) const;
    PlanSoundGroup* soundGroup() const { return m_soundGroup; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using Working = std::variant<OncePlan, EverydayPlan, EveryweekPlan, EverymonthPlan>;

    void loadTemplate();
    void findControls();
    void openAdd();
    void openModify();
    void showForm(const PlanForm& form);
    void applyContentChoice();
    void applyLimitChoice();
    void applyDateRangeChoice();
    void chooseFile();
    void chooseFolder();
    void chooseDateRange();
    void chooseDateTime();
    void showDateRange();
    void showFireAt();
    PlanForm readForm() const;
    void showRefusal(const EditRefusal& refusal);
    // The numbers saved other than typed, in a message; nothing when there are none.
    void showCorrections(const std::vector<NumberCorrection>& corrections);
    template <class Plan> bool store(const Plan& opened, const PlanForm& form);

    PlanKind m_kind;
    EditMode m_mode;
    int m_index;
    const PlanStore& m_plans;
    const Clock& m_clock;
    PlanEditTarget& m_page;
    PlanEditor m_editor;

    // The record being edited as it was at opening (zero-filled for an add dialog), the
    // working date range of a periodic plan and the working time of a one-time plan.
    Working m_working;
    DateRange m_range;
    SystemTime m_fireAt;

    QLineEdit* m_nameEdit = nullptr;
    QRadioButton* m_fileRadio = nullptr;
    QLineEdit* m_fileEdit = nullptr;
    QPushButton* m_fileButton = nullptr;
    QRadioButton* m_folderRadio = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_folderButton = nullptr;
    QRadioButton* m_secondsRadio = nullptr;
    QLineEdit* m_secondsEdit = nullptr;
    QRadioButton* m_countRadio = nullptr;
    QLineEdit* m_countEdit = nullptr;
    QRadioButton* m_sequentialRadio = nullptr;
    QRadioButton* m_randomRadio = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    // Kind-specific; null where the kind has no such control.
    QLineEdit* m_fireAtEdit = nullptr;
    QPushButton* m_fireAtButton = nullptr;
    QLineEdit* m_dayEdit = nullptr;
    QLineEdit* m_hourEdit = nullptr;
    QLineEdit* m_minuteEdit = nullptr;
    std::array<QCheckBox*, 7> m_weekdayChecks {}; // indexed like dayOfWeek: 0 = Sunday
    QCheckBox* m_dateRangeCheck = nullptr;
    QLineEdit* m_dateRangeEdit = nullptr;
    QPushButton* m_dateRangeButton = nullptr;
    // Null until offerExtras.
    QGroupBox* m_dayTypesGroup = nullptr;
    std::vector<QCheckBox*> m_dayTypeChecks;
    PlanSoundGroup* m_soundGroup = nullptr;
    PlanExtras m_offered;
};

} // namespace sonavell
