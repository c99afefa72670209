/*
 * Drives a number toward its target with a variant animation whose ticks store the value and emit
 * valueChanged(). animateTo() starts from the current value, so reversing midway does not jump,
 * and hands over to jumpTo() when there is nothing to animate.
 */
#include "ui/AnimatedValue.h"

#include <QVariantAnimation>

AnimatedValue::AnimatedValue(QObject* parent, qreal initial)
    : QObject(parent), m_animation(new QVariantAnimation(this)), m_value(initial), m_target(initial)
{
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_value = v.toReal();
        Q_EMIT valueChanged();
    });
}

void AnimatedValue::animateTo(qreal target, int durationMs)
{
    // Asking again for the target of a running animation must not restart its duration.
    if (target == m_target && (m_animation->state() == QAbstractAnimation::Running || m_value == target))
        return;
    m_target = target;
    m_animation->stop();
    if (durationMs <= 0 || m_value == target) {
        jumpTo(target);
        return;
    }
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->setDuration(durationMs);
    m_animation->start();
}

void AnimatedValue::jumpTo(qreal value)
{
    m_animation->stop();
    m_target = value;
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}
