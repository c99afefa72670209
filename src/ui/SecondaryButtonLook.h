#pragma once

#include <QtGlobal>

// The look of a secondary button (see ui/Looks.h).
namespace looks {

struct SecondaryButtonLook {
    qreal fillOpacity;   // primary
    qreal borderOpacity; // primary
    qreal brightness;    // added to every colour channel
    qreal opacity;
    qreal offsetY;
    qreal scale;
};
SecondaryButtonLook secondaryButton(bool enabled, qreal hover, qreal press, bool reduceMotion);

} // namespace looks
