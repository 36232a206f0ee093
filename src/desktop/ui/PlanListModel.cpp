/*
 * Serves one kind's records to a Qt view, building the texts on demand from the store while
 * keeping a row count of its own. Each row operation adjusts that count and, once attached, wraps
 * the change in the notifications Qt requires; before that only the count moves. The model does
 * not change records itself: the caller does so around the call, or through the erase function of
 * removeRows().
 */
#include "ui/PlanListModel.h"

#include "ui/Texts.h"
#include "plans/PlanStore.h"
#include "ui/PlanRowTexts.h"

namespace sonavell {

PlanListModel::PlanListModel(PlanKind kind, const PlanStore& store, QObject* parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_store(store)
    , m_columns(columnsOf(kind))
{
}

QVector<ReportColumn> PlanListModel::columnsOf(PlanKind kind)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    if (kind == PlanKind::holiday) {
        // The status must stay in column 1, which stateColumnOf() returns for holidays.
        return {
            {texts::columnHolidayName(), 185, left},
            {texts::columnStatus(), 60, left},
            {texts::columnStartDate(), 130, centre},
            {texts::columnEndDate(), 130, centre},
        };
    }
    // Positions matter to other code: renumber() writes column 0, stateColumnOf() returns 2, and
    // PlanListPage::fitColumnsTo() narrows column 4.
    return {
        {texts::columnRow(), 42, left},
        {texts::columnPlanName(), 185, left},
        {texts::columnStatus(), 55, centre},
        {texts::columnWhen(), 175, left},
        {texts::columnContent(), 375, left},
        {texts::columnLimit(), 125, left},
        {texts::columnOrder(), 70, centre},
        {texts::columnDateRange(), 168, centre},
    };
}

void PlanListModel::attach()
{
    if (m_attached)
        return;
    beginResetModel();
    // The flag flips inside the reset, as it makes rowCount() jump from 0 to m_rows.
    m_attached = true;
    endResetModel();
}

int PlanListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells of a table have no children.
    return parent.isValid() || !m_attached ? 0 : m_rows;
}

int PlanListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QStringList PlanListModel::rowTexts(int row) const
{
    // Checked against the store rather than m_rows: after a caller has erased a record, the last
    // row has no record until it is removed, and gets no texts.
    if (row < 0 || std::size_t(row) >= m_store.size(m_kind))
        return {};
    return m_store.visit(m_kind, [row](const auto& list) { return recordRowTexts(list[std::size_t(row)], row); });
}

QVariant PlanListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= int(m_columns.size()))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment);
    if (role != Qt::DisplayRole)
        return {};
    // Builds the texts of the whole row for a single cell; a row without a record yields an empty
    // string.
    const QStringList texts = rowTexts(index.row());
    return index.column() < texts.size() ? texts[index.column()] : QString();
}

QVariant PlanListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].alignment);
    return {};
}

void PlanListModel::refill()
{
    if (!m_attached) {
        m_rows = int(m_store.size(m_kind));
        return;
    }
    beginResetModel();
    m_rows = int(m_store.size(m_kind));
    endResetModel();
}

void PlanListModel::appendRow()
{
    if (!m_attached) {
        ++m_rows;
        return;
    }
    // The new row's position equals the old count: with five rows, row 5 is announced.
    beginInsertRows({}, m_rows, m_rows);
    ++m_rows;
    endInsertRows();
}

void PlanListModel::updateRow(int row)
{
    if (!m_attached || row < 0 || row >= m_rows)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void PlanListModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows)
        return;
    if (!m_attached) {
        --m_rows;
        return;
    }
    beginRemoveRows({}, row, row);
    --m_rows;
    endRemoveRows();
}

void PlanListModel::removeRows(int first, int last, const std::function<void()>& erase)
{
    // A bad range is ignored as a whole, so erase is not called either and the records stay.
    if (first < 0 || last < first || last >= m_rows)
        return;
    if (!m_attached) {
        erase();
        m_rows -= last - first + 1;
        return;
    }
    beginRemoveRows({}, first, last);
    // Runs between the two notifications so that records and count change together. For rows 2 to
    // 4 the count drops by 4 - 2 + 1 = 3.
    erase();
    m_rows -= last - first + 1;
    endRemoveRows();
}

void PlanListModel::stateChanged(int first, int last)
{
    const int column = stateColumnOf(m_kind);
    if (!m_attached || first < 0 || last < first || last >= m_rows)
        return;
    // Limited to one column and the display text, so the view need not refresh whole rows.
    emit dataChanged(index(first, column), index(last, column), {Qt::DisplayRole});
}

void PlanListModel::renumber()
{
    // The holiday layout has no number column; its column 0 is the name.
    if (m_attached && m_rows > 0 && m_kind != PlanKind::holiday)
        emit dataChanged(index(0, 0), index(m_rows - 1, 0), {Qt::DisplayRole});
}

} // namespace sonavell
