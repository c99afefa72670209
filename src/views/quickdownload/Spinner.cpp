/*
 * Paints a faint full ring with a brighter arc over it and turns the arc with a timer that runs at
 * most while the widget is shown.
 */
#include "views/quickdownload/Spinner.h"

#include "ui/AccessibilitySettings.h"

#include <QPainter>
#include <QTimer>

namespace quickcard {

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms each make one turn in 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Spinner::showEvent(QShowEvent*)
{
    if (!AccessibilitySettings::shared().reduceMotion())
        m_timer->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::max(1.5, width() / 8.0);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor faint = m_color;
    faint.setAlphaF(0.25);
    p.setPen(QPen(faint, w));
    p.drawEllipse(r);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated angle turns
    // clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

} // namespace quickcard
