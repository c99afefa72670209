/*
 * Paints the rounded fill, then the border if a colour function was given for it; a theme change
 * only schedules a repaint.
 */
#include "views/transcript/TranscriptBox.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

TranscriptBox::TranscriptBox(qreal radius, Colour fill, Colour border, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_border(border)
{
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void TranscriptBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps the 1-wide stroke inside: at width 23 its centre runs from 0.5 to 22.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(path, m_fill());
    if (m_border) {
        painter.setPen(QPen(m_border(), 1));
        painter.drawPath(path);
    }
}
