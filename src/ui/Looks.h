#pragma once

#include <QColor>

#include <optional>

// The computed looks of the shared surfaces and buttons: pure functions of their state, so that the
// painting code and the tests read the same numbers. `hover` and `press` run from 0 to 1 (they are
// animated between the two ends; 0 and 1 are the resting states).
namespace looks {

constexpr int kButtonAnimationMs = 140;
constexpr int kCardAnimationMs = 180;

struct QuietSurfaceLook {
    qreal borderOpacity; // primary at this opacity, 1 px inside the edge
    qreal shadowOpacity; // black
    qreal shadowBlur;
    qreal shadowOffsetY;
    qreal liftOffsetY; // negative is upwards
};
QuietSurfaceLook quietSurface(qreal hover, bool liftOnHover, bool reduceMotion, bool increasedContrast);

struct GlassSurfaceLook {
    enum class Kind { opaque, material };
    Kind kind;
    QColor fill;                // opaque: tint or control background; material: the material colour
    std::optional<QColor> tint; // material only: the tint layer over the material (at 0.92)
    qreal borderOpacity;        // opaque: plain primary border at this opacity
    QColor gradientStart, gradientMiddle, gradientEnd; // material: the border's gradient
    bool hasShadow;
    qreal shadowOpacity;
    qreal shadowBlur;
    qreal shadowOffsetY;
};
GlassSurfaceLook glassSurface(bool prominent, const std::optional<QColor>& tint, bool reduceTransparency,
                              bool increasedContrast, bool dark);

struct SecondaryButtonLook {
    qreal fillOpacity;   // primary
    qreal borderOpacity; // primary
    qreal brightness;    // added to every colour channel
    qreal opacity;
    qreal offsetY;
    qreal scale;
};
SecondaryButtonLook secondaryButton(bool enabled, qreal hover, qreal press, bool reduceMotion);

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
