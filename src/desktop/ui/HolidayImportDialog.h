#pragma once
// The preview of a holiday import: the ranges an iCalendar file gives, each with a check
// box; those the list already holds are shown unchecked. The span within which recurring
// events are expanded can be changed here. Nothing is changed until the page adds the
// checked ranges.

#include "ical/HolidayImport.h"
#include "plans/PlanRecords.h"

#include <QDialog>

#include <string>
#include <vector>

class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace sonavell {

class CalendarFiles;

class HolidayImportDialog : public QDialog {
    Q_OBJECT
public:
    // `calendarText` is the file's content; `list` the holiday list as it stands now. `files`
    // reads it, and must outlive the dialog.
    HolidayImportDialog(const CalendarFiles& files, std::string calendarText, const QString& fileName, std::vector<HolidayRange> list,
                        const ical::ImportSpan& span, QWidget* parent = nullptr);
    ~HolidayImportDialog() override;

    // The import for the span now chosen; its error when it gave nothing.
    const ical::HolidayImport& result() const { return m_import; }
    // The checked ranges, in date order.
    std::vector<ical::Holiday> checkedHolidays() const;

private:
    void reimport();
    void updateSummary();

    const CalendarFiles& m_files;
    std::string m_calendarText;
    std::vector<HolidayRange> m_list;
    ical::HolidayImport m_import;
    QTreeWidget* m_tree = nullptr;
    QDateEdit* m_spanStart = nullptr;
    QDateEdit* m_spanEnd = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_okButton = nullptr;
};

class AppContext;

// The calendar module, or null after a message that says it is missing.
const CalendarFiles* calendarFilesOrMessage(QWidget* owner);

// "从日历文件导入…": asks for a file, refuses bad input with a message, otherwise shows the
// preview. The ranges checked when "添加" was pressed, in date order; none when cancelled or
// refused. The page appends them and saves, as after any change.
std::vector<ical::Holiday> chooseHolidaysToImport(AppContext& app, QWidget* owner);

// "导出为日历文件…": asks where, and writes the holiday list as one all-day event per range.
void runHolidayExport(AppContext& app, QWidget* owner);

} // namespace sonavell
