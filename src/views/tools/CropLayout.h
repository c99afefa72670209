#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace editorgeometry {

// The crop window of an output canvas of the given width ÷ height ratio on the picture shown in area.
struct CropLayout {
    QRectF picture;       // the aspect-fit picture
    double baseWidth = 0; // the window's width at zoom 1: the widest one of the canvas's ratio that fits
    QRectF window;        // the crop window
};
// x and y place the window within the picture's free room (0 left or top, 1 right or bottom).
CropLayout cropLayout(const QSizeF& area, const QSizeF& picture, double canvasRatio, double x, double y, double zoom);

// The new place on one axis after the window was dragged by translation from a place of origin:
// absent when the axis has no free room (0.1 or less); otherwise clamped to 0…1 (NaN gives 0).
std::optional<double> movedCropPlace(double origin, double translation, double pictureExtent, double cropExtent);
// The zoom after the resize handle was dragged horizontally by translationX from a window originalWidth
// wide: the window stays between a quarter of baseWidth (and at least 1) and baseWidth.
double resizedCropZoom(double originalWidth, double translationX, double baseWidth);

} // namespace editorgeometry
