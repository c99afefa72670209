#pragma once

#include <QImage>
#include <QSizeF>

// Blurred shadows of rounded rectangles, made once per size and kept in a small cache, so that many
// cards can paint soft shadows cheaply (no per-widget graphics effect).
namespace shadows {

// An image of a black rounded rectangle of `size` (device-independent pixels) blurred by `blur`
// (the design's shadow radius). The image is larger than `size` by margin(blur) on every side and
// carries `devicePixelRatio`. Painted at full opacity it is the shadow at opacity 1.
QImage roundedRect(const QSizeF& size, qreal cornerRadius, qreal blur, qreal devicePixelRatio);
int margin(qreal blur);

} // namespace shadows
