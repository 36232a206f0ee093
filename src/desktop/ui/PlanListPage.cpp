#include "ui/PlanListPage.h"

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "context/AppContext.h"
#include "editing/KindEditLock.h"
#include "ui/CalendarFiles.h"
#include "ui/DesktopModules.h"
#include "ui/HolidayImportDialog.h"
#include "ui/MessageBox.h"
#include "ui/PlanDialogs.h"
#include "ui/PlanListModel.h"
#include "ui/ReportView.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace sonavell {
namespace {

// Beyond this many separate runs of selected rows a delete rebuilds the list in one pass
// instead of removing run by run, which would move the tail of a long list once per run.
constexpr int kMaxRunsRemovedOneByOne = 64;

} // namespace

// The text of the page's tab, without the blanks around it.
QString tabTitle(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return texts::tabOnce().trimmed();
    case PlanKind::everyday: return texts::tabEveryday().trimmed();
    case PlanKind::everyweek: return texts::tabEveryweek().trimmed();
    case PlanKind::everymonth: return texts::tabEverymonth().trimmed();
    case PlanKind::holiday: return texts::tabHoliday().trimmed();
    }
    return {};
}

QString pageObjectName(PlanKind kind)
{
    switch (kind) {
    case PlanKind::once: return QStringLiteral("oncePage");
    case PlanKind::everyday: return QStringLiteral("dailyPage");
    case PlanKind::everyweek: return QStringLiteral("weeklyPage");
    case PlanKind::everymonth: return QStringLiteral("monthlyPage");
    case PlanKind::holiday: return QStringLiteral("holidayPage");
    }
    return {};
}

PlanListPage::PlanListPage(PlanKind kind, AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_app(app)
{
    setObjectName(pageObjectName(kind));

    m_model = new PlanListModel(kind, app.plans, this);
    m_list = new QTableView(this);
    m_list->setObjectName(kind == PlanKind::holiday ? QStringLiteral("holidayList") : QStringLiteral("planList"));
    m_list->setAccessibleName(tabTitle(kind));
    configureReportView(m_list, QAbstractItemView::ExtendedSelection);
    m_list->setModel(m_model);
    const QVector<ReportColumn> columns = PlanListModel::columnsOf(kind);
    for (int c = 0; c < columns.size(); ++c)
        m_list->setColumnWidth(c, columns[c].width);
    // The plan lists give way as far as their texts allow; the holiday list keeps its widths.
    constexpr int kContentColumn = 4;
    if (isPlanPage())
        m_columnFit = new ColumnFit(m_list, kContentColumn, ColumnFit::Narrowing::everyColumn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_list);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pageMenu"));
    auto addAction = [this](Command command, const QString& text, const char* name, void (PlanListPage::*slot)()) {
        QAction* action = m_menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        m_actions[command] = action;
    };
    m_actions.fill(nullptr, ExportCalendar + 1);
    addAction(Add, texts::menuAdd(), "add", &PlanListPage::addPlan);
    m_menu->addSeparator();
    if (kind != PlanKind::once) {
        addAction(Modify, texts::menuModify(), "modify", &PlanListPage::modifyPlan);
        m_menu->addSeparator();
    }
    addAction(Delete, texts::menuDelete(), "delete", &PlanListPage::deleteSelected);
    m_menu->addSeparator();
    addAction(Disable, texts::menuDisable(), "disable", &PlanListPage::disableSelected);
    addAction(Enable, texts::menuEnable(), "enable", &PlanListPage::enableSelected);
    m_menu->addSeparator();
    addAction(SortByName, texts::menuSortByName(), "sortByName", &PlanListPage::sortByName);
    if (kind == PlanKind::holiday) {
        m_menu->addSeparator();
        addAction(ImportCalendar, texts::menuImportCalendar(), "importCalendar", &PlanListPage::importCalendar);
        addAction(ExportCalendar, texts::menuExportCalendar(), "exportCalendar", &PlanListPage::exportCalendar);
    }
    connect(m_menu, &QMenu::aboutToShow, this, &PlanListPage::updateMenu);

    // The commands' keys, while the list has the focus: Insert adds, Enter modifies, Delete
    // deletes. They follow the selection, as the menu's items do.
    action(Add)->setShortcut(QKeySequence(Qt::Key_Insert));
    if (QAction* modify = action(Modify))
        modify->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    action(Delete)->setShortcut(QKeySequence::Delete);
    for (QAction* command : {action(Add), action(Modify), action(Delete)}) {
        if (command) {
            command->setShortcutContext(Qt::WidgetShortcut);
            m_list->addAction(command);
        }
    }
    // A menu shown without a selection grays them; a row selected afterwards gives them back.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const bool hasSelection = firstSelectedRow(m_list) >= 0;
        for (QAction* command : {action(Modify), action(Delete)})
            if (command)
                command->setEnabled(hasSelection);
    });

    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(m_list->viewport()->mapToGlobal(pos)); });

    refillList();
}

PlanListPage::~PlanListPage() = default;

void PlanListPage::showEvent(QShowEvent* event)
{
    // The rows reach the view on the first show; on later shows attach() returns at once.
    m_model->attach();
    QWidget::showEvent(event);
}

QAction* PlanListPage::action(Command command) const
{
    return m_actions.value(command, nullptr);
}

void PlanListPage::fitColumnsTo(int pageWidth)
{
    if (!m_columnFit)
        return;
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    m_columnFit->fitTo(pageWidth - margins);
}

QVector<int> PlanListPage::columnWidths() const
{
    QVector<int> widths;
    for (int c = 0; c < m_model->columnCount(); ++c)
        widths.append(m_list->columnWidth(c));
    return widths;
}

void PlanListPage::setColumnWidths(const QVector<int>& widths)
{
    // Stops at the shorter of the two, so a list of another length sets the columns it covers.
    for (int c = 0; c < m_model->columnCount() && c < widths.size(); ++c)
        m_list->setColumnWidth(c, widths[c]);
}

void PlanListPage::updateMenu()
{
    const bool hasSelection = firstSelectedRow(m_list) >= 0;
    // Modify has no action on the one-time page, hence the null test.
    for (Command command : {Modify, Delete, Disable, Enable}) {
        if (QAction* a = action(command))
            a->setEnabled(hasSelection);
    }
    action(Add)->setEnabled(true);
    // Sorting needs at least two records, the same limit that sortByName() checks again.
    action(SortByName)->setEnabled(m_app.plans.size(m_kind) >= 2);
    if (QAction* a = action(ExportCalendar))
        a->setEnabled(m_app.plans.size(m_kind) >= 1);
}

void PlanListPage::showContextMenu(const QPoint& globalPos)
{
    // Not exec(): the commands run from the event loop, and act on the selection that
    // exists when the chosen one runs.
    m_menu->popup(globalPos);
}

void PlanListPage::refillList()
{
    m_model->refill();
}

bool PlanListPage::listStillAsShown()
{
    if (!m_followFiles || !m_followFiles())
        return true;
    MessageBox::error(this, texts::planListChangedElsewhere());
    return false;
}

void PlanListPage::appendRecord(const EditedRecord& record)
{
    // A record of another kind would break the tie between rows and records.
    if (kindOf(record) != m_kind)
        return;
    // A new record goes at the end of the list as the files hold it now.
    if (m_followFiles)
        m_followFiles();
    storeNewRecord(m_app.plans, record);
    appendRow();
}

void PlanListPage::replaceRecord(int index, const EditedRecord& record)
{
    if (kindOf(record) != m_kind || index < 0)
        return;
    // The dialog is still open: the message waits until it has closed.
    if (m_followFiles && m_followFiles()) {
        m_editRefused = true;
        return;
    }
    if (!storeChangedRecord(m_app.plans, std::size_t(index), record))
        return;
    updateRow(index);
}

void PlanListPage::appendRow()
{
    m_model->appendRow();
    // A list that has no rows yet starts at the top when it gets them.
    if (m_model->isAttached())
        m_list->scrollTo(m_model->index(m_model->rows() - 1, 0), QAbstractItemView::EnsureVisible);
}

void PlanListPage::updateRow(int index)
{
    m_model->updateRow(index);
}

void PlanListPage::removeOnceRow(int index)
{
    // Removes only the row, not a record from the store. The rows below move up by one, so their
    // numbers are written again.
    m_model->removeRow(index);
    m_model->renumber();
}

void PlanListPage::addPlan()
{
    // Held while the dialog is open and through the save: the web console refuses to save
    // this kind meanwhile rather than have one of the two edits lost.
    const KindEditLock editing(m_app.plans.planFolder(), m_kind);
    if (runAddPlanDialog(m_kind, m_app, *this, window()) == QDialog::Accepted)
        save();
}

void PlanListPage::modifyPlan()
{
    if (m_kind == PlanKind::once)
        return;
    const int row = firstSelectedRow(m_list);
    if (row < 0)
        return;
    m_editRefused = false;
    const KindEditLock editing(m_app.plans.planFolder(), m_kind);
    if (runModifyPlanDialog(m_kind, row, m_app, *this, window()) != QDialog::Accepted)
        return;
    if (std::exchange(m_editRefused, false))
        MessageBox::error(this, texts::planListChangedElsewhere());
    else
        save();
}

void PlanListPage::deleteSelected()
{
    const KindEditLock editing(m_app.plans.planFolder(), m_kind);
    if (!MessageBox::question(this, texts::confirmDelete()) || !listStillAsShown())
        return;
    // The selection is read only now: the scheduler may have dropped one-time rows while
    // the question was open.
    eraseRecords(selectedRows(m_list));
    m_model->renumber();
    save();
}

void PlanListPage::eraseRecords(const QList<int>& rows)
{
    // Rows must exist in both the store and the model, as the two counts can differ for a moment.
    const int recordCount = int(m_app.plans.size(m_kind));
    QList<std::pair<int, int>> runs; // first, last
    // Adjoining rows merge: 2, 3, 4 and 7 become the runs 2-4 and 7-7. Both the merging and the
    // bottom-up removal count on ascending rows; were 2-4 removed first, row 7 would already have
    // become row 4.
    for (int row : rows) {
        if (row < 0 || row >= recordCount || row >= m_model->rows())
            continue;
        if (!runs.isEmpty() && runs.last().second + 1 == row)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    if (runs.isEmpty())
        return;

    if (runs.size() <= kMaxRunsRemovedOneByOne) {
        // From the bottom up, so that the positions of the runs above stay valid.
        for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
            const auto [first, last] = *it;
            // The erase runs inside the model's removal, so the view never sees a count that
            // disagrees with the records.
            m_model->removeRows(first, last,
                                [&] { m_app.plans.erase(m_kind, std::size_t(first), std::size_t(last - first + 1)); });
        }
        return;
    }

    // Too many runs: their positions are flattened into one list for a single erase.
    std::vector<std::size_t> doomed;
    for (const auto& [first, last] : runs) {
        for (int row = first; row <= last; ++row)
            doomed.push_back(std::size_t(row));
    }
    // Leaves the positions ascending and without repeats before they go to the store.
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    m_app.plans.erase(m_kind, doomed);
    // A full reset replaces the separate removals, and the view drops its selection with it.
    m_model->refill();
}

void PlanListPage::setSelectedDisabled(bool disabled)
{
    if (!listStillAsShown())
        return;
    const QList<int> rows = selectedRows(m_list);
    const int recordCount = int(m_app.plans.size(m_kind));
    int first = -1;
    int last = -1;
    for (int row : rows) {
        if (row < 0 || row >= recordCount)
            continue;
        m_app.plans.setDisabled(m_kind, std::size_t(row), disabled);
        if (first < 0)
            first = row;
        last = row;
    }
    if (first >= 0)
        m_model->stateChanged(first, last);
    // Saved also when every selected record already had the state.
    save();
}

void PlanListPage::sortByName()
{
    if (m_followFiles)
        m_followFiles();
    if (m_app.plans.size(m_kind) < 2)
        return;
    m_app.plans.sortByName(m_kind);
    refillList();
    save();
}

void PlanListPage::importCalendar()
{
    if (m_kind != PlanKind::holiday)
        return;
    const KindEditLock editing(m_app.plans.planFolder(), m_kind);
    const std::vector<ical::Holiday> chosen = chooseHolidaysToImport(m_app, window());
    if (chosen.empty())
        return;
    if (m_followFiles)
        m_followFiles();
    // The calendar module is loaded by now: it read them.
    calendarFiles()->appendHolidays(m_app.plans, chosen);
    for (std::size_t k = 0; k < chosen.size(); ++k)
        appendRow();
    save();
}

void PlanListPage::exportCalendar()
{
    // Exporting leaves the list's rows alone, so there is no row update and no save.
    if (m_kind == PlanKind::holiday)
        runHolidayExport(m_app, window());
}

void PlanListPage::save()
{
    const SaveResult result = m_app.plans.save(m_kind);
    if (result.changedOnDisk) {
        // Another machine's save came in just before this one: the files are kept, and the
        // list shows them where they can be read.
        const bool followed = m_followFiles && m_followFiles();
        MessageBox::error(this, followed ? texts::planListChangedElsewhere() : texts::planFilesBeingChanged());
    } else if (!result.ok) {
        MessageBox::error(this, shownText(result.message));
    }
}

} // namespace sonavell
