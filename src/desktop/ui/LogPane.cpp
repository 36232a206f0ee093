/*
 * Shows log entries as rows of a read-only table. appendRow adds at the bottom and removeFirstRow
 * takes from the top, so a caller can bound the length by using both; the pane itself sets no
 * limit. The context menu's one action opens the file given to the constructor, but the rows do
 * not come from that file.
 */
#include "ui/LogPane.h"

#include "ui/CoreTexts.h"
#include "ui/Texts.h"
#include "ui/DesktopLinks.h"
#include "ui/ReportView.h"

#include <QMenu>
#include <QResizeEvent>
#include <QTableWidget>

namespace sonavell {
namespace {

// The flags leave out ItemIsEditable, so a double click cannot change an entry; the header cells
// are made here too.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

LogPane::LogPane(std::filesystem::path logFile, QWidget* parent)
    : QWidget(parent)
    , m_logFile(std::move(logFile))
{
    setObjectName(QStringLiteral("logPane"));
    const ReportColumn columns[] = {
        {texts::columnLogTime(), 138, Qt::AlignLeft},
        {texts::columnLogCategory(), 120, Qt::AlignLeft},
        {texts::columnLogMessage(), 650, Qt::AlignLeft},
    };
    m_list = new QTableWidget(0, 3, this);
    m_list->setObjectName(QStringLiteral("logList"));
    m_list->setAccessibleName(texts::logName());
    configureReportView(m_list, QAbstractItemView::SingleSelection);
    for (int c = 0; c < 3; ++c) {
        m_list->setHorizontalHeaderItem(c, cell(columns[c].header));
        m_list->setColumnWidth(c, columns[c].width);
    }
    // The message column fills a wide pane; a narrow one scrolls as before.
    constexpr int kMessageColumn = 2;
    new ColumnFit(m_list, kMessageColumn, ColumnFit::Narrowing::none);

    m_menu = new QMenu(this);
    m_viewLog = m_menu->addAction(texts::viewLogFile());
    m_viewLog->setObjectName(QStringLiteral("viewLogFile"));
    connect(m_viewLog, &QAction::triggered, this, &LogPane::viewLogFile);
    // The position arrives in viewport coordinates; mapping it from the list itself would put the
    // menu too high by the header's height.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(m_list->viewport()->mapToGlobal(pos)); });
}

void LogPane::appendRow(const std::u16string& time, const std::u16string& category, const std::u16string& message)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, cell(QString::fromStdU16String(time)));
    m_list->setItem(row, 1, cell(shownLogCategory(category)));
    m_list->setItem(row, 2, cell(shownLogMessage(message)));
    // Column 0 is the target, so a narrow pane shows the start of the new row instead of scrolling
    // across to the message.
    m_list->scrollToItem(m_list->item(row, 0), QAbstractItemView::EnsureVisible);
}

void LogPane::removeFirstRow()
{
    if (m_list->rowCount() > 0)
        m_list->removeRow(0);
}

void LogPane::showContextMenu(const QPoint& globalPos)
{
    m_menu->popup(globalPos);
}

void LogPane::viewLogFile()
{
    openExternal(QUrl::fromLocalFile(QString::fromStdString(m_logFile.string())));
}

void LogPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A pane 500 wide gives a list from -2 to 500: its two leftmost pixels are clipped and its
    // right edge is flush.
    m_list->setGeometry(-2, 0, event->size().width() + 2, event->size().height());
}

} // namespace sonavell
