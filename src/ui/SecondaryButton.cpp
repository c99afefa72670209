/*
 * Paints a rounded text button whose appearance is computed anew at each paint from the enabled
 * state and the hover and press progress of its LookButton base. paintEvent() asks currentLook()
 * for the numbers, applies opacity, offset and scale to the painter first so that they affect the
 * whole block, then draws in layers: fill, label, border and, last, the keyboard focus ring.
 */
#include "ui/SecondaryButton.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

SecondaryButton::SecondaryButton(const QString& text, QWidget* parent) : SecondaryButton(text, 11, 7, parent) {}

SecondaryButton::SecondaryButton(const QString& text, qreal horizontalPadding, qreal verticalPadding, QWidget* parent)
    : LookButton(text, parent), m_horizontalPadding(horizontalPadding), m_verticalPadding(verticalPadding)
{
}

QMargins SecondaryButton::padding() const
{
    // QMargins holds whole pixels, so paddings of 10.4 and 7.5 become 10 and 8 here, while the
    // accessors keep the exact values.
    const int h = qRound(m_horizontalPadding);
    const int v = qRound(m_verticalPadding);
    return {h, v, h, v};
}

looks::SecondaryButtonLook SecondaryButton::currentLook() const
{
    return looks::secondaryButton(isEnabled(), hoverProgress(), pressProgress(),
                                  AccessibilitySettings::shared().reduceMotion());
}

void SecondaryButton::paintEvent(QPaintEvent*)
{
    const bool dark = Theme::shared().isDark();
    const looks::SecondaryButtonLook look = currentLook();
    QPainter p(this);
    applyBlockTransform(p, look.opacity, look.offsetY, look.scale);
    const QRectF block = blockRect();

    QPainterPath shape;
    shape.addRoundedRect(block, 9, 9);
    p.fillPath(shape, Theme::primary(dark, look.fillOpacity));
    const QMargins pad = padding();
    paintLabel(p, block.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom()),
               palette().color(QPalette::Active, QPalette::ButtonText));
    // The pen is centred on its path: the inset of 0.5 keeps the 1 px stroke inside the block, and
    // the radius shrinks with it from 9 to 8.5.
    p.setPen(QPen(Theme::primary(dark, look.borderOpacity), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(block.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
    if (look.brightness > 0) {
        // Brightness adds the same amount to every colour channel of what lies under the block.
        const int add = qRound(look.brightness * 255);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.fillPath(shape, QColor(add, add, add, 0));
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The step above can leave the painter in Plus mode, which would add the ring's colour
        // instead of blending it.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(Theme::primary(dark, 0.35), 1.5));
        p.drawRoundedRect(block.adjusted(1, 1, -1, -1), 8, 8);
    }
}
