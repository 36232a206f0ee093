#pragma once
// The rows of one list page. Row k shows record k of the kind's list; the texts are built
// from the record when the row is drawn. The number of rows is the page's own: it changes
// only through the row operations, which the page calls when records come and go, so a
// caller that has already erased a record still finds its row until it removes it.
// A view keeps data of its own for every row it is told of, so the rows are given to the
// view only once the page is first shown: until attach(), rowCount() reports none and the
// row operations keep the count without telling the view.

#include "plans/PlanKind.h"
#include "ui/ReportView.h"

#include <QAbstractTableModel>
#include <QVector>

#include <functional>

namespace sonavell {

class PlanStore;

class PlanListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    PlanListModel(PlanKind kind, const PlanStore& store, QObject* parent = nullptr);

    PlanKind kind() const { return m_kind; }
    // The header texts, widths and alignments of the kind's page.
    static QVector<ReportColumn> columnsOf(PlanKind kind);
    // The column that shows "已启用" / "已禁用".
    static int stateColumnOf(PlanKind kind) { return kind == PlanKind::holiday ? 1 : 2; }

    // The page's own number of rows, whether or not the view has them yet.
    int rows() const { return m_rows; }
    bool isAttached() const { return m_attached; }
    // Gives the view every row, once; from then on every row operation reaches it.
    void attach();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rebuilds every row from the list.
    void refill();
    // One row for the record just appended at the tail.
    void appendRow();
    // Record `row` changed in place.
    void updateRow(int row);
    // The row of a record that the caller has erased; the rows below move up.
    void removeRow(int row);
    // Rows first..last go, and `erase` removes their records in between, as the view
    // expects of a removal.
    void removeRows(int first, int last, const std::function<void()>& erase);
    // The state column of rows first..last changed.
    void stateChanged(int first, int last);
    // Every row's number (column 0) is written again.
    void renumber();

    // The texts of a row as the page shows them.
    QStringList rowTexts(int row) const;

private:
    PlanKind m_kind;
    const PlanStore& m_store;
    QVector<ReportColumn> m_columns;
    int m_rows = 0;
    bool m_attached = false;
};

} // namespace sonavell
