#include "views/tools/EditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace editorgeometry {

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
    std::int64_t minutes = whole / 60;
    // The remainder is exact at any size; subtracting 60 × minutes would round once the time passes 2^53
    // and could leave a remainder of 60 or more, or below 0.
    const double rest = seconds >= limit ? 0.0 : std::fmod(seconds, 60.0);
    char restText[16];
    std::snprintf(restText, sizeof restText, "%05.2f", rest);
    // Hundredths that round up to a whole minute carry into the minutes: 119.999 reads 02:00.00.
    if (std::strcmp(restText, "60.00") == 0) {
        ++minutes;
        std::snprintf(restText, sizeof restText, "00.00");
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%s", static_cast<long long>(minutes), restText);
    return QString::fromLatin1(text);
}

double geometryDuration(double duration)
{
    return std::isnan(duration) ? 0.001 : std::max(duration, 0.001);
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

} // namespace editorgeometry
