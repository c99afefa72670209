/*
 * Computes where the crop window lies on the fitted picture, and turns drags back into place and
 * zoom values.
 */
#include "views/tools/CropLayout.h"

#include "views/tools/EditorGeometry.h"

#include <algorithm>

namespace editorgeometry {

namespace {

double clampUnit(double value)
{
    // The negated test also catches NaN, which fails every comparison.
    if (!(value >= 0))
        return 0;
    return std::min(value, 1.0);
}

} // namespace

CropLayout cropLayout(const QSizeF& area, const QSizeF& picture, double canvasRatio, double x, double y, double zoom)
{
    CropLayout c;
    c.picture = aspectFitRect(picture, area);
    // A square canvas on a 160 × 90 picture gives min(90, 160) = 90. At zoom 2 the window is 45 ×
    // 45, and x = 0.5 puts it (160 − 45) × 0.5 = 57.5 from the picture's left.
    c.baseWidth = std::min(canvasRatio * c.picture.height(), c.picture.width());
    const double w = c.baseWidth / zoom;
    const double h = w / canvasRatio;
    c.window = QRectF(c.picture.x() + (c.picture.width() - w) * x, c.picture.y() + (c.picture.height() - h) * y, w, h);
    return c;
}

std::optional<double> movedCropPlace(double origin, double translation, double pictureExtent, double cropExtent)
{
    if (!(pictureExtent > cropExtent + 0.1))
        return std::nullopt;
    return clampUnit(origin + translation / (pictureExtent - cropExtent));
}

double resizedCropZoom(double originalWidth, double translationX, double baseWidth)
{
    double w = std::min(originalWidth + translationX, baseWidth);
    w = std::max(w, 0.25 * baseWidth);
    // Applied last, so the divisor below is at least 1 even for a tiny baseWidth.
    w = std::max(w, 1.0);
    return baseWidth / w;
}

} // namespace editorgeometry
