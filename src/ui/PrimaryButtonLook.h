#pragma once

#include <QColor>

// The look of a primary button (see ui/Looks.h).
namespace looks {

struct PrimaryButtonLook {
    QColor fill;
    QColor text;
    qreal opacity;
    qreal shadowOpacity; // black, blur 6, offset y 3
    qreal offsetY;
    qreal scale;
};
PrimaryButtonLook primaryButton(bool enabled, qreal hover, qreal press, bool reduceMotion, bool dark);

} // namespace looks
