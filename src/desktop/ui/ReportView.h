#pragma once
// The look shared by every list of the program: a report with column headers, grid lines,
// full-row selection, rows 20 pixels high, no sorting, and headers that do nothing when
// clicked. Right clicks anywhere in the list ask for the list's context menu.

#include <QAbstractItemView>

class QTableView;

namespace sonavell {

inline constexpr int kReportRowHeight = 20;

struct ReportColumn {
    QString header;
    int width;
    Qt::Alignment alignment;
};

void configureReportView(QTableView* view, QAbstractItemView::SelectionMode selection);

// The rows selected in the view, ascending.
QList<int> selectedRows(const QAbstractItemView* view);
// The first selected row from the top, or -1.
int firstSelectedRow(const QAbstractItemView* view);

} // namespace sonavell
