/*
 * Describes the crop tool's output frames through one table, from which both the label and the
 * pixel size of a canvas are read.
 */
#include "tools/CropOptions.h"

#include <array>

namespace {

struct CanvasText {
    const char* title;
    int width;
    int height;
};

// Indexed by the enumerator's value, so rows must keep OutputCanvas's order: portrait1080 is 2 and
// reads 1080 × 1920.
constexpr std::array<CanvasText, 4> kCanvases{{
    {"1920 × 1080", 1920, 1080},
    {"1280 × 720", 1280, 720},
    {"1080 × 1920", 1080, 1920},
    {"1080 × 1080", 1080, 1080},
}};

} // namespace

namespace outputcanvas {

const QList<OutputCanvas>& allCases()
{
    static const QList<OutputCanvas> all{OutputCanvas::landscape1080, OutputCanvas::landscape720,
                                         OutputCanvas::portrait1080, OutputCanvas::square1080};
    return all;
}

QString title(OutputCanvas canvas)
{
    return QString::fromUtf8(kCanvases[size_t(canvas)].title);
}

QSize size(OutputCanvas canvas)
{
    const CanvasText& text = kCanvases[size_t(canvas)];
    return {text.width, text.height};
}

} // namespace outputcanvas
