#pragma once

#include <QColor>

#include <optional>

// The look of a glass surface (see ui/Looks.h).
namespace looks {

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

} // namespace looks
