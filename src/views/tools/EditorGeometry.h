#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The arithmetic of the editor views: where times sit on the timeline strip, which cut points it marks,
// where the picture sits in the player and where the crop window sits on the picture. Pure functions;
// the widgets only call them.
namespace editorgeometry {

// The time text of every editor view: whole minutes (not folded into hours) and seconds with two
// decimals, "%02d:%05.2f". Negative and non-finite values read "00:00.00"; values too large for a whole
// minute count read as the largest one instead of overflowing.
QString editorTime(double seconds);

// The length the timeline divides by: the editor's length, at least 0.001 s.
double geometryDuration(double duration);

// The places on a strip of width w of the range boundaries and the playhead.
struct TimelinePositions {
    double start = 0;    // within 0…w
    double end = 0;      // within start…w
    double playhead = 0; // within 0…w
};
TimelinePositions timelinePositions(double width, double duration, double rangeStart, double rangeEnd, double time);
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

// The crop window of an output canvas of the given width ÷ height ratio on the picture shown in area.
struct CropLayout {
    QRectF picture;       // the aspect-fit picture
    double baseWidth = 0; // the window's width at zoom 1: the widest one of the canvas's ratio that fits
    QRectF window;        // the crop window
};
// x and y place the window within the picture's free room (0 left or top, 1 right or bottom).
CropLayout cropLayout(const QSizeF& area, const QSizeF& picture, double canvasRatio, double x, double y, double zoom);

// The new place on one axis after the window was dragged by translation from a place of origin:
// absent when the axis has no free room (0.1 or less); otherwise clamped to 0…1 (NaN gives 0).
std::optional<double> movedCropPlace(double origin, double translation, double pictureExtent, double cropExtent);
// The zoom after the resize handle was dragged horizontally by translationX from a window originalWidth
// wide: the window stays between a quarter of baseWidth (and at least 1) and baseWidth.
double resizedCropZoom(double originalWidth, double translationX, double baseWidth);

} // namespace editorgeometry
