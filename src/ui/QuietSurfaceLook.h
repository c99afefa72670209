#pragma once

#include <QtGlobal>

// The look of a quiet surface (see ui/Looks.h).
namespace looks {

struct QuietSurfaceLook {
    qreal borderOpacity; // primary at this opacity, 1 px inside the edge
    qreal shadowOpacity; // black
    qreal shadowBlur;
    qreal shadowOffsetY;
    qreal liftOffsetY; // negative is upwards
};
QuietSurfaceLook quietSurface(qreal hover, bool liftOnHover, bool reduceMotion, bool increasedContrast);

} // namespace looks
