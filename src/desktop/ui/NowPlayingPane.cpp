/*
 * Shows the play queue as a four-column table and lets the user ask for one row to be stopped.
 * Rows come in through appendRow, get their progress text from setProgress and leave through
 * removeRow, so a row's number has to stay equal to its request's place in the queue. Stopping
 * removes nothing here: the row number goes to the stop handler or, where none is set, to the
 * queue, and the row stays until removeRow is called.
 */
#include "ui/NowPlayingPane.h"

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "playback/PlayQueue.h"
#include "ui/PlanRowTexts.h"
#include "ui/ReportView.h"

#include <QMenu>
#include <QResizeEvent>
#include <QTableWidget>

namespace sonavell {
namespace {

// The flags leave out editing, so a double click cannot change a text. The table takes ownership
// of the item once it is set.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Built on the first call and then shared, so the header texts are fixed from then on. The order
// matters: setProgress writes column 1, rowMatches reads columns 0 and 2, and appendRow lists its
// texts in the same order.
const QVector<ReportColumn>& columns()
{
    static const QVector<ReportColumn> list {
        {texts::columnPlanName(), 185, Qt::AlignLeft | Qt::AlignVCenter},
        {texts::columnProgress(), 170, Qt::AlignLeft | Qt::AlignVCenter},
        {texts::columnContent(), 375, Qt::AlignLeft | Qt::AlignVCenter},
        {texts::columnOrder(), 68, Qt::AlignCenter},
    };
    return list;
}

} // namespace

NowPlayingPane::NowPlayingPane(PlayQueue& queue, QWidget* parent)
    : QWidget(parent)
    , m_queue(queue)
{
    setObjectName(QStringLiteral("nowPlayingPane"));
    m_list = new QTableWidget(0, int(columns().size()), this);
    m_list->setObjectName(QStringLiteral("nowPlayingList"));
    m_list->setAccessibleName(texts::playingName());
    configureReportView(m_list, QAbstractItemView::SingleSelection);
    for (int c = 0; c < columns().size(); ++c) {
        m_list->setHorizontalHeaderItem(c, cell(columns()[c].header, columns()[c].alignment));
        m_list->setColumnWidth(c, columns()[c].width);
    }
    // Has to follow the place of the content entry in columns().
    constexpr int kContentColumn = 2;
    m_columnFit = new ColumnFit(m_list, kContentColumn, ColumnFit::Narrowing::flexibleColumn);

    m_menu = new QMenu(this);
    m_stop = m_menu->addAction(texts::stopPlaying());
    m_stop->setObjectName(QStringLiteral("stopPlaying"));
    connect(m_stop, &QAction::triggered, this, &NowPlayingPane::stopSelected);
    connect(m_menu, &QMenu::aboutToShow, this, &NowPlayingPane::updateMenu);
    // For a scroll area such as this table, the signal's position is relative to the viewport, so
    // it is mapped from there and not from the list.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(m_list->viewport()->mapToGlobal(pos)); });
}

void NowPlayingPane::fitColumnsTo(int paneWidth)
{
    m_columnFit->fitTo(paneWidth);
}

void NowPlayingPane::appendRow(const std::u16string& planName, const std::u16string& contentPath, bool randomOrder)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    const QString texts[] = {
        QString::fromStdU16String(planName),
        texts::initialising(),
        QString::fromStdU16String(contentPath),
        orderText(randomOrder),
    };
    for (int c = 0; c < 4; ++c)
        m_list->setItem(row, c, cell(texts[c], columns()[c].alignment));
    m_list->scrollToItem(m_list->item(row, 0), QAbstractItemView::EnsureVisible);
}

void NowPlayingPane::setProgress(int row, const std::u16string& text)
{
    // item() gives null for a row that does not exist, so a late progress text is dropped.
    if (QTableWidgetItem* item = m_list->item(row, 1))
        item->setText(shownText(text));
}

void NowPlayingPane::removeRow(int row)
{
    if (row >= 0 && row < m_list->rowCount())
        m_list->removeRow(row);
}

void NowPlayingPane::updateMenu()
{
    m_stop->setEnabled(firstSelectedRow(m_list) >= 0);
}

void NowPlayingPane::showContextMenu(const QPoint& globalPos)
{
    m_menu->popup(globalPos);
}

void NowPlayingPane::stopSelected()
{
    const int row = firstSelectedRow(m_list);
    // A handler takes over completely: the return below keeps m_queue out even when no row is
    // selected.
    if (m_stopHandler) {
        if (row >= 0 && row < m_list->rowCount())
            m_stopHandler(row);
        return;
    }
    if (row >= 0 && row < m_queue.size())
        m_queue.stopAt(row);
}

int NowPlayingPane::rowCount() const
{
    return m_list->rowCount();
}

bool NowPlayingPane::rowMatches(int row, const QString& planName, const QString& contentPath) const
{
    const QTableWidgetItem* name = m_list->item(row, 0);
    const QTableWidgetItem* content = m_list->item(row, 2);
    return name && content && name->text() == planName && content->text() == contentPath;
}

void NowPlayingPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list starts 2 pixels left of the pane and is 2 pixels wider, as its frame
    // would otherwise double the frame of the column beside it.
    m_list->setGeometry(-2, 0, event->size().width() + 2, event->size().height());
}

} // namespace sonavell
