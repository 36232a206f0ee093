#pragma once
// One tab page of the plan area: the list of one kind's records (one-time, daily, weekly,
// monthly plans, or holiday ranges) with its right-click menu of add, modify, delete,
// disable, enable and sort by name. Every change is saved at once. The edit dialogs hand
// their records to the page, which stores them; the scheduler keeps the one-time rows in step
// through removeOnceRow. The list gets its rows when the
// page is first shown, so that pages never opened hold no data per row in their views; the
// commands and row operations work alike before that.

#include "plans/PlanKind.h"
#include "schedule/Scheduler.h"
#include "ui/PlanEditTarget.h"

#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableView;

namespace sonavell {

class AppContext;
class ColumnFit;
class PlanListModel;

class PlanListPage final : public QWidget, public PlanEditTarget, public OncePageView {
    Q_OBJECT
public:
    // The page's commands, each an item of its menu. The holiday page also imports from and
    // exports to iCalendar files.
    enum Command {
        Add, Modify, Delete, Disable, Enable, SortByName, ImportCalendar, ExportCalendar,
    };

    PlanListPage(PlanKind kind, AppContext& app, QWidget* parent = nullptr);
    ~PlanListPage() override;

    PlanKind kind() const { return m_kind; }
    bool isPlanPage() const { return m_kind != PlanKind::holiday; }
    QTableView* list() const { return m_list; }
    PlanListModel* model() const { return m_model; }
    QMenu* contextMenu() const { return m_menu; }
    QAction* action(Command command) const;

    // The widths of the columns, left to right.
    QVector<int> columnWidths() const;
    void setColumnWidths(const QVector<int>& widths);
    // A plan page fits its columns into `pageWidth` (see ColumnFit), as it does whenever its
    // list is resized; the holiday page keeps its widths.
    void fitColumnsTo(int pageWidth);

    // Grays or enables the menu's items for the current selection and list.
    void updateMenu();
    // Opens the menu at a global position, as a right click in the list does.
    void showContextMenu(const QPoint& globalPos);

    // Accepted edits (PlanEditTarget): the record is stored and its row brought in step.
    void appendRecord(const EditedRecord& record) override;
    void replaceRecord(int index, const EditedRecord& record) override;

    // How the list is brought in step with its files just before an edit: true when it was
    // replaced by what they hold now (the rows chosen may then stand for other records).
    void setFileFollower(std::function<bool()> follow) { m_followFiles = std::move(follow); }

    // Row operations, after the kind's list has changed.
    void refillList();
    // Record n-1 was appended: add its row and scroll to it.
    void appendRow();
    // Record `index` was changed in place: rewrite its row.
    void updateRow(int index);
    void removeOnceRow(int index) override;

public slots:
    void addPlan();
    void modifyPlan();
    void deleteSelected();
    void disableSelected() { setSelectedDisabled(true); }
    void enableSelected() { setSelectedDisabled(false); }
    void sortByName();
    void importCalendar();
    void exportCalendar();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setSelectedDisabled(bool disabled);
    void eraseRecords(const QList<int>& ascendingRows);
    // Before an edit of chosen rows: false, with a message, when the files changed the list.
    bool listStillAsShown();
    // False, after a message, when the kind's files were not written.
    bool save();
    // Record `index` in a line of the audit log: "名称：… ◆ 每天的8点5分 ◆ …".
    QString recordSummary(int index) const;
    QString recordNameAt(int index) const;
    // The cells of record `index`'s row, as the list shows them.
    QStringList recordCells(int index) const;
    // A line of the audit log for an edit of this kind's records ("添加计划", "删除节假日"...).
    void audit(const char16_t* planAction, const char16_t* holidayAction, const QString& detail);

    PlanKind m_kind;
    AppContext& m_app;
    PlanListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    ColumnFit* m_columnFit = nullptr;
    QMenu* m_menu = nullptr;
    QVector<QAction*> m_actions;
    std::function<bool()> m_followFiles;
    // An accepted edit dialog whose row was read anew from the files meanwhile.
    bool m_editRefused = false;
};

// The text of the kind's tab, without the blanks around it.
QString tabTitle(PlanKind kind);
// "oncePage", "dailyPage", "weeklyPage", "monthlyPage", "holidayPage".
QString pageObjectName(PlanKind kind);

} // namespace sonavell
