#pragma once

#include "editor/MediaFacts.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class RunControl;

// The editor's work with ffprobe and ffmpeg: facts about a file, timeline frames and the compatible
// preview. The run functions block until the tool ends: call them on
// platform::WorkerPool, never on the main thread. The argument builders are pure.
namespace EditorMediaService {

// The most of ffmpeg's error output that a failure message carries.
inline constexpr qsizetype kErrorTailBytes = 1200;

// Runs ffprobe at ffprobePath on the file. Throws DownloadError::commandFailed when ffprobe fails or the
// file holds no readable media, platform::ProcessStartError when ffprobe cannot start, CancellationError
// when control was cancelled before the launch or during the run.
MediaFacts probe(const QString& ffprobePath, const QString& path, RunControl& control);
// The same, for a run nobody stops.
MediaFacts probe(const QString& ffprobePath, const QString& path);

// The times of the twelve timeline frames of a file that lasts duration seconds: i × duration ÷ 12.
QList<double> thumbnailTimes(double duration);

// ffmpeg's arguments for one PNG frame at seconds, scaled down to fit box (aspect kept), on stdout.
QStringList frameArguments(const QString& path, double seconds, QSize box);
// Runs them; the PNG bytes, or empty when ffmpeg gives no frame there. Throws CancellationError when
// control was cancelled before the launch or during the run.
QByteArray grabFrame(const QString& ffmpegPath, const QString& path, double seconds, QSize box, RunControl& control);

// The compatible preview's command line: H.264/AAC MP4 within 960 × 540, first video and (optional)
// first audio stream.
QStringList previewArguments(const QString& source, const QString& output);
// Makes the compatible preview. Throws CancellationError when cancelled (ffmpeg never started or was
// stopped), platform::ProcessStartError when it cannot start, DownloadError::commandFailed with
// "Could not create a compatible preview: " and ffmpeg's most telling line (FFmpegFailureText) when it
// fails.
void encodePreview(const QString& ffmpegPath, const QString& source, const QString& output, RunControl& control);

// The last kErrorTailBytes bytes of an error output, decoded as UTF-8 (invalid bytes replaced).
QString errorTail(const QByteArray& errorOutput);
// Keeps the last kErrorTailBytes bytes of a stream while it is read.
void appendBounded(QByteArray& tail, const QByteArray& more);

} // namespace EditorMediaService
