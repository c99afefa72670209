/*
 * Colours are computed from the shared Theme at each call, so nothing is cached here.
 */
#include "app/Palette.h"

#include "ui/Theme.h"

namespace palette {

QColor canvas()
{
    return Theme::shared().windowBackground();
}

QColor panel()
{
    return Theme::shared().primary(0.035);
}

QColor quiet()
{
    return Theme::shared().primary(0.56);
}

} // namespace palette
