/*
 * Shows past and upcoming rows in one table and exports or prints them. refresh() takes the past
 * from the two logs and the coming days from the plans, and leaves the result in m_rows; the
 * exports read m_rows and not the table, so they hold what the last refresh showed. The
 * constructor fills the sheet once and a new day count fills it again, while a school calendar set
 * afterwards needs a refresh() of its own.
 */
#include "ui/RunSheetDialog.h"

#include "calendar/Clock.h"
#include "playback/PlanSoundFile.h"
#include "plans/PlanStore.h"
#include "schedule/PlayerState.h"
#include "schedule/Preflight.h"
#include "schedule/SchoolDays.h"
#include "ui/CalendarFiles.h"
#include "ui/DesktopModules.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/RunSheetPrinter.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sonavell {

RunSheetDialog::RunSheetDialog(const PlanStore& plans, const Clock& clock, std::filesystem::path playLog,
                               std::filesystem::path noticeLog, const PreflightMonitor* preflight, QWidget* parent)
    : QDialog(parent)
    , m_plans(plans)
    , m_clock(clock)
    , m_playLog(std::move(playLog))
    , m_noticeLog(std::move(noticeLog))
    , m_preflight(preflight)
{
    // The widgets are built first, the day count is connected next, and refresh() comes last,
    // because it needs both the day box and the table.
    setObjectName(QStringLiteral("runSheetDialog"));
    setWindowTitle(texts::runSheetTitle());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* daysLabel = new QLabel(texts::runSheetDays(), this);
    top->addWidget(daysLabel);
    m_days = new QSpinBox(this);
    daysLabel->setBuddy(m_days); // names the box for assistive technology
    m_days->setObjectName(QStringLiteral("daysBox"));
    m_days->setRange(1, 31);
    m_days->setValue(kDefaultDays);
    top->addWidget(m_days);
    top->addStretch();
    auto button = [this, top](const QString& text, const char* name, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default; without this, Enter in the day box could
        // start an export.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        top->addWidget(b);
    };
    button(texts::runSheetExportCsv(), "exportCsvButton", [this] { exportCsv(); });
    button(texts::runSheetExportCalendar(), "exportCalendarButton", [this] { exportCalendar(); });
    button(texts::runSheetPdf(), "exportPdfButton", [this] { exportPdf(); });
    button(texts::runSheetPrint(), "printButton", [this] { print(); });
    layout->addLayout(top);

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("sheetTable"));
    m_table->setAccessibleName(texts::runSheetTitle());
    m_table->setColumnCount(6);
    // The translated text must hold six names separated by commas, in the order of the cells that
    // refresh() writes.
    m_table->setHorizontalHeaderLabels(texts::runSheetColumns().split(QLatin1Char(',')));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it as rejected and not as accepted.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(close);

    connect(m_days, &QSpinBox::valueChanged, this, &RunSheetDialog::refresh);
    resize(900, 560);
    refresh();
}

// Rebuilds the whole sheet. Without a preflight monitor the warnings come from the player's state
// file, and a state that cannot be read counts as an empty one. The past rows stand before the
// upcoming ones.
void RunSheetDialog::refresh()
{
    // Read once, so that the past rows, the warnings from the state file and the upcoming rows all
    // refer to the same moment.
    const SystemTime now = m_clock.localTime();
    QList<RunSheetRow> rows = pastRows(m_playLog, m_noticeLog, now);
    // The player's own checks, or those of the service that plays while this window edits,
    // as its state file beside the notice log has them.
    const std::vector<StandingWarning> warnings = m_preflight
        ? m_preflight->standingWarnings()
        : standingWarningsOf(readPlayerState(playerStatePath(m_noticeLog.parent_path())).value_or(PlayerState {}), now);
    // The sounds as their file holds them: the service plays by it while this window edits.
    const PlanSounds sounds = loadPlanSounds(m_plans.planFolder()).sounds;
    rows.append(upcomingRows(m_plans, now, m_days->value(), warnings, calendarInUse(m_schoolDays), &sounds));
    // The window and its exports show the rows in the program's language.
    m_rows = shownRows(rows);
    // Going through zero rows deletes the old items together with their selection, so nothing of
    // the previous sheet is left over.
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_rows.size()));
    const QColor pastColor(0x70, 0x70, 0x70);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const RunSheetRow& row = m_rows[i];
        // The order must match the header labels, and the count must match the column count set in
        // the constructor.
        const QString cells[] = {row.time, row.kind, row.name, row.content, row.limit, row.status};
        for (int column = 0; column < 6; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Past rows are greyed; upcoming ones keep the table's own text colour.
            if (!row.upcoming)
                item->setForeground(pastColor);
            // The table takes ownership of the item.
            m_table->setItem(i, column, item);
        }
    }
    // Comes after the filling, as the widths are measured from the cells; the last column still
    // stretches over the space left.
    m_table->resizeColumnsToContents();
}

// Writes by way of QSaveFile: the bytes go to a temporary file that takes the target's place only
// on commit(). If opening, writing or committing fails, or fewer bytes are written than given, a
// file already at that path keeps its content, and the user sees the reason.
bool RunSheetDialog::writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    MessageBox::error(this, texts::writeFileFailed().arg(path, file.errorString()));
    return false;
}

bool RunSheetDialog::exportCsv()
{
    const QString path = FileDialog::getSaveFileName(this, texts::runSheetExportCsv(), texts::runSheetCsvFilter(),
                                                     QStringLiteral("csv"));
    // False stands for a cancelled dialog as well as a failed write; only the failure shows a
    // message, from writeFile().
    return !path.isEmpty() && writeFile(path, runSheetCsv(m_rows));
}

bool RunSheetDialog::exportCalendar()
{
    // Looked up before the file dialog, so that nobody picks a path for an export that cannot run.
    const CalendarFiles* files = calendarFiles();
    if (!files) {
        MessageBox::error(this, texts::componentsMissing());
        return false;
    }
    const QString path = FileDialog::getSaveFileName(this, texts::runSheetExportCalendar(),
                                                     texts::runSheetCalendarFilter(), QStringLiteral("ics"));
    // The rows are those of the last refresh, but the time passed along is that of the export.
    return !path.isEmpty() && writeFile(path, runSheetCalendar(*files, m_rows, m_clock.localTime()));
}

// Returns null after telling the user that the component is missing, so callers just stop without
// a message of their own.
const RunSheetPrinter* RunSheetDialog::printer()
{
    const RunSheetPrinter* printer = runSheetPrinter();
    if (!printer)
        MessageBox::error(this, texts::componentsMissing());
    return printer;
}

bool RunSheetDialog::exportPdf()
{
    const QString path = FileDialog::getSaveFileName(this, texts::runSheetPdf(), texts::runSheetPdfFilter(),
                                                     QStringLiteral("pdf"));
    // The path is asked for first here, so a cancelled dialog ends the export before any message
    // about the component can appear.
    if (path.isEmpty())
        return false;
    const RunSheetPrinter* pdf = printer();
    if (!pdf)
        return false;
    // The same HTML goes to the PDF and to the printer, so both show the same sheet.
    pdf->writePdf(runSheetHtml(m_rows, texts::runSheetTitle()), path);
    return true;
}

void RunSheetDialog::print()
{
    // The printer's null case has already been reported by printer(); nothing more is to be done
    // here.
    if (const RunSheetPrinter* paper = printer())
        paper->print(runSheetHtml(m_rows, texts::runSheetTitle()), this);
}

// Runs the dialog modally and returns when it closes. The dialog lives on this stack frame, so
// what is passed in has to last only for this call.
void runRunSheetDialog(const PlanStore& plans, const Clock& clock, const std::filesystem::path& playLog,
                       const std::filesystem::path& noticeLog, const PreflightMonitor* preflight, QWidget* owner,
                       const SchoolDays* days)
{
    RunSheetDialog dialog(plans, clock, playLog, noticeLog, preflight, owner);
    if (days) {
        dialog.setSchoolDays(days);
        // The constructor has already filled the sheet without a school calendar; this fills it
        // again with the one just set. With no calendar given, the first filling stands.
        dialog.refresh();
    }
    dialog.exec();
}

} // namespace sonavell
