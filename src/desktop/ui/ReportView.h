#pragma once
// The look shared by every list of the program: a report with column headers, grid lines,
// full-row selection, rows 20 pixels high, no sorting, and headers that do nothing when
// clicked. Right clicks anywhere in the list, Shift+F10 and the menu key ask for the list's
// context menu.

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

// Narrows `widths[flexibleColumn]` so that all columns fit into `paneWidth` (the list's own
// width, frame and vertical scroll bar included), when that leaves the column at least
// kLeastFlexibleWidth; otherwise the widths stay, and the list scrolls sideways as before.
inline constexpr int kLeastFlexibleWidth = 250;
QVector<int> widthsFitting(QVector<int> widths, int paneWidth, int flexibleColumn);

// The rows selected in the view, ascending.
QList<int> selectedRows(const QAbstractItemView* view);
// The first selected row from the top, or -1.
int firstSelectedRow(const QAbstractItemView* view);

} // namespace sonavell
