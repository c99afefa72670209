#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class AnalysisControl;

// The editor's work with ffprobe and ffmpeg: facts about a file, timeline frames and the compatible
// preview. The run functions block until the tool ends: call them on
// platform::WorkerPool, never on the main thread. The argument builders are pure.
namespace EditorMediaService {

// The most of ffmpeg's error output that a failure message carries.
inline constexpr qsizetype kErrorTailBytes = 1200;

// Runs ffprobe at ffprobePath on the file. Throws DownloadError::commandFailed when ffprobe fails or the
// file holds no readable media, platform::ProcessStartError when ffprobe cannot start, CancellationError
// when control was cancelled before the launch or during the run.
ConversionMediaInfo probe(const QString& ffprobePath, const QString& path, AnalysisControl& control);
// The same, for a run nobody stops.
ConversionMediaInfo probe(const QString& ffprobePath, const QString& path);

// The times of the twelve timeline frames of a file that lasts duration seconds: i × duration ÷ 12.
QList<double> thumbnailTimes(double duration);

// One picture to take from a file.
struct FrameGrab {
    QString path;       // the file
    double seconds = 0; // where in it
    QSize frame;        // empty: the picture as it is; else it is first fitted into a frame of this size over
                        // black (centred, as large as fits, bars on the other axis)
};
// The timeline strip of one file: a grab at each of thumbnailTimes(duration).
QList<FrameGrab> stripGrabs(const QString& path, double duration);

// How far apart, in seconds, two grabs of a file with this picture size and frame rate may lie to come
// from one decoding pass: decoding the frames between them costs about as much as starting one more
// ffmpeg. 0 when either is unknown.
double sharedPassSpan(QSize pictureSize, double frameRate);

// ffmpeg's arguments for one exact PNG frame at the grab's time (decoding every frame from the key frame
// before it), fitted into box (aspect kept), on stdout. Decoding is single-threaded, so that several grabs
// can run side by side.
QStringList frameArguments(const FrameGrab& grab, QSize box);
// Runs them; the PNG bytes, or empty when ffmpeg gives no frame there. Throws CancellationError when
// control was cancelled before the launch or during the run.
QByteArray grabFrame(const QString& ffmpegPath, const FrameGrab& grab, QSize box, AnalysisControl& control);

// ffmpeg's arguments for one quick pass over grabs of one file and frame, in increasing time: from the key
// frame before the first up to the last (plus tolerance, or until it has a picture for each), decoding
// only the frames that later ones refer to, it writes as PNGs on stdout the first decoded frame at or
// after each time (which may lie a few frames past it) and logs their times on the error output.
QStringList passArguments(const QList<FrameGrab>& grabs, QSize box, double tolerance);
// Takes such grabs in one quick pass; a grab whose picture the pass does not give within tolerance
// seconds of its time is then taken exactly. One PNG per grab, in their order; empty where ffmpeg gives no
// frame. Throws CancellationError when control was cancelled before a launch or during a run.
QList<QByteArray> grabFrames(const QString& ffmpegPath, const QList<FrameGrab>& grabs, QSize box, double tolerance,
                             AnalysisControl& control);

// The compatible preview's command line: H.264/AAC MP4 within 960 × 540, first video and (optional)
// first audio stream.
QStringList previewArguments(const QString& source, const QString& output);
// Makes the compatible preview. Throws CancellationError when cancelled (ffmpeg never started or was
// stopped), platform::ProcessStartError when it cannot start, DownloadError::commandFailed with
// "Could not create a compatible preview: " and ffmpeg's most telling line (FFmpegFailureText) when it
// fails, and with the plain words of platform::files::writeFailureText when it could not write the preview
// whole (a full disk), whatever its exit code.
void encodePreview(const QString& ffmpegPath, const QString& source, const QString& output, AnalysisControl& control);

// The last kErrorTailBytes bytes of an error output, decoded as UTF-8 (invalid bytes replaced).
QString errorTail(const QByteArray& errorOutput);
// Keeps the last kErrorTailBytes bytes of a stream while it is read.
void appendBounded(QByteArray& tail, const QByteArray& more);

} // namespace EditorMediaService
