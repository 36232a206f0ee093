/*
 * Draws a ring of spokes whose bright spot moves one spoke per timer tick. Whether the animation
 * is wanted is remembered apart from the running timer, so the timer runs only while the widget is
 * visible and resumes when it is shown again.
 */
#include "ui/BusySpinner.h"

#include <QPainter>

#include <algorithm>

namespace sonavell {

BusySpinner::BusySpinner(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void BusySpinner::start()
{
    m_wanted = true;
    if (isVisible())
        m_timer.start();
}

void BusySpinner::stop()
{
    m_wanted = false;
    m_timer.stop();
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Plays by itself once shown, as long as nobody stopped it.
    if (m_wanted)
        m_timer.start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const double outer = side / 2.0 - 2;
    const double inner = outer * 0.45;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < kFrames; ++i) {
        // The lit spoke is the current frame; the ones behind it fade out.
        const int age = (m_frame - i + kFrames) % kFrames;
        // Age 0 is fully opaque; older spokes fade, but not below 0.15, so the whole ring stays
        // visible.
        colour.setAlphaF(std::max(0.15, 1.0 - age / double(kFrames - 2)));
        QPen pen(colour, std::max(2.0, side / 12.0), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kFrames);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}

} // namespace sonavell
