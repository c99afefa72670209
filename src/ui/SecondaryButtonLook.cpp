/*
 * Turns a button's state into the numbers its painter needs; a disabled button returns early with
 * a fixed look, whatever the hover and press values.
 */
#include "ui/SecondaryButtonLook.h"

#include "ui/Looks.h"

namespace looks {

SecondaryButtonLook secondaryButton(bool enabled, qreal hover, qreal press, bool reduceMotion)
{
    const qreal h = unit(hover);
    const qreal q = unit(press);
    SecondaryButtonLook look{};
    look.borderOpacity = 0.08;
    if (!enabled) {
        look.fillOpacity = 0.045;
        look.brightness = 0;
        look.opacity = 0.4;
        look.offsetY = 0;
        look.scale = 1;
        return look;
    }
    look.fillOpacity = lerp(0.045, 0.09, h);
    look.brightness = 0.035 * h;
    look.opacity = lerp(1.0, 0.75, q);
    // Pressing cancels the hover lift: full hover gives -1, and half a press leaves -0.5.
    look.offsetY = reduceMotion ? 0.0 : -1.0 * h * (1.0 - q);
    look.scale = reduceMotion ? 1.0 : lerp(1.0, 0.98, q);
    return look;
}

} // namespace looks
