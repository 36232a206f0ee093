/*
 * Returns the application's icon as it is at the call, so one set later is picked up by the next
 * call; failing that, it paints a bell at two sizes into one icon.
 */
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace sonavell {
namespace {

QPixmap drawnBell(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes use a 32 by 32 grid; side 64 doubles them and the pen width.
    painter.scale(side / 32.0, side / 32.0);
    painter.setPen(QPen(QColor(0x8a, 0x6a, 0x10), 1));
    painter.setBrush(QColor(0xf6, 0xc9, 0x45));
    QPainterPath bell;
    bell.moveTo(5, 24);
    bell.cubicTo(5, 14, 8, 4, 16, 4);
    bell.cubicTo(24, 4, 27, 14, 27, 24);
    bell.closeSubpath();
    painter.drawPath(bell);
    painter.drawRect(QRectF(3, 24, 26, 3));
    painter.drawEllipse(QPointF(16, 29), 2.5, 2.5);
    return pixmap;
}

} // namespace

QIcon programIcon()
{
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon;
    QIcon drawn;
    drawn.addPixmap(drawnBell(32));
    drawn.addPixmap(drawnBell(64));
    return drawn;
}

} // namespace sonavell
