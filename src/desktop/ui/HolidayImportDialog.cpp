/*
 * Turns the events of a calendar file into two lists of check boxes, and writes the holiday list
 * out as such a file. chooseHolidaysToImport reads the file, tries it once for errors and hands
 * its bytes to the dialog. There each change of the span reruns reimport, which refills both
 * trees, and each tick reruns updateSummary, which sets the text and the OK button. A row keeps
 * its index into m_import, so the trees and m_import must be rebuilt together. Checked make-up
 * workdays are saved before the checked ranges are returned to the caller.
 */
#include "ui/HolidayImportDialog.h"

#include "context/AppContext.h"
#include "editing/PlanEditor.h"
#include "ui/CalendarFiles.h"
#include "ui/CoreTexts.h"
#include "ui/DesktopModules.h"
#include "plans/Folders.h"
#include "schedule/SchoolCalendarFile.h"
#include "system/Settings.h"
#include "ui/DatePicker.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/WindowEdits.h"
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
#include <optional>

namespace sonavell {
namespace {

// Set on column 0 of each row: its index into m_import.holidays or, in the make-up tree, into
// m_import.workdays.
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
    : HolidayImportDialog(files, std::move(calendarText), fileName, std::move(list), SchoolCalendar {}, 1, span, parent)
{
}

// The text, the list and the calendar are kept as the dialog's own copies, because reimport needs
// them again after each change of the span. The weekday is reduced modulo 7, so 7 becomes 0
// (Sunday) and 8 becomes 1.
HolidayImportDialog::HolidayImportDialog(const CalendarFiles& files, std::string calendarText, const QString& fileName,
                                         std::vector<HolidayRange> list, const SchoolCalendar& calendar,
                                         unsigned makeupWeekday, const ical::ImportSpan& span, QWidget* parent)
    : QDialog(parent)
    , m_files(files)
    , m_calendarText(std::move(calendarText))
    , m_list(std::move(list))
    , m_calendar(std::make_unique<SchoolCalendar>(calendar))
    , m_makeupWeekday(makeupWeekday % 7)
{
    Ui::HolidayImportDialog ui;
    ui.setupUi(this);
    m_tree = ui.holidayTree;
    m_makeupTree = ui.makeupTree;
    m_makeupLabel = ui.makeupLabel;
    m_makeupTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_makeupTree->header()->setStretchLastSection(false);
    m_spanStart = ui.spanStartPicker;
    m_spanEnd = ui.spanEndPicker;
    m_summary = ui.summaryLabel;
    m_okButton = ui.okButton;
    ui.fileLabel->setText(texts::importCalendarFile().arg(QDir::toNativeSeparators(fileName)));
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setStretchLastSection(false);
    prepareDatePicker(m_spanStart);
    prepareDatePicker(m_spanEnd);
    // Both dates are set before the signals are connected; otherwise the first setDate would start
    // an import with the other end of the span not yet set.
    m_spanStart->setDate(toQDate(span.first));
    m_spanEnd->setDate(toQDate(span.last));

    connect(ui.okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_spanStart, &QDateEdit::dateChanged, this, &HolidayImportDialog::reimport);
    connect(m_spanEnd, &QDateEdit::dateChanged, this, &HolidayImportDialog::reimport);
    connect(m_tree, &QTreeWidget::itemChanged, this, &HolidayImportDialog::updateSummary);
    connect(m_makeupTree, &QTreeWidget::itemChanged, this, &HolidayImportDialog::updateSummary);
    reimport();
}

// Defined here, where SchoolCalendar is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
HolidayImportDialog::~HolidayImportDialog() = default;

// Imports the kept text anew for the span now in the pickers and rebuilds both trees from the
// result. Ticks the user set before are lost, as each row starts from its held state again.
void HolidayImportDialog::reimport()
{
    const ical::ImportSpan span {dayOf(m_spanStart->date()), dayOf(m_spanEnd->date())};
    // Reversed dates give an empty import without reading the text; a span of one day, with both
    // dates equal, is still imported.
    if (span.last < span.first)
        m_import = {};
    else
        m_import = m_files.importHolidays(m_calendarText, span);

    // Filling a row emits itemChanged, and updateSummary would then count half-built trees. The
    // blocker lasts to the end of the function, where one direct call does the counting.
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
        // Held ranges start unchecked but stay checkable, so the user can tick one nonetheless.
        item->setCheckState(0, held ? Qt::Unchecked : Qt::Checked);
        item->setData(0, kHolidayIndexRole, qulonglong(k));
    }

    const QSignalBlocker quietMakeup(m_makeupTree);
    m_makeupTree->clear();
    const std::vector<bool> isHeldWorkday = m_files.heldInCalendar(*m_calendar, m_import.workdays);
    for (std::size_t k = 0; k < m_import.workdays.size(); ++k) {
        const ical::Workday& workday = m_import.workdays[k];
        const bool held = isHeldWorkday[k];
        auto* item = new QTreeWidgetItem(m_makeupTree);
        item->setText(0, QString::fromStdU16String(workday.name));
        item->setText(1, QString::fromStdU16String(m_files.formatDay(workday.day)));
        // The weekday the file names comes first, then the dialog's: with m_makeupWeekday 1, a
        // workday without one shows Monday, and one marked 5 shows Friday.
        item->setText(2, texts::makeupRingsAs(workday.ringsAsWeekday.value_or(m_makeupWeekday)));
        item->setText(3, held ? texts::alreadyInSchoolCalendar() : QString());
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, held ? Qt::Unchecked : Qt::Checked);
        item->setData(0, kHolidayIndexRole, qulonglong(k));
    }
    m_makeupLabel->setVisible(!m_import.workdays.empty());
    m_makeupTree->setVisible(!m_import.workdays.empty());
    updateSummary();
}

void HolidayImportDialog::updateSummary()
{
    struct Counts {
        int checked = 0;
        int held = 0;
    };
    auto countsOf = [](const QTreeWidget* tree) {
        Counts counts;
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = tree->topLevelItem(row);
            counts.checked += item->checkState(0) == Qt::Checked;
            // Held rows are told by the text in column 3, so that column must stay empty in the
            // others.
            counts.held += !item->text(3).isEmpty();
        }
        return counts;
    };
    const Counts holidays = countsOf(m_tree);
    const Counts workdays = countsOf(m_makeupTree);
    // The reversed span is tested first, since reimport then skips the import and m_import cannot
    // tell why it is empty.
    if (m_spanEnd->date() < m_spanStart->date()) {
        m_summary->setText(shownText(kEndBeforeStartMessage));
    } else if (m_import.error) {
        m_summary->setText(QString::fromStdU16String(m_files.messageOf(m_import.error, calendarTexts())));
    } else {
        // Checked, total, held: of 5 ranges with 2 held, the untouched preview passes 3, 5 and 2.
        QString text = texts::importChecked().arg(holidays.checked).arg(m_tree->topLevelItemCount()).arg(holidays.held);
        if (m_makeupTree->topLevelItemCount() > 0)
            text += u'\n'
                + texts::importMakeupChecked().arg(workdays.checked).arg(m_makeupTree->topLevelItemCount()).arg(workdays.held);
        m_summary->setText(text);
    }
    // Either tree is enough: one checked workday enables the button even with no range checked.
    m_okButton->setEnabled(holidays.checked + workdays.checked > 0);
}

// Uses each checked row's stored index to fetch the full record from m_import, rather than reading
// back the shown texts. The indexes hold because only reimport changes m_import, and it refills
// the trees each time.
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

std::vector<ical::Workday> HolidayImportDialog::checkedWorkdays() const
{
    std::vector<ical::Workday> checked;
    for (int row = 0; row < m_makeupTree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_makeupTree->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            checked.push_back(m_import.workdays[item->data(0, kHolidayIndexRole).toULongLong()]);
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

// Every early return gives an empty vector, as does a preview accepted with only workdays checked;
// the caller sees no difference between them.
std::vector<ical::Holiday> chooseHolidaysToImport(AppContext& app, QWidget* owner)
{
    const QString file = FileDialog::getOpenCalendarFile(owner);
    if (file.isEmpty())
        return {};
    const CalendarFiles* files = calendarFilesOrMessage(owner);
    if (!files)
        return {};
    ical::CalendarFileText source = files->readCalendarFile(pathOf(file));
    const ical::ImportSpan span = files->defaultSpan(app.clock.localTime().year);
    // A trial run over the default span, only for its error; the dialog imports again itself. It
    // must come before source.bytes is moved into the dialog.
    const ical::ImportError error = source.error ? source.error : files->importHolidays(source.bytes, span).error;
    // A file with nothing in the default span still opens, so that the span can be widened.
    if (error && error.problem != ical::ImportProblem::nothingToImport) {
        MessageBox::error(owner, QString::fromStdU16String(files->messageOf(error, calendarTexts())));
        return {};
    }

    const std::filesystem::path& planFolder = app.plans.planFolder();
    const std::optional<SchoolCalendar> calendar = schoolCalendarOrMessage(planFolder, owner);
    if (!calendar)
        return {};
    const unsigned makeupWeekday = settings::makeupWeekday().weekday;
    HolidayImportDialog dialog(*files, std::move(source.bytes), file, std::as_const(app.plans).holiday(), *calendar,
                               makeupWeekday, span, owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};

    if (const std::vector<ical::Workday> workdays = dialog.checkedWorkdays(); !workdays.empty()) {
        // Read again: the file may have changed while the preview was open.
        std::optional<SchoolCalendar> changed = schoolCalendarOrMessage(planFolder, owner);
        if (!changed)
            return {};
        files->addMakeupWorkdays(*changed, workdays, makeupWeekday);
        // The save comes before the ranges are returned, so a failed save withholds them as well.
        if (!saveSchoolCalendarOrMessage(app, *changed, owner))
            return {};
    }
    return dialog.checkedHolidays();
}

// Four things end the export before anything is written: an empty holiday list, a school calendar
// that could not be read, a cancelled file choice and a missing calendar module.
void runHolidayExport(AppContext& app, QWidget* owner)
{
    const std::vector<HolidayRange>& list = std::as_const(app.plans).holiday();
    if (list.empty())
        return;
    const std::optional<SchoolCalendar> calendar = schoolCalendarOrMessage(app.plans.planFolder(), owner);
    if (!calendar)
        return;
    const QString suggested = QDir(QFile::decodeName(documentsFolder().c_str())).filePath(texts::exportCalendarFileName());
    const QString file = FileDialog::getSaveCalendarFile(owner, suggested);
    if (file.isEmpty())
        return;
    const CalendarFiles* files = calendarFilesOrMessage(owner);
    if (!files)
        return;
    const ical::CalendarHeader header {texts::tabHoliday().toStdU16String(), app.clock.localTime()};
    std::vector<ical::CalendarEvent> events = files->calendarEventsOf(list);
    for (ical::CalendarEvent& event : files->makeupWorkdayEventsOf(calendar->makeupWorkdays))
        events.push_back(std::move(event));
    const int error = files->writeCalendarFile(pathOf(file), header, events);
    if (error != 0) {
        // Both texts go into one arg call, which fills them in a single pass, so a %2 within the
        // file name is not taken for a place marker.
        MessageBox::error(owner, texts::writeFileFailed().arg(QDir::toNativeSeparators(file),
                                                              QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    const std::size_t workdays = calendar->makeupWorkdays.size();
    // The counts are filled in first and the file name last, so that no later arg can replace a
    // marker the name happens to contain.
    MessageBox::information(owner, workdays == 0
                                       ? texts::exportDone().arg(list.size()).arg(QDir::toNativeSeparators(file))
                                       : texts::exportDoneWithMakeupWorkdays().arg(list.size()).arg(workdays).arg(
                                           QDir::toNativeSeparators(file)));
}

} // namespace sonavell
