#include "editor/EditorMediaService.h"

#include "engine/common/AnalysisControl.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolWriteFailure.h"
#include "engine/ffmpeg/FFmpegFailureText.h"
#include "engine/ffmpeg/MediaProbe.h"
#include "platform/Files.h"
#include "platform/ProcessHandle.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace EditorMediaService {

namespace {

QString seconds(double value)
{
    return QLocale::c().toString(std::max(0.0, value), 'f', 3);
}

std::shared_ptr<platform::ProcessHandle> makeProcess(const QString& program, const QStringList& arguments)
{
    platform::ProcessOptions options;
    options.program = program;
    options.arguments = arguments;
    return platform::ProcessHandle::create(options);
}

// ffmpeg's last error lines kept for a failure message.
constexpr qsizetype kKeptErrorLines = 10;

// The message of a failed run, from the tail of its error output and its last error lines.
using FailureText = std::function<QString(const QByteArray& tail, const QStringList& lines)>;

// Runs an ffmpeg whose standard output is not wanted; keeps the end of its error output for the
// failure's message. A write failure ffmpeg reports fails the run in plain words naming writeFolder, even
// when ffmpeg exits 0. Throws as encodePreview documents.
void runQuietly(const QString& program, const QStringList& arguments, AnalysisControl& control,
                const FailureText& failureText, const QString& writeFolder)
{
    auto process = makeProcess(program, arguments);
    control.launch(process);
    QByteArray tail;
    QStringList lines;
    process->readLines([](const QByteArray&) {},
                       [&tail, &lines](const QByteArray& line) {
                           appendBounded(tail, line + '\n');
                           lines << QString::fromUtf8(line);
                           if (lines.size() > kKeptErrorLines)
                               lines.removeFirst();
                       });
    const platform::ProcessExit exit = process->waitForExit();
    if (control.isCancelled() || process->terminationRequested())
        throw CancellationError();
    // ffmpeg may exit 0 after it could not write its result whole (a full disk at the trailer).
    if (const int writeError = ToolWriteFailure::inOutput(QString::fromUtf8(tail));
        writeError != 0 && !writeFolder.isEmpty())
        throw DownloadError::commandFailed(platform::files::writeFailureText(writeError, writeFolder));
    if (exit.crashed || exit.code != 0)
        throw DownloadError::commandFailed(failureText(tail, lines));
}

// The filters that turn a decoded picture into a strip or tile image of at most box.
QString pictureFilters(QSize frame, QSize box)
{
    if (frame.isEmpty())
        return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(box.width()).arg(box.height());
    // The frame scaled into the box, and the picture fitted into that over black.
    const double scale = std::min(double(box.width()) / frame.width(), double(box.height()) / frame.height());
    const int width = std::max(1, int(std::lround(frame.width() * scale)));
    const int height = std::max(1, int(std::lround(frame.height() * scale)));
    return QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,format=rgb24,"
                          "pad=%1:%2:(ow-iw)/2:(oh-ih)/2:black,setsar=1")
        .arg(width)
        .arg(height);
}

// Runs ffmpeg for frame grabs; what it wrote to its standard output when that is PNG, else empty. The
// error output goes to log when asked.
QByteArray runGrab(const QString& ffmpegPath, const QStringList& arguments, AnalysisControl& control, QByteArray* log)
{
    auto process = makeProcess(ffmpegPath, arguments);
    try {
        control.launch(process);
    } catch (const platform::ProcessStartError&) {
        return {};
    }
    const auto [output, errorOutput] = process->readAll();
    const platform::ProcessExit exit = process->waitForExit();
    if (control.isCancelled() || process->terminationRequested())
        throw CancellationError();
    if (log)
        *log = errorOutput;
    if (exit.crashed || exit.code != 0 || !output.startsWith("\x89PNG"))
        return {};
    return output;
}

// The PNG images one after another in a stream; a cut-off one at the end is dropped.
QList<QByteArray> splitPngs(const QByteArray& stream)
{
    static const QByteArray end("IEND\xae\x42\x60\x82", 8); // the last chunk, with its fixed checksum
    QList<QByteArray> images;
    qsizetype from = 0;
    for (qsizetype at = stream.indexOf(end); at >= 0; at = stream.indexOf(end, from)) {
        images << stream.mid(from, at + end.size() - from);
        from = at + end.size();
    }
    return images;
}

// The times of the pictures a pass gave, in their order, from the showinfo lines of its log: seconds
// after the pass's start. Only the filter's own lines count, never the file's metadata.
QList<double> shownTimes(const QByteArray& log)
{
    static const QRegularExpression pattern(QStringLiteral("^\\[Parsed_showinfo_\\d+ @ [^\\]]*\\] n: *\\d+ .*"
                                                           "pts_time:(-?[0-9]+(?:\\.[0-9]+)?(?:e-?[0-9]+)?)"));
    QList<double> times;
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const double value = QLocale::c().toDouble(match.captured(1), &ok);
        times << (ok && std::isfinite(value) ? value : std::numeric_limits<double>::infinity());
    }
    return times;
}

} // namespace

ConversionMediaInfo probe(const QString& ffprobePath, const QString& path, AnalysisControl& control)
{
    try {
        return MediaProbe::read(ffprobePath, path, &control);
    } catch (const platform::ProcessStartError&) {
        throw;
    } catch (const std::runtime_error&) {
        // A report that is not JSON: ffprobe found nothing it could describe.
        throw DownloadError::commandFailed(QStringLiteral("This file does not contain readable media."));
    }
}

ConversionMediaInfo probe(const QString& ffprobePath, const QString& path)
{
    AnalysisControl control;
    return probe(ffprobePath, path, control);
}

QList<double> thumbnailTimes(double duration)
{
    QList<double> times;
    if (!std::isfinite(duration) || duration <= 0)
        return times;
    for (int i = 0; i < 12; ++i)
        times << double(i) * duration / 12.0;
    return times;
}

QList<FrameGrab> stripGrabs(const QString& path, double duration)
{
    QList<FrameGrab> grabs;
    for (double at : thumbnailTimes(duration))
        grabs << FrameGrab{path, at, {}};
    return grabs;
}

double sharedPassSpan(QSize pictureSize, double frameRate)
{
    // A new ffmpeg costs about as much as decoding this many pixels of reference frames.
    constexpr double kProcessCostInPixels = 400e6;
    const double pixelsPerSecond = double(pictureSize.width()) * pictureSize.height() * frameRate;
    return pixelsPerSecond > 0 && std::isfinite(pixelsPerSecond) ? kProcessCostInPixels / pixelsPerSecond : 0;
}

QStringList frameArguments(const FrameGrab& grab, QSize box)
{
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-threads"),
            QStringLiteral("1"),
            QStringLiteral("-ss"),
            seconds(grab.seconds),
            QStringLiteral("-i"),
            QFileInfo(grab.path).absoluteFilePath(),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-an"),
            QStringLiteral("-vf"),
            pictureFilters(grab.frame, box),
            QStringLiteral("-f"),
            QStringLiteral("image2pipe"),
            QStringLiteral("-c:v"),
            QStringLiteral("png"),
            QStringLiteral("-")};
}

QByteArray grabFrame(const QString& ffmpegPath, const FrameGrab& grab, QSize box, AnalysisControl& control)
{
    return runGrab(ffmpegPath, frameArguments(grab, box), control, nullptr);
}

QStringList passArguments(const QList<FrameGrab>& grabs, QSize box, double tolerance)
{
    if (grabs.isEmpty())
        return {};
    // Times count from the first grab's, where ffmpeg starts: the first frame it gives is the first at or
    // after that time, and after it each frame that is the first at or after one of the later times.
    const double from = std::max(0.0, grabs.first().seconds);
    QString select = QStringLiteral("isnan(prev_t)");
    for (const FrameGrab& grab : grabs.mid(1)) {
        const QString at = seconds(grab.seconds - from);
        select += QStringLiteral("+gt(%1,prev_t)*gte(t,%1)").arg(at);
    }
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-hide_banner"),
            QStringLiteral("-nostats"),
            QStringLiteral("-v"),
            QStringLiteral("info"),
            QStringLiteral("-threads"),
            QStringLiteral("1"),
            QStringLiteral("-skip_frame"),
            QStringLiteral("noref"),
            QStringLiteral("-ss"),
            seconds(from),
            QStringLiteral("-t"),
            seconds(grabs.last().seconds - from + tolerance + 0.5),
            QStringLiteral("-i"),
            QFileInfo(grabs.first().path).absoluteFilePath(),
            QStringLiteral("-frames:v"),
            QString::number(grabs.size()),
            QStringLiteral("-an"),
            QStringLiteral("-vf"),
            QStringLiteral("select='%1',%2,showinfo").arg(select, pictureFilters(grabs.first().frame, box)),
            QStringLiteral("-fps_mode"),
            QStringLiteral("passthrough"),
            QStringLiteral("-f"),
            QStringLiteral("image2pipe"),
            QStringLiteral("-c:v"),
            QStringLiteral("png"),
            QStringLiteral("-")};
}

QList<QByteArray> grabFrames(const QString& ffmpegPath, const QList<FrameGrab>& grabs, QSize box, double tolerance,
                             AnalysisControl& control)
{
    QList<QByteArray> pictures(grabs.size());
    if (grabs.isEmpty())
        return pictures;
    QByteArray log;
    const QList<QByteArray> shown = splitPngs(runGrab(ffmpegPath, passArguments(grabs, box, tolerance), control, &log));
    const QList<double> times = shownTimes(log);
    const qsizetype count = std::min(shown.size(), times.size());
    const double from = QLocale::c().toDouble(seconds(grabs.first().seconds));
    for (qsizetype i = 0; i < grabs.size(); ++i) {
        // Its picture is the first at or after its time (a millisecond allows for the rounding of times).
        qsizetype k = 0;
        while (k < count && from + times[k] < grabs[i].seconds - 1e-3)
            ++k;
        if (k < count && from + times[k] - grabs[i].seconds <= tolerance)
            pictures[i] = shown[k];
    }
    // A picture the quick pass gave too late (or not at all) is taken exactly.
    for (qsizetype i = 0; i < grabs.size(); ++i)
        if (pictures[i].isEmpty())
            pictures[i] = grabFrame(ffmpegPath, grabs[i], box, control);
    return pictures;
}

QStringList previewArguments(const QString& source, const QString& output)
{
    return {QStringLiteral("-y"),
            QStringLiteral("-nostdin"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-i"),
            QFileInfo(source).absoluteFilePath(),
            QStringLiteral("-map"),
            QStringLiteral("0:v:0"),
            QStringLiteral("-map"),
            QStringLiteral("0:a:0?"),
            QStringLiteral("-vf"),
            QStringLiteral("scale=960:540:force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1"),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-crf"),
            QStringLiteral("30"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"),
            QStringLiteral("aac"),
            QStringLiteral("-b:a"),
            QStringLiteral("96k"),
            QFileInfo(output).absoluteFilePath()};
}

void encodePreview(const QString& ffmpegPath, const QString& source, const QString& output, AnalysisControl& control)
{
    const QString input = QFileInfo(source).absoluteFilePath();
    runQuietly(
        ffmpegPath, previewArguments(source, output), control,
        [input](const QByteArray&, const QStringList& lines) {
            return QStringLiteral("Could not create a compatible preview: ") +
                   FFmpegFailureText::meaningfulLine(lines, {input},
                                                     QStringLiteral("FFmpeg could not process this file."));
        },
        QFileInfo(output).absolutePath());
}

QString errorTail(const QByteArray& errorOutput)
{
    return QString::fromUtf8(errorOutput.right(kErrorTailBytes));
}

void appendBounded(QByteArray& tail, const QByteArray& more)
{
    tail.append(more);
    if (tail.size() > kErrorTailBytes)
        tail.remove(0, tail.size() - kErrorTailBytes);
}

} // namespace EditorMediaService
