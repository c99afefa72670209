#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The arithmetic of the editor views: the time text, where times sit on the timeline strip, which cut
// points it marks and where the picture sits in the player (the range's places on the strip are in
// TimelinePositions.h, the crop window's in CropLayout.h). Pure functions; the widgets only call them.
namespace editorgeometry {

// The time text of every editor view: whole minutes (not folded into hours) and seconds with two
// decimals, "%02d:%05.2f", the seconds always below 60 (hundredths that round up to a whole minute carry
// into the minutes). Negative and non-finite values read "00:00.00"; values too large for a whole minute
// count read as the largest one instead of overflowing.
QString editorTime(double seconds);

// The length the timeline divides by: the editor's length, at least 0.001 s.
double geometryDuration(double duration);

// Where a marker at t seconds stands (not clamped).
double markerPosition(double width, double duration, double seconds);
// The time under the pointer at x on a strip of width w (not clamped; a strip narrower than 1 counts as 1).
double timeAt(double x, double width, double duration);

// The cut points of "Split into parts": every multiple of the part length in segmentText that lies
// strictly before the end, at most 500 of them. No points unless the whole text is a number above 0.
QList<double> partMarkers(const QString& segmentText, double duration);
// The clip starts of a merge preview that are cuts: every start but the first.
QList<double> sequenceMarkers(const QList<double>& sequenceStarts);

// The largest rectangle of the picture's aspect ratio that fits in area, centred.
QRectF aspectFitRect(const QSizeF& picture, const QSizeF& area);

} // namespace editorgeometry
