/*
 * Works out the primary button's colours, opacity, shadow, lift and scale from its state.
 */
#include "ui/PrimaryButtonLook.h"

#include "ui/Looks.h"

namespace looks {

PrimaryButtonLook primaryButton(bool enabled, qreal hover, qreal press, bool reduceMotion, bool dark)
{
    const qreal h = unit(hover);
    const qreal q = unit(press);
    PrimaryButtonLook look{};
    look.fill = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    look.text = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    if (!enabled) {
        look.opacity = 0.36;
        look.shadowOpacity = 0;
        look.offsetY = 0;
        look.scale = 1;
        return look;
    }
    look.opacity = lerp(lerp(1.0, 0.88, h), 0.78, q);
    look.shadowOpacity = 0.12 * (1.0 - q);
    // Pressing takes the hover lift back: with h = 1, q = 0.5 leaves -0.5 and q = 1 leaves 0.
    look.offsetY = reduceMotion ? 0.0 : -1.0 * h * (1.0 - q);
    look.scale = reduceMotion ? 1.0 : lerp(1.0, 0.98, q);
    return look;
}

} // namespace looks
