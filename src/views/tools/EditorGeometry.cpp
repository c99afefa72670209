#include "views/tools/EditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace editorgeometry {

namespace {

// Negative, NaN and infinite values become 0; the rest is at most limit.
double clampPosition(double value, double limit)
{
    if (!(value >= 0) || std::isinf(value))
        return value > 0 ? limit : 0; // +inf lands at the end
    return std::min(value, limit);
}

double clampUnit(double value)
{
    if (!(value >= 0))
        return 0;
    return std::min(value, 1.0);
}

} // namespace

QString editorTime(double seconds)
{
    // Zero takes this road too: a negative zero (from a subtraction) would print its sign.
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("00:00.00");
    // The whole seconds must fit a signed 64-bit count before they are divided into minutes; beyond
    // that the text shows the largest count (such lengths only come from typed values).
    constexpr double limit = 9223372036854775808.0; // 2^63
    const std::int64_t whole =
        seconds >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(seconds);
    const std::int64_t minutes = whole / 60;
    const double rest = seconds >= limit ? 0.0 : seconds - 60.0 * static_cast<double>(minutes);
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%05.2f", static_cast<long long>(minutes), rest);
    return QString::fromLatin1(text);
}

double geometryDuration(double duration)
{
    return std::isnan(duration) ? 0.001 : std::max(duration, 0.001);
}

TimelinePositions timelinePositions(double width, double duration, double rangeStart, double rangeEnd, double time)
{
    const double d = geometryDuration(duration);
    TimelinePositions p;
    p.start = clampPosition(rangeStart / d * width, width);
    double end = rangeEnd / d * width;
    if (!(end >= p.start)) // NaN too
        end = p.start;
    p.end = std::min(end, width);
    p.playhead = clampPosition(time / d * width, width);
    return p;
}

double markerPosition(double width, double duration, double seconds)
{
    return width * seconds / geometryDuration(duration);
}

double timeAt(double x, double width, double duration)
{
    return x / std::max(width, 1.0) * geometryDuration(duration);
}

QList<double> partMarkers(const QString& segmentText, double duration)
{
    bool ok = false;
    const double length = segmentText.toDouble(&ok); // the whole text, no blanks around it
    if (!ok || segmentText.trimmed() != segmentText || !(length > 0) || std::isinf(length))
        return {};
    const double parts = std::min(duration / length, 500.0);
    if (!(parts >= 1))
        return {};
    const int n = std::min(500, static_cast<int>(parts));
    QList<double> markers;
    markers.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const double at = length * i;
        if (at < duration)
            markers << at;
    }
    return markers;
}

QList<double> sequenceMarkers(const QList<double>& sequenceStarts)
{
    if (sequenceStarts.size() <= 1)
        return {};
    return sequenceStarts.mid(1);
}

QRectF aspectFitRect(const QSizeF& picture, const QSizeF& area)
{
    const double scale =
        std::min(area.width() / std::max(picture.width(), 1.0), area.height() / std::max(picture.height(), 1.0));
    const double w = picture.width() * scale;
    const double h = picture.height() * scale;
    return {(area.width() - w) * 0.5, (area.height() - h) * 0.5, w, h};
}

CropLayout cropLayout(const QSizeF& area, const QSizeF& picture, double canvasRatio, double x, double y, double zoom)
{
    CropLayout c;
    c.picture = aspectFitRect(picture, area);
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
    w = std::max(w, 1.0);
    return baseWidth / w;
}

} // namespace editorgeometry
