#include "views/tools/TimelinePositions.h"

#include "views/tools/EditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace editorgeometry {

namespace {

// Negative, NaN and infinite values become 0; the rest is at most limit.
double clampPosition(double value, double limit)
{
    if (!(value >= 0) || std::isinf(value))
        return value > 0 ? limit : 0; // +inf lands at the end
    return std::min(value, limit);
}

} // namespace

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

} // namespace editorgeometry
