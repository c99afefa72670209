/*
 * Draws a thin theme-coloured ring with a turning arc. Showing the widget starts the timer that
 * advances the angle, and hiding it stops the timer.
 */
#include "views/signin/BusyIndicator.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTimer>

BusyIndicator::BusyIndicator(int side, QWidget* parent) : QWidget(parent), m_side(side), m_timer(new QTimer(this))
{
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("In progress"));
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {m_side, m_side};
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Theme::shared().primary(0.12), 2));
    p.drawEllipse(area);
    p.setPen(QPen(Theme::shared().primary(0.7), 2, Qt::SolidLine, Qt::RoundCap));
    // At angle 0 the arc starts at twelve o'clock; at 30 it starts at 60 degrees and runs 100
    // degrees clockwise, to -40.
    p.drawArc(area, (90 - m_angle) * 16, -100 * 16);
}

void BusyIndicator::showEvent(QShowEvent*)
{
    // The duration serves only as a yes-or-no test for motion, and is read only when the widget is
    // shown.
    if (AccessibilitySettings::shared().animationDuration(1000) > 0)
        m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    m_timer->stop();
}
