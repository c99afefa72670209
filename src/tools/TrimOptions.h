#pragma once

#include <QList>
#include <QString>

// What the trim tool makes of the video.
enum class TrimMode { trimClip, splitAtMarkers, splitIntoParts };

namespace trimmode {
const QList<TrimMode>& allCases();
QString title(TrimMode mode); // "Trim clip", "Split at markers", "Split into parts"
} // namespace trimmode

// The trim tool's settings besides the range.
struct TrimOptions {
    TrimMode mode = TrimMode::trimClip;
    double segmentLength = 60; // seconds, splitIntoParts
    QList<double> splitTimes;  // seconds, splitAtMarkers

    bool operator==(const TrimOptions&) const = default;
};
