/*
 * Sets up table views as read-only lists selected by whole rows, fits their column widths and
 * reads back the selected rows. configureReportView() also gives the view an event filter that
 * turns the menu keys into the signal a right click sends, so one handler serves both. Row numbers
 * are returned ascending and without repeats.
 */
#include "ui/ReportView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace sonavell {

QVector<int> widthsFitting(QVector<int> widths, int paneWidth, int flexibleColumn)
{
    // The list's frame, and a vertical scroll bar as the list may soon need one.
    constexpr int kChrome = 2 * 2 + 16;
    int total = kChrome;
    for (int width : widths)
        total += width;
    // With widths adding up to 680, the chrome makes 700, so a pane of 690 takes 10 from the
    // flexible column. If that would leave it below kLeastFlexibleWidth, no width changes.
    // flexibleColumn must be a valid index whenever there is an excess.
    const int excess = total - paneWidth;
    if (excess > 0 && widths[flexibleColumn] - excess >= kLeastFlexibleWidth)
        widths[flexibleColumn] -= excess;
    return widths;
}

namespace {

// Shift+F10 and the menu key ask for a list's context menu at its current row (the top of the
// list when it has none), as a right click there does: the menus work without a mouse.
class KeyboardMenuRequests final : public QObject {
public:
    explicit KeyboardMenuRequests(QTableView* view)
        : QObject(view)
        , m_view(view)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool asksForMenu = (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)
            || (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier);
        if (!asksForMenu)
            return false;
        // Without a current row the rectangle is empty and the origin is used instead.
        const QRect row = m_view->visualRect(m_view->currentIndex());
        emit m_view->customContextMenuRequested(row.isValid() ? row.center() : QPoint(0, 0));
        return true;
    }

private:
    QTableView* m_view;
};

} // namespace

void configureReportView(QTableView* view, QAbstractItemView::SelectionMode selection)
{
    view->setSelectionMode(selection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setSortingEnabled(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view is the filter's parent and deletes it.
    view->installEventFilter(new KeyboardMenuRequests(view));
    view->setTextElideMode(Qt::ElideRight);

    QHeaderView* rows = view->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kReportRowHeight);
    rows->setDefaultSectionSize(kReportRowHeight);

    QHeaderView* columns = view->horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // Zero lets a column be narrowed until it is gone from sight.
    columns->setMinimumSectionSize(0);
}

QList<int> selectedRows(const QAbstractItemView* view)
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows.append(index.row());
    }
    // The selection model gives rows in no set order; 4, 1 becomes 1, 4, so firstSelectedRow() can
    // take the first as the topmost.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int firstSelectedRow(const QAbstractItemView* view)
{
    const QList<int> rows = selectedRows(view);
    return rows.isEmpty() ? -1 : rows.constFirst();
}

} // namespace sonavell
