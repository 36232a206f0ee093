#pragma once
// The look shared by every list of the program: a report with column headers, grid lines,
// full-row selection, rows 20 pixels high, no sorting, and headers that do nothing when
// clicked. Right clicks anywhere in the list, Shift+F10 and the menu key ask for the list's
// context menu.

#include <QAbstractItemView>
#include <QVector>

class QTableView;

namespace sonavell {

inline constexpr int kReportRowHeight = 20;

struct ReportColumn {
    QString header;
    int width;
    Qt::Alignment alignment;
};

void configureReportView(QTableView* view, QAbstractItemView::SelectionMode selection);

// The widths of a list's columns for a list `paneWidth` wide (its frame and a vertical scroll
// bar included), from the widths the columns would like (`natural`) and the least each may
// take (`least`). Spare width goes to the flexible column, so that the columns fill the list;
// a lack comes first out of the flexible column and then out of the others, in proportion to
// what each can give. Where even the least widths do not fit, the natural widths stay and the
// list scrolls sideways.
QVector<int> widthsFitting(const QVector<int>& natural, const QVector<int>& least, int paneWidth, int flexibleColumn);

// The least width of a flexible column that a list narrows to fit.
inline constexpr int kLeastFlexibleWidth = 220;

// Keeps a list's columns fitted to its width as the list is resized. The widths the user or
// the program sets are the natural widths; only the fitting itself leaves them alone.
class ColumnFit final : public QObject {
public:
    // How far the columns besides the flexible one give way to a narrow list.
    enum class Narrowing {
        none,           // only widening: the flexible column fills spare width
        flexibleColumn, // the flexible column narrows down to kLeastFlexibleWidth
        everyColumn,    // the others then narrow down to two thirds, never below their headers
    };
    ColumnFit(QTableView* view, int flexibleColumn, Narrowing narrowing);

    // Fits the columns for a list `paneWidth` wide; the list's own resizing calls it too.
    void fitTo(int paneWidth);
    const QVector<int>& naturalWidths() const { return m_natural; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVector<int> leastWidths() const;

    QTableView* m_view;
    int m_flexible;
    Narrowing m_narrowing;
    QVector<int> m_natural;
    bool m_fitting = false;
};

// The rows selected in the view, ascending.
QList<int> selectedRows(const QAbstractItemView* view);
// The first selected row from the top, or -1.
int firstSelectedRow(const QAbstractItemView* view);

} // namespace sonavell
