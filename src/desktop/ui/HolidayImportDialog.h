#pragma once
// The preview of a holiday import: the ranges an iCalendar file gives, and below them the
// make-up workdays (调休上班) it marks, each with a check box; those the holiday list or the
// school calendar already holds are shown unchecked. The span within which recurring events
// are expanded can be changed here. Nothing is changed until "添加": then the checked
// make-up workdays go into the school calendar, and the page adds the checked ranges.

#include "ical/HolidayImport.h"
#include "plans/PlanRecords.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace sonavell {

class CalendarFiles;
struct SchoolCalendar;

class HolidayImportDialog : public QDialog {
    Q_OBJECT
public:
    // `calendarText` is the file's content; `list` the holiday list as it stands now. `files`
    // reads it, and must outlive the dialog.
    // `calendar` is the school calendar as it stands, whose make-up workdays are shown
    // unchecked; imported ones ring as `makeupWeekday` (0 = Sunday ... 6) unless the file
    // names their weekday.
    HolidayImportDialog(const CalendarFiles& files, std::string calendarText, const QString& fileName, std::vector<HolidayRange> list,
                        const ical::ImportSpan& span, QWidget* parent = nullptr);
    HolidayImportDialog(const CalendarFiles& files, std::string calendarText, const QString& fileName, std::vector<HolidayRange> list,
                        const SchoolCalendar& calendar, unsigned makeupWeekday, const ical::ImportSpan& span,
                        QWidget* parent = nullptr);
    ~HolidayImportDialog() override;

    // The import for the span now chosen; its error when it gave nothing.
    const ical::HolidayImport& result() const { return m_import; }
    // The checked ranges, in date order.
    std::vector<ical::Holiday> checkedHolidays() const;
    // The checked make-up workdays, in date order.
    std::vector<ical::Workday> checkedWorkdays() const;

private:
    void reimport();
    void updateSummary();

    const CalendarFiles& m_files;
    std::string m_calendarText;
    std::vector<HolidayRange> m_list;
    std::unique_ptr<SchoolCalendar> m_calendar;
    unsigned m_makeupWeekday = 1;
    ical::HolidayImport m_import;
    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_makeupTree = nullptr;
    QLabel* m_makeupLabel = nullptr;
    QDateEdit* m_spanStart = nullptr;
    QDateEdit* m_spanEnd = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_okButton = nullptr;
};

class AppContext;

// The calendar module, or null after a message that says it is missing.
const CalendarFiles* calendarFilesOrMessage(QWidget* owner);

// "从日历文件导入…": asks for a file, refuses bad input with a message, otherwise shows the
// preview. On "添加" it saves the checked make-up workdays into the school calendar (beside
// what it holds) and gives the checked ranges, in date order; none when cancelled or
// refused. The page appends them and saves, as after any change.
std::vector<ical::Holiday> chooseHolidaysToImport(AppContext& app, QWidget* owner);

// "导出为日历文件…": asks where, and writes the holiday list as one all-day event per range,
// and the school calendar's make-up workdays as working days.
void runHolidayExport(AppContext& app, QWidget* owner);

} // namespace sonavell
