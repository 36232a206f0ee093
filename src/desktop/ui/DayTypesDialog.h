#pragma once
// The editor of the school calendar's day types: the types themselves (added, renamed and
// deleted wherever they are named, the plans' included, after a question that says what a
// deletion touches), each weekday's default type and the rotation of weeks. It edits a copy;
// the calendar page saves it on OK.

#include "schedule/SchoolCalendar.h"

#include <QDate>
#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QGridLayout;
class QScrollArea;

namespace sonavell {

class PlanStore;

class DayTypesDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxRotationWeeks = 8;

    // `today`: where a new rotation starts (its week).
    DayTypesDialog(const SchoolCalendar& calendar, const PlanStore& plans, QDate today, QWidget* parent = nullptr);

    // The calendar as the dialog's controls have it now.
    SchoolCalendar calendar() const;

    QListWidget* typeList() const { return m_types; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* weekdayChoice(unsigned weekday) const { return m_weekdays[weekday % 7]; }
    QCheckBox* rotationCheck() const { return m_rotation; }
    QSpinBox* rotationWeeks() const { return m_weekCount; }
    // The rotation's choice for week `week` and the weekday.
    QComboBox* rotationChoice(int week, unsigned weekday) const;

    // The buttons' work; false, with a message, when refused.
    bool addType(const QString& name);
    bool renameSelected(const QString& name);
    bool deleteSelected();

private:
    // The controls shown anew from m_calendar.
    void showCalendar();
    void fillChoice(QComboBox* choice, const std::u16string& current) const;
    void showRotationRows();
    // The choices' values into m_calendar, before a change of the types.
    void takeChoices();
    bool nameAcceptable(const QString& name);

    SchoolCalendar m_calendar;
    const PlanStore& m_plans;
    QListWidget* m_types = nullptr;
    QLineEdit* m_name = nullptr;
    std::array<QComboBox*, 7> m_weekdays {};
    QCheckBox* m_rotation = nullptr;
    QDateEdit* m_anchor = nullptr;
    QSpinBox* m_weekCount = nullptr;
    QCheckBox* m_holidayWeeksCount = nullptr;
    QScrollArea* m_rotationArea = nullptr;
    QGridLayout* m_rotationGrid = nullptr;
    // By week, Sunday first.
    std::vector<std::array<QComboBox*, 7>> m_rotationChoices;
};

// "日类型：正常日、考试日；周一 正常日 …；轮换：2 周，自 2025-09-01": what the dialog edits, in the
// audit log's Chinese.
QString calendarSummary(const SchoolCalendar& calendar);

} // namespace sonavell
