/*
 * Turns the state of surfaces and buttons into the numbers a painter needs: colours, opacities,
 * shadow sizes, offsets and scales. The functions keep no state of their own, so the caller passes
 * in the pointer progress and the accessibility settings. Hover and press are clamped first, then
 * blended linearly between a resting value and an end value. Special states such as disabled or
 * opaque return early with fixed numbers.
 */
#include "ui/Looks.h"

#include "ui/Theme.h"

namespace {

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

qreal unit(qreal t)
{
    return qBound(0.0, t, 1.0);
}

} // namespace

namespace looks {

QuietSurfaceLook quietSurface(qreal hover, bool liftOnHover, bool reduceMotion, bool increasedContrast)
{
    // Without the lift the surface ignores the pointer entirely.
    const qreal h = liftOnHover ? unit(hover) : 0.0;
    QuietSurfaceLook look{};
    // Increased contrast pins the border at 0.3, so hover no longer changes it; otherwise h = 0.5
    // gives 0.1125.
    look.borderOpacity = increasedContrast ? 0.3 : lerp(0.075, 0.15, h);
    look.shadowOpacity = lerp(0.015, 0.055, h);
    look.shadowBlur = lerp(3, 10, h);
    look.shadowOffsetY = lerp(1, 5, h);
    // Negative is up. Reduce Motion drops only the movement: the border and shadow above still
    // follow the hover.
    look.liftOffsetY = reduceMotion ? 0.0 : -2.0 * h;
    return look;
}

GlassSurfaceLook glassSurface(bool prominent, const std::optional<QColor>& tint, bool reduceTransparency,
                              bool increasedContrast, bool dark)
{
    GlassSurfaceLook look{};
    if (reduceTransparency || increasedContrast) {
        look.kind = GlassSurfaceLook::Kind::opaque;
        // Rebuilding the tint from red, green and blue drops its alpha, so a translucent tint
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
        // Replaces whatever alpha the tint came with.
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

SecondaryButtonLook secondaryButton(bool enabled, qreal hover, qreal press, bool reduceMotion)
{
    const qreal h = unit(hover);
    const qreal q = unit(press);
    SecondaryButtonLook look{};
    look.borderOpacity = 0.08;
    // Hover and press are left out of the disabled look, so a pointer resting on the button
    // changes nothing.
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
    look.offsetY = reduceMotion ? 0.0 : -1.0 * h * (1.0 - q);
    look.scale = reduceMotion ? 1.0 : lerp(1.0, 0.98, q);
    return look;
}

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
    // Hover dims first, then press pulls the result towards 0.78: h = 1 and q = 0.5 give 0.83, and
    // q = 1 gives 0.78 whatever the hover.
    look.opacity = lerp(lerp(1.0, 0.88, h), 0.78, q);
    look.shadowOpacity = 0.12 * (1.0 - q);
    look.offsetY = reduceMotion ? 0.0 : -1.0 * h * (1.0 - q);
    look.scale = reduceMotion ? 1.0 : lerp(1.0, 0.98, q);
    return look;
}

} // namespace looks
