#pragma once
// "播放日程": every occurrence of the coming days (1 to 31) in the order it will play, with
// its status, below what the logs say about the past week; exported as CSV or iCalendar, and
// printed or written as PDF.

#include "ui/RunSheetRows.h"

#include <QDialog>

#include <filesystem>

class QSpinBox;
class QTableWidget;

namespace sonavell {

class Clock;
class RunSheetPrinter;
class PlanStore;
class PreflightMonitor;
class SchoolDays;

class RunSheetDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultDays = 7;

    RunSheetDialog(const PlanStore& plans, const Clock& clock, std::filesystem::path playLog,
                   std::filesystem::path noticeLog, const PreflightMonitor* preflight, QWidget* parent = nullptr);

    QSpinBox* daysBox() const { return m_days; }
    QTableWidget* table() const { return m_table; }
    // As the table shows them and the exports write them.
    const QList<RunSheetRow>& rows() const { return m_rows; }

    void refresh();
    // The school's calendar the player rings by; without one the days are shown as without a calendar.
    void setSchoolDays(const SchoolDays* days) { m_schoolDays = days; }
    // Each asks for a file name and writes it; false when cancelled or the write failed (a
    // message says why).
    bool exportCsv();
    bool exportCalendar();
    bool exportPdf();
    void print();

private:
    bool writeFile(const QString& path, const QByteArray& bytes);
    // Null, after saying so, when the print module is missing.
    const RunSheetPrinter* printer();

    const PlanStore& m_plans;
    const Clock& m_clock;
    std::filesystem::path m_playLog;
    std::filesystem::path m_noticeLog;
    const PreflightMonitor* m_preflight;
    const SchoolDays* m_schoolDays = nullptr;
    QSpinBox* m_days = nullptr;
    QTableWidget* m_table = nullptr;
    QList<RunSheetRow> m_rows;
};

// Opens the dialog for the running program, modal.
void runRunSheetDialog(const PlanStore& plans, const Clock& clock, const std::filesystem::path& playLog,
                       const std::filesystem::path& noticeLog, const PreflightMonitor* preflight, QWidget* owner,
                       const SchoolDays* days = nullptr);

} // namespace sonavell
