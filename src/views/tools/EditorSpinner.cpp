/*
 * Draws a faint ring with a bright arc turning on it. The timer that turns the arc runs between
 * showEvent and hideEvent, so a hidden spinner asks for no repaints.
 */
#include "views/tools/EditorSpinner.h"

#include <QPainter>
#include <QTimer>

EditorSpinner::EditorSpinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setAccessibleName(tr("Loading"));
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve ticks of 50 ms make a full turn, 0.6 s.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void EditorSpinner::showEvent(QShowEvent*)
{
    m_timer->start();
}

void EditorSpinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void EditorSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In a 28 pixel widget the ring is 24 wide, leaving 2 pixels for the 1.5 by which the pen
    // reaches outside it.
    const qreal side = std::min(width(), height()) - 4;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 3));
    painter.drawEllipse(box);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts in sixteenths of a degree, counter-clockwise; the minus sign turns the arc
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}
