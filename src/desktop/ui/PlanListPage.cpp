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
#include "ui/PlanRowTexts.h"
#include "ui/ReportView.h"
#include "ui/WindowEdits.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace sonavell {
namespace {

// Beyond this many separate runs of selected rows a delete rebuilds the list in one pass
// instead of removing run by run, which would move the tail of a long list once per run.
constexpr int kMaxRunsRemovedOneByOne = 64;

} // namespace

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
    for (int c = 0; c < m_model->columnCount() && c < widths.size(); ++c)
        m_list->setColumnWidth(c, widths[c]);
}

void PlanListPage::updateMenu()
{
    const bool hasSelection = firstSelectedRow(m_list) >= 0;
    for (Command command : {Modify, Delete, Disable, Enable}) {
        if (QAction* a = action(command))
            a->setEnabled(hasSelection);
    }
    action(Add)->setEnabled(true);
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
    m_model->removeRow(index);
    m_model->renumber();
}

void PlanListPage::addPlan()
{
    // Held while the dialog is open and through the save: the web console refuses to save
    // this kind meanwhile rather than have one of the two edits lost.
    const KindEditLock editing(m_app.plans.planFolder(), m_kind);
    PlanExtras extras;
    if (runAddPlanDialog(m_kind, m_app, *this, window(), &extras) != QDialog::Accepted || !save())
        return;
    const int added = int(m_app.plans.size(m_kind)) - 1;
    audit(u"添加计划", u"添加节假日", recordSummary(added));
    if (const std::string key = planKeyAt(m_app.plans, m_kind, added); !key.empty())
        storePlanExtras(m_app, {}, false, key, planKeyCount(m_app.plans, m_kind, key) > 1, extras, recordNameAt(added), this);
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
    const QString before = recordSummary(row);
    const std::string oldKey = planKeyAt(m_app.plans, m_kind, row);
    PlanExtras extras;
    if (runModifyPlanDialog(m_kind, row, m_app, *this, window(), &extras) != QDialog::Accepted)
        return;
    if (std::exchange(m_editRefused, false)) {
        MessageBox::error(this, texts::planListChangedElsewhere());
        return;
    }
    if (!save())
        return;
    const QString after = recordSummary(row);
    if (after != before)
        audit(u"修改计划", u"修改节假日", QString::fromStdU16String(AuditLog::change(before.toStdU16String(), after.toStdU16String())));
    if (const std::string key = planKeyAt(m_app.plans, m_kind, row); !key.empty())
        storePlanExtras(m_app, oldKey, key != oldKey && planKeyCount(m_app.plans, m_kind, oldKey) > 0, key,
                        key != oldKey && planKeyCount(m_app.plans, m_kind, key) > 1, extras, recordNameAt(row), this);
}

void PlanListPage::deleteSelected()
{
    const KindEditLock editing(m_app.plans.planFolder(), m_kind);
    if (!MessageBox::question(this, texts::confirmDelete()) || !listStillAsShown())
        return;
    // The selection is read only now: the scheduler may have dropped one-time rows while
    // the question was open.
    const QList<int> rows = selectedRows(m_list);
    QStringList deleted;
    std::set<std::string> keys;
    for (int row : rows) {
        if (row < 0 || std::size_t(row) >= m_app.plans.size(m_kind))
            continue;
        deleted << recordSummary(row);
        if (std::string key = planKeyAt(m_app.plans, m_kind, row); !key.empty())
            keys.insert(std::move(key));
    }
    eraseRecords(rows);
    m_model->renumber();
    if (!save())
        return;
    for (const QString& summary : deleted)
        audit(u"删除计划", u"删除节假日", summary);
    // A key that a plan left in the list still has keeps its entries.
    std::erase_if(keys, [this](const std::string& key) { return planKeyCount(m_app.plans, m_kind, key) > 0; });
    dropPlanExtras(m_app, keys, this);
}

void PlanListPage::eraseRecords(const QList<int>& rows)
{
    const int recordCount = int(m_app.plans.size(m_kind));
    QList<std::pair<int, int>> runs; // first, last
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
            m_model->removeRows(first, last,
                                [&] { m_app.plans.erase(m_kind, std::size_t(first), std::size_t(last - first + 1)); });
        }
        return;
    }

    std::vector<std::size_t> doomed;
    for (const auto& [first, last] : runs) {
        for (int row = first; row <= last; ++row)
            doomed.push_back(std::size_t(row));
    }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    m_app.plans.erase(m_kind, doomed);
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
    QStringList changed;
    for (int row : rows) {
        if (row < 0 || row >= recordCount)
            continue;
        // The state column says whether the record has the state already.
        if (recordCells(row).value(isPlanPage() ? 2 : 1) != stateText(disabled))
            changed << recordSummary(row);
        m_app.plans.setDisabled(m_kind, std::size_t(row), disabled);
        if (first < 0)
            first = row;
        last = row;
    }
    if (first >= 0)
        m_model->stateChanged(first, last);
    // Saved also when every selected record already had the state.
    if (!save())
        return;
    for (const QString& summary : changed)
        audit(disabled ? u"禁用计划" : u"启用计划", disabled ? u"禁用节假日" : u"启用节假日", summary);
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
    const int firstAdded = int(m_app.plans.size(m_kind));
    calendarFiles()->appendHolidays(m_app.plans, chosen);
    for (std::size_t k = 0; k < chosen.size(); ++k)
        appendRow();
    if (!save())
        return;
    for (int row = firstAdded; row < int(m_app.plans.size(m_kind)); ++row)
        audit(u"导入节假日", u"导入节假日", recordSummary(row));
}

void PlanListPage::exportCalendar()
{
    if (m_kind == PlanKind::holiday)
        runHolidayExport(m_app, window());
}

bool PlanListPage::save()
{
    const SaveResult result = m_app.plans.save(m_kind);
    if (result.changedOnDisk) {
        // Another machine's save came in just before this one: the files are kept, and the
        // list shows them where they can be read.
        const bool followed = m_followFiles && m_followFiles();
        MessageBox::error(this, followed ? texts::planListChangedElsewhere() : texts::planFilesBeingChanged());
        return false;
    }
    if (!result.ok) {
        MessageBox::error(this, shownText(result.message));
        return false;
    }
    return true;
}

QString PlanListPage::recordNameAt(int index) const
{
    const QStringList cells = recordCells(index);
    return cells.isEmpty() ? QString() : cells.value(isPlanPage() ? 1 : 0);
}

QStringList PlanListPage::recordCells(int index) const
{
    if (index < 0 || std::size_t(index) >= m_app.plans.size(m_kind))
        return {};
    const PlanStore& plans = m_app.plans;
    const std::size_t at = std::size_t(index);
    switch (m_kind) {
    case PlanKind::once: return recordRowTexts(recordsOf<OncePlan>(plans)[at], index);
    case PlanKind::everyday: return recordRowTexts(recordsOf<EverydayPlan>(plans)[at], index);
    case PlanKind::everyweek: return recordRowTexts(recordsOf<EveryweekPlan>(plans)[at], index);
    case PlanKind::everymonth: return recordRowTexts(recordsOf<EverymonthPlan>(plans)[at], index);
    case PlanKind::holiday: return recordRowTexts(recordsOf<HolidayRange>(plans)[at], index);
    }
    return {};
}

QString PlanListPage::recordSummary(int index) const
{
    const QStringList cells = recordCells(index);
    if (cells.isEmpty())
        return {};
    // The holiday page: name, state, first and last day; a plan page: the row's number and
    // state left out, its date range only where it has one.
    QStringList parts;
    if (!isPlanPage()) {
        parts << QStringLiteral("名称：") + cells.value(0) << cells.value(2) + QStringLiteral(" — ") + cells.value(3);
    } else {
        parts << QStringLiteral("名称：") + cells.value(1) << cells.value(3) << cells.value(4) << cells.value(5);
        if (!cells.value(7).trimmed().isEmpty())
            parts << cells.value(7);
    }
    return parts.join(QStringLiteral(" ◆ "));
}

void PlanListPage::audit(const char16_t* planAction, const char16_t* holidayAction, const QString& detail)
{
    auditWindowEdit(m_app, QString::fromUtf16(isPlanPage() ? planAction : holidayAction), detail);
}

} // namespace sonavell
