#pragma once

#include <QObject>

class QVariantAnimation;

// A number that eases toward a target with an ease-out curve (or jumps there when the duration is 0),
// calling back on every change. Used for the hover and press states of the shared look.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValue(QObject* parent, qreal initial = 0.0);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    void animateTo(qreal target, int durationMs);
    void jumpTo(qreal value);

Q_SIGNALS:
    void valueChanged();

private:
    QVariantAnimation* m_animation;
    qreal m_value;
    qreal m_target;
};
