/*
 * Paints a title, a hint and an optional mark on one line, and turns a left-button drag into a
 * move of the window. A press stores its position, moves measure the distance from it, and either
 * the start of the window move or the release clears it, so one press starts at most one move. A
 * double click is passed on as markActivated only while a mark is set.
 */
#include "app/TitleStrip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace sonavell {

TitleStrip::TitleStrip(const QString& title, const QString& hint, int textWidth, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_hint(hint)
    , m_textWidth(textWidth)
{
}

const QColor& TitleStrip::titleColor()
{
    static const QColor bright(0xFF, 0x00, 0x00);
    return bright;
}

const QColor& TitleStrip::hintColor()
{
    static const QColor dark(0x80, 0x00, 0x00);
    return dark;
}

void TitleStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The text keeps to the width its strip was designed for; the rest of the strip shows
    // the window's background.
    QRect area(4, 0, m_textWidth - 4, height());
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(titleColor());
    QRect used;
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title, &used);
    // The hint starts where the title's painted box ends: a title 60 pixels wide drawn from x = 4
    // ends at 63, so the hint begins at 64.
    area.setLeft(used.right() + 1);
    painter.setFont(font());
    painter.setPen(hintColor());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_hint);
    if (!m_mark.isEmpty()) {
        // Beyond the title's own width, so the title and its hint stay as they are.
        const QRect markArea(m_textWidth, 0, width() - m_textWidth - 4 - m_markMargin, height());
        painter.setPen(titleColor());
        painter.drawText(markArea, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_mark);
    }
}

void TitleStrip::setMark(const QString& mark, const QString& toolTip)
{
    m_mark = mark;
    setToolTip(toolTip);
    update();
}

void TitleStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_mark.isEmpty() && event->button() == Qt::LeftButton) {
        emit markActivated();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TitleStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Kept in global coordinates, which the move handler compares with later pointer positions.
    m_pressedAt = event->globalPosition();
    event->accept();
}

void TitleStrip::mouseMoveEvent(QMouseEvent* event)
{
    // No stored press means that the drag began with another button or was already handed to the
    // window manager.
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both axes: 6 pixels across and 5 down count as 11, enough for a
    // drag distance of 10.
    if ((event->globalPosition() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressedAt.reset();
        if (QWindow* handle = window()->windowHandle())
            handle->startSystemMove();
    }
    event->accept();
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace sonavell
