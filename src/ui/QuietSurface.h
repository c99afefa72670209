#pragma once

#include "ui/Looks.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

class AnimatedValue;

// The quiet card: an opaque rounded card in the control-background colour with a hairline border and
// a soft shadow, which can rise by two pixels under the pointer. Put content in it with a layout.
//
// A resting card fills the whole widget: its faint shadow is painted outside it, by a companion widget
// stacked just under the card in the same parent, so the layout's spacing is the gap between the cards
// and their edges sit on the column. A card that lifts under the pointer keeps room for the hovered
// shadow and the lift inside the widget (shadowMargins()). Either way the card is contentsRect(), so a
// layout set on the surface lays its items out on the card.
class QuietSurface : public QWidget {
    Q_OBJECT
public:
    explicit QuietSurface(qreal cornerRadius = 14, bool liftOnHover = false, QWidget* parent = nullptr);
    ~QuietSurface() override;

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
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyMargins();
    // The companion that paints a resting card's shadow outside it: made, moved, stacked and shown
    // with the card; none for a card that lifts.
    void placeShadow();

    QPointer<QWidget> m_shadow;
    qreal m_cornerRadius;
    bool m_liftOnHover;
    bool m_hovered = false;
    AnimatedValue* m_hover;
};

// Paints the quiet card's fill, border and resting-or-hover shadow for `card` (used by the surface
// and by the quiet text field).
void paintQuietCard(class QPainter& painter, const QRectF& card, qreal cornerRadius,
                    const looks::QuietSurfaceLook& look, qreal hover, bool dark);
