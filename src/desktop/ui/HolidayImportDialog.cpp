#include "ui/HolidayImportDialog.h"

#include "context/AppContext.h"
#include "editing/PlanEditor.h"
#include "ui/CalendarFiles.h"
#include "ui/CoreTexts.h"
#include "ui/DesktopModules.h"
#include "plans/Folders.h"
#include "ui/DatePicker.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"
#include "ui_HolidayImportDialog.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>

namespace sonavell {
namespace {

constexpr int kHolidayIndexRole = Qt::UserRole;

QDate toQDate(const ical::Day& day)
{
    return QDate(day.year, day.month, day.day);
}

ical::Day dayOf(const QDate& date)
{
    return {date.year(), date.month(), date.day()};
}

std::filesystem::path pathOf(const QString& file)
{
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

} // namespace

HolidayImportDialog::HolidayImportDialog(const CalendarFiles& files, std::string calendarText, const QString& fileName,
                                         std::vector<HolidayRange> list, const ical::ImportSpan& span,
                                         QWidget* parent)
    : QDialog(parent)
    , m_files(files)
    , m_calendarText(std::move(calendarText))
    , m_list(std::move(list))
{
    Ui::HolidayImportDialog ui;
    ui.setupUi(this);
    m_tree = ui.holidayTree;
    m_spanStart = ui.spanStartPicker;
    m_spanEnd = ui.spanEndPicker;
    m_summary = ui.summaryLabel;
    m_okButton = ui.okButton;
    ui.fileLabel->setText(texts::importCalendarFile().arg(QDir::toNativeSeparators(fileName)));
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(false);
    prepareDatePicker(m_spanStart);
    prepareDatePicker(m_spanEnd);
    m_spanStart->setDate(toQDate(span.first));
    m_spanEnd->setDate(toQDate(span.last));

    connect(ui.okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_spanStart, &QDateEdit::dateChanged, this, &HolidayImportDialog::reimport);
    connect(m_spanEnd, &QDateEdit::dateChanged, this, &HolidayImportDialog::reimport);
    connect(m_tree, &QTreeWidget::itemChanged, this, &HolidayImportDialog::updateSummary);
    reimport();
}

HolidayImportDialog::~HolidayImportDialog() = default;

void HolidayImportDialog::reimport()
{
    const ical::ImportSpan span {dayOf(m_spanStart->date()), dayOf(m_spanEnd->date())};
    if (span.last < span.first)
        m_import = {};
    else
        m_import = m_files.importHolidays(m_calendarText, span);

    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    const std::vector<bool> isHeld = m_files.heldInList(m_list, m_import.holidays);
    for (std::size_t k = 0; k < m_import.holidays.size(); ++k) {
        const ical::Holiday& holiday = m_import.holidays[k];
        const bool held = isHeld[k];
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromStdU16String(holiday.name));
        item->setText(1, QString::fromStdU16String(m_files.formatDay(holiday.first)));
        item->setText(2, QString::fromStdU16String(m_files.formatDay(holiday.last)));
        item->setText(3, held ? texts::alreadyInList() : QString());
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, held ? Qt::Unchecked : Qt::Checked);
        item->setData(0, kHolidayIndexRole, qulonglong(k));
    }
    updateSummary();
}

void HolidayImportDialog::updateSummary()
{
    int checked = 0;
    int held = 0;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_tree->topLevelItem(row);
        checked += item->checkState(0) == Qt::Checked;
        held += !item->text(3).isEmpty();
    }
    if (m_spanEnd->date() < m_spanStart->date())
        m_summary->setText(shownText(kEndBeforeStartMessage));
    else if (m_import.error)
        m_summary->setText(QString::fromStdU16String(m_files.messageOf(m_import.error, calendarTexts())));
    else
        m_summary->setText(texts::importChecked().arg(checked).arg(m_tree->topLevelItemCount()).arg(held));
    m_okButton->setEnabled(checked > 0);
}

std::vector<ical::Holiday> HolidayImportDialog::checkedHolidays() const
{
    std::vector<ical::Holiday> checked;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_tree->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            checked.push_back(m_import.holidays[item->data(0, kHolidayIndexRole).toULongLong()]);
    }
    return checked;
}

const CalendarFiles* calendarFilesOrMessage(QWidget* owner)
{
    const CalendarFiles* files = calendarFiles();
    if (!files)
        MessageBox::error(owner, texts::componentsMissing());
    return files;
}

std::vector<ical::Holiday> chooseHolidaysToImport(AppContext& app, QWidget* owner)
{
    const QString file = FileDialog::getOpenCalendarFile(owner);
    if (file.isEmpty())
        return {};
    const CalendarFiles* files = calendarFilesOrMessage(owner);
    if (!files)
        return {};
    ical::CalendarFileText source = files->readCalendarFile(pathOf(file));
    const ical::ImportSpan span = files->defaultSpan(app.clock.localTime().wYear);
    const ical::ImportError error = source.error ? source.error : files->importHolidays(source.bytes, span).error;
    // A file with nothing in the default span still opens, so that the span can be widened.
    if (error && error.problem != ical::ImportProblem::nothingToImport) {
        MessageBox::error(owner, QString::fromStdU16String(files->messageOf(error, calendarTexts())));
        return {};
    }

    HolidayImportDialog dialog(*files, std::move(source.bytes), file, std::as_const(app.plans).holiday(), span, owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.checkedHolidays();
}

void runHolidayExport(AppContext& app, QWidget* owner)
{
    const std::vector<HolidayRange>& list = std::as_const(app.plans).holiday();
    if (list.empty())
        return;
    const QString suggested = QDir(QFile::decodeName(documentsFolder().c_str())).filePath(texts::exportCalendarFileName());
    const QString file = FileDialog::getSaveCalendarFile(owner, suggested);
    if (file.isEmpty())
        return;
    const CalendarFiles* files = calendarFilesOrMessage(owner);
    if (!files)
        return;
    const ical::CalendarHeader header {texts::tabHoliday().toStdU16String(), app.clock.localTime()};
    const int error = files->writeCalendarFile(pathOf(file), header, files->calendarEventsOf(list));
    if (error != 0) {
        MessageBox::error(owner, texts::writeFileFailed().arg(QDir::toNativeSeparators(file),
                                                              QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    MessageBox::information(owner, texts::exportDone().arg(list.size()).arg(QDir::toNativeSeparators(file)));
}

} // namespace sonavell
