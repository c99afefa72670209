#pragma once

#include <QList>
#include <QString>

// What the trim tool makes of the video.
enum class TrimMode { trimClip, splitAtMarkers, splitIntoParts };

namespace trimmode {
const QList<TrimMode>& allCases();
QString title(TrimMode mode); // "Trim clip", "Split at markers", "Split into parts"
} // namespace trimmode

// The range of the trim and GIF tools against the clip's length.
namespace cliprange {
// Whether a time lies past the end of a clip of the given length. A container's length is rounded, so a
// time up to 0.1 s beyond it still counts as inside; a clip of unknown length (0) has no end to pass.
bool isPastEnd(double seconds, double duration);
} // namespace cliprange

// The trim tool's settings besides the range.
struct TrimOptions {
    TrimMode mode = TrimMode::trimClip;
    double segmentLength = 60; // seconds, splitIntoParts
    QList<double> splitTimes;  // seconds, splitAtMarkers

    bool operator==(const TrimOptions&) const = default;
};
