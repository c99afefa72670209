#include "ui/QuietSurfaceLook.h"

#include "ui/Looks.h"

namespace looks {

QuietSurfaceLook quietSurface(qreal hover, bool liftOnHover, bool reduceMotion, bool increasedContrast)
{
    // Without the lift the surface ignores the pointer entirely.
    const qreal h = liftOnHover ? unit(hover) : 0.0;
    QuietSurfaceLook look{};
    look.borderOpacity = increasedContrast ? 0.3 : lerp(0.075, 0.15, h);
    look.shadowOpacity = lerp(0.015, 0.055, h);
    look.shadowBlur = lerp(3, 10, h);
    look.shadowOffsetY = lerp(1, 5, h);
    look.liftOffsetY = reduceMotion ? 0.0 : -2.0 * h;
    return look;
}

} // namespace looks
