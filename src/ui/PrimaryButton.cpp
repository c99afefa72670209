/*
 * Paints the primary button from a look computed afresh at each paint, so animation progress,
 * settings and theme are read at that moment. The painter is moved and scaled first; shadow,
 * block, label and focus ring then follow in that order, each over the last.
 */
#include "ui/PrimaryButton.h"

#include "ui/AccessibilitySettings.h"
#include "ui/ShadowCache.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent) : LookButton(text, parent)
{
    setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    setLabelSpacing(9);
}

looks::PrimaryButtonLook PrimaryButton::currentLook() const
{
    return looks::primaryButton(isEnabled(), hoverProgress(), pressProgress(),
                                AccessibilitySettings::shared().reduceMotion(), Theme::shared().isDark());
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    const looks::PrimaryButtonLook look = currentLook();
    QPainter p(this);
    applyBlockTransform(p, look.opacity, look.offsetY, look.scale);
    const QRectF block = blockRect();

    if (look.shadowOpacity > 0) {
        const QImage shadow = shadows::roundedRect(block.size(), 11, 6, devicePixelRatioF());
        if (!shadow.isNull()) {
            // The shadow image reaches m beyond the block on every side, so it starts m up and
            // left, then drops by 3.
            const int m = shadows::margin(6);
            p.save();
            // setOpacity replaces the painter's value, so the block's own opacity has to be
            // multiplied in again.
            p.setOpacity(look.opacity * look.shadowOpacity);
            p.drawImage(block.topLeft() + QPointF(-m, -m + 3), shadow);
            p.restore();
        }
    }
    QPainterPath shape;
    shape.addRoundedRect(block, 11, 11);
    p.fillPath(shape, look.fill);
    const QMargins pad = padding();
    paintLabel(p, block.adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom()), look.text);
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(look.text, 1.0));
        p.setOpacity(look.opacity * 0.5);
        // Inset by 2, the radius falls from 11 to 9 and the ring stays parallel to the block's
        // edge.
        p.drawRoundedRect(block.adjusted(2, 2, -2, -2), 9, 9);
    }
}
