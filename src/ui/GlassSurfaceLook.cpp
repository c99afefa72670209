/*
 * Picks a card's colours, border and shadow numbers from its flags, without painting or keeping
 * state. Either accessibility flag returns early with the opaque look; otherwise the material look
 * is built.
 */
#include "ui/GlassSurfaceLook.h"

#include "ui/Theme.h"

namespace looks {

GlassSurfaceLook glassSurface(bool prominent, const std::optional<QColor>& tint, bool reduceTransparency,
                              bool increasedContrast, bool dark)
{
    // Value initialisation matters: the opaque branch returns without setting the gradient colours
    // or shadow numbers.
    GlassSurfaceLook look{};
    if (reduceTransparency || increasedContrast) {
        look.kind = GlassSurfaceLook::Kind::opaque;
        // Copying just red, green and blue drops the tint's alpha, so a half-transparent tint
        // still gives a solid fill.
        look.fill = tint ? QColor(tint->red(), tint->green(), tint->blue()) : Theme::controlBackground(dark);
        look.borderOpacity = 0.22;
        look.hasShadow = false;
        return look;
    }
    // The system glass exists on no Linux desktop: the material look stands for it.
    look.kind = GlassSurfaceLook::Kind::material;
    look.fill = dark ? QColor(38, 38, 40, 240) : QColor(245, 245, 245, 240);
    if (tint) {
        QColor t = *tint;
        t.setAlphaF(0.92f);
        look.tint = t;
    }
    look.borderOpacity = 0;
    QColor white(255, 255, 255);
    white.setAlphaF(dark ? 0.22f : 0.95f);
    look.gradientStart = white;
    look.gradientMiddle = Theme::primary(dark, 0.07);
    look.gradientEnd = Theme::primary(dark, 0.12);
    look.hasShadow = true;
    look.shadowOpacity = dark ? 0.1 : 0.035;
    look.shadowBlur = prominent ? 16 : 10;
    look.shadowOffsetY = prominent ? 6 : 3;
    return look;
}

} // namespace looks
