/*
 * Fades a widget in by animating a temporary opacity effect attached to it.
 */
#include "ui/Fade.h"

#include "ui/AccessibilitySettings.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace fade {

void in(QWidget* widget, int durationMs, QEasingCurve::Type curve)
{
    if (AccessibilitySettings::shared().reduceMotion() || !widget->window()->isVisible())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    // Set before the effect is attached, so no fully opaque frame shows first.
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(durationMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(curve);
    // Replacing the effect with null also deletes it; the animation deletes itself once stopped.
    QObject::connect(animation, &QPropertyAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace fade
