#pragma once

#include <QList>
#include <QSize>
#include <QString>

// The output frame of the crop tool.
enum class OutputCanvas { landscape1080, landscape720, portrait1080, square1080 };

namespace outputcanvas {
const QList<OutputCanvas>& allCases();
QString title(OutputCanvas canvas); // "1920 × 1080", "1280 × 720", "1080 × 1920", "1080 × 1080"
QSize size(OutputCanvas canvas);    // in pixels
} // namespace outputcanvas

// The crop tool's settings: the frame and the window on the picture.
struct CropOptions {
    OutputCanvas canvas = OutputCanvas::landscape1080;
    double x = 0.5;    // 0 flush left … 1 flush right
    double y = 0.5;    // 0 flush top … 1 flush bottom
    double zoom = 1.0; // 1 … 4

    bool operator==(const CropOptions&) const = default;
};
