#pragma once

#include "ui/QuietSurfaceLook.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class AnimatedValue;

// The quiet card: an opaque rounded card in the control-background colour with a hairline border and
// a soft shadow, which can rise by two pixels under the pointer. Put content in it with a layout.
//
// The card fills the widget; its shadow is painted outside it by a companion widget stacked just under
// it, so the layout's spacing is the gap between the cards and their edges sit on the column. The
// companion lives in the card's parent, or further up when the card sits alone in wrappers that add
// nothing around it (a list row made of one card), so the shadow is not cut at the row's edge. A card
// that lifts under the pointer keeps only the two pixels it rises by at its top (shadowMargins()).
// Either way the card is contentsRect(), so a layout set on the surface lays its items out on the card.
class QuietSurface : public QWidget {
    Q_OBJECT
public:
    explicit QuietSurface(qreal cornerRadius = 14, bool liftOnHover = false, QWidget* parent = nullptr);
    ~QuietSurface() override;

    qreal cornerRadius() const { return m_cornerRadius; }
    bool liftOnHover() const { return m_liftOnHover; }

    bool isHovered() const { return m_hovered; }
    // How far the hover look has come: 0 at rest, 1 fully hovered (follows the animation).
    qreal hoverProgress() const;
    // The look drawn now (follows the animation).
    looks::QuietSurfaceLook currentLook() const;
    // The card's rectangle inside the widget as drawn now (lift included).
    QRectF cardRect() const;
    QMargins shadowMargins() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyMargins();
    // The companion that paints the card's shadow outside it: made, moved, stacked and shown with the
    // card (and with the wrappers it sits in).
    void placeShadow();
    void dropShadow();
    // Follows a change of the card or of a watched widget.
    void followWidget(QEvent::Type type);

    QPointer<QWidget> m_shadow;
    QList<QPointer<QWidget>> m_wrappers; // between the card and the companion's parent, watched
    QPointer<QWidget> m_host;            // the companion's parent, watched too
    qreal m_cornerRadius;
    bool m_liftOnHover;
    bool m_hovered = false;
    AnimatedValue* m_hover;
};

// Paints the quiet card's fill, border and resting-or-hover shadow for `card` (used by the surface
// and by the quiet text field).
void paintQuietCard(class QPainter& painter, const QRectF& card, qreal cornerRadius,
                    const looks::QuietSurfaceLook& look, qreal hover, bool dark);
