#pragma once

namespace editorgeometry {

// The places on a strip of width w of the range boundaries and the playhead.
struct TimelinePositions {
    double start = 0;    // within 0…w
    double end = 0;      // within start…w
    double playhead = 0; // within 0…w
};
TimelinePositions timelinePositions(double width, double duration, double rangeStart, double rangeEnd, double time);

} // namespace editorgeometry
