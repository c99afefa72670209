#pragma once

#include "ui/Looks.h"

#include <QMargins>
#include <QWidget>

class AnimatedValue;

// The quiet card: an opaque rounded card in the control-background colour with a hairline border and
// a soft shadow, which can rise by two pixels under the pointer. Put content in it with a layout.
//
// The widget keeps a little room around the card for the shadow and the lift (shadowMargins()); the
// card itself is contentsRect() plus nothing, so a layout set on the surface lays its items out on the
// card.
class QuietSurface : public QWidget {
    Q_OBJECT
public:
    explicit QuietSurface(qreal cornerRadius = 14, bool liftOnHover = false, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    bool liftOnHover() const { return m_liftOnHover; }
    void setLiftOnHover(bool lift);

    bool isHovered() const { return m_hovered; }
    // The look drawn now (follows the animation).
    looks::QuietSurfaceLook currentLook() const;
    // The card's rectangle inside the widget as drawn now (lift included).
    QRectF cardRect() const;
    QMargins shadowMargins() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyMargins();

    qreal m_cornerRadius;
    bool m_liftOnHover;
    bool m_hovered = false;
    AnimatedValue* m_hover;
};

// Paints the quiet card's fill, border and resting-or-hover shadow for `card` (used by the surface
// and by the quiet text field).
void paintQuietCard(class QPainter& painter, const QRectF& card, qreal cornerRadius,
                    const looks::QuietSurfaceLook& look, qreal hover, bool dark);
