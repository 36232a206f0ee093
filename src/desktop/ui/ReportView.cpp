/*
 * Gives the program's lists their common look and keeps their columns fitted to the list's width.
 * widthsFitting() is the pure calculation; ColumnFit remembers the natural widths, derives the
 * least ones from its narrowing mode and applies the result whenever the list's width changes.
 * configureReportView() also installs a key filter that emits the same signal as a right click, so
 * one handler serves mouse and keyboard. The selection helpers return rows in list order, whatever
 * order they were selected in.
 */
#include "ui/ReportView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

namespace sonavell {

// Both vectors need one entry a column, and flexibleColumn must be a valid index. Example: natural
// {60, 120, 300}, least {40, 80, 220}, flexible column 2 and a pane of 400 lack 100 pixels. The
// flexible column gives 80; the others share 20 by their room of 20 and 40, giving 6 and 13, and
// the missing pixel comes off column 0. The result {53, 107, 220} plus 20 for the chrome is 400.
QVector<int> widthsFitting(const QVector<int>& natural, const QVector<int>& least, int paneWidth, int flexibleColumn)
{
    // The list's frame, and a vertical scroll bar as the list may soon need one.
    constexpr int kChrome = 2 * 2 + 16;
    QVector<int> widths = natural;
    int total = kChrome;
    for (int width : widths)
        total += width;
    int excess = total - paneWidth;
    if (excess <= 0) {
        // The excess is zero or negative here, so subtracting it widens the column.
        widths[flexibleColumn] -= excess;
        return widths;
    }
    const int flexibleRoom = std::max(0, natural[flexibleColumn] - least[flexibleColumn]);
    int othersRoom = 0;
    for (int c = 0; c < widths.size(); ++c) {
        if (c != flexibleColumn)
            othersRoom += std::max(0, natural[c] - least[c]);
    }
    if (excess > flexibleRoom + othersRoom)
        return widths;
    const int fromFlexible = std::min(excess, flexibleRoom);
    widths[flexibleColumn] -= fromFlexible;
    excess -= fromFlexible;
    if (excess == 0)
        return widths;
    // Each other column gives its share of the rest; the rounding's remainder comes off the
    // first columns that still have room.
    int given = 0;
    for (int c = 0; c < widths.size(); ++c) {
        if (c == flexibleColumn)
            continue;
        // othersRoom cannot be zero here: some excess is left after the flexible column gave its
        // all, and the check above ensured that the others can cover it.
        const int share = std::max(0, natural[c] - least[c]) * excess / othersRoom;
        widths[c] -= share;
        given += share;
    }
    // One pass is enough: each share lost less than a pixel to the division, and a column whose
    // share was rounded down still has at least one pixel to give.
    for (int c = 0; c < widths.size() && given < excess; ++c) {
        if (c != flexibleColumn && widths[c] > least[c]) {
            --widths[c];
            ++given;
        }
    }
    return widths;
}

// The view must already have its model and its column widths, since they are read here as the
// natural widths. Columns added later are not tracked.
ColumnFit::ColumnFit(QTableView* view, int flexibleColumn, Narrowing narrowing)
    : QObject(view)
    , m_view(view)
    , m_flexible(flexibleColumn)
    , m_narrowing(narrowing)
{
    for (int c = 0; c < view->model()->columnCount(); ++c)
        m_natural.append(view->columnWidth(c));
    view->installEventFilter(this);
    // A width dragged by the user becomes the natural one, but the list is fitted again only when
    // its own width next changes.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (!m_fitting && column >= 0 && column < m_natural.size())
            m_natural[column] = width;
    });
}

QVector<int> ColumnFit::leastWidths() const
{
    // With Narrowing::none the least widths equal the natural ones, which leaves no room to give
    // and so permits widening only.
    QVector<int> least = m_natural;
    if (m_narrowing != Narrowing::none)
        least[m_flexible] = std::min(m_natural[m_flexible], kLeastFlexibleWidth);
    if (m_narrowing == Narrowing::everyColumn) {
        const QHeaderView* header = m_view->horizontalHeader();
        for (int c = 0; c < least.size(); ++c) {
            if (c != m_flexible)
                least[c] = std::min(m_natural[c], std::max(m_natural[c] * 2 / 3, header->sectionSizeHint(c)));
        }
    }
    return least;
}

void ColumnFit::fitTo(int paneWidth)
{
    if (m_natural.isEmpty())
        return;
    const QVector<int> widths = widthsFitting(m_natural, leastWidths(), paneWidth, m_flexible);
    // Setting a width emits sectionResized; without the flag the fitted widths would replace the
    // natural ones, and a list once narrowed would not regain them.
    m_fitting = true;
    for (int c = 0; c < widths.size(); ++c)
        m_view->setColumnWidth(c, widths[c]);
    m_fitting = false;
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            fitTo(resize->size().width());
    }
    // The event is only observed; the view must still handle its own resize.
    return false;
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
        // The modifiers must match exactly, so Ctrl+Shift+F10 is left to the view.
        const bool asksForMenu = (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)
            || (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier);
        if (!asksForMenu)
            return false;
        const QRect row = m_view->visualRect(m_view->currentIndex());
        // An invalid current index has an invalid rectangle, which selects the top left corner
        // instead.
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
    // Makes a right click emit customContextMenuRequested, the signal that the key filter below
    // emits itself.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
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
    // A stretched last section would be resized by the header itself, against the widths that
    // ColumnFit sets.
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setMinimumSectionSize(0);
}

QList<int> selectedRows(const QAbstractItemView* view)
{
    QList<int> rows;
    // A view without a model has no selection model; the list then stays empty.
    if (const QItemSelectionModel* selection = view->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows())
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int firstSelectedRow(const QAbstractItemView* view)
{
    // The topmost row, not the one selected first: choosing row 7 and then row 3 gives 3.
    const QList<int> rows = selectedRows(view);
    return rows.isEmpty() ? -1 : rows.constFirst();
}

} // namespace sonavell
