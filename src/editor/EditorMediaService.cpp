#include "editor/EditorMediaService.h"

#include "editor/RunControl.h"
#include "engine/CancellationError.h"
#include "engine/DownloadError.h"
#include "engine/FFmpegFailureText.h"
#include "platform/ProcessHandle.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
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
// failure's message. Throws as encodePreview documents.
void runQuietly(const QString& program, const QStringList& arguments, RunControl& control,
                const FailureText& failureText)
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
    if (exit.crashed || exit.code != 0)
        throw DownloadError::commandFailed(failureText(tail, lines));
}

} // namespace

MediaFacts probe(const QString& ffprobePath, const QString& path, RunControl& control)
{
    auto process =
        makeProcess(ffprobePath, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                  QStringLiteral("stream=codec_type,width,height,avg_frame_rate,r_frame_rate,"
                                                 "duration:stream_disposition=attached_pic:stream_tags="
                                                 "rotate:stream_side_data=rotation:format=duration"),
                                  QStringLiteral("-of"), QStringLiteral("json"), QFileInfo(path).absoluteFilePath()});
    control.launch(process);
    const auto [output, errorOutput] = process->readAll();
    Q_UNUSED(errorOutput);
    const platform::ProcessExit exit = process->waitForExit();
    if (control.isCancelled() || process->terminationRequested())
        throw CancellationError();
    if (exit.crashed || exit.code != 0)
        throw DownloadError::commandFailed(QStringLiteral("This file does not contain readable media."));
    try {
        return MediaFacts::fromProbeReport(output);
    } catch (const std::runtime_error&) {
        throw DownloadError::commandFailed(QStringLiteral("This file does not contain readable media."));
    }
}

MediaFacts probe(const QString& ffprobePath, const QString& path)
{
    RunControl control;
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

QStringList frameArguments(const QString& path, double at, QSize box)
{
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-ss"),
            seconds(at),
            QStringLiteral("-i"),
            QFileInfo(path).absoluteFilePath(),
            QStringLiteral("-frames:v"),
            QStringLiteral("1"),
            QStringLiteral("-an"),
            QStringLiteral("-vf"),
            QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(box.width()).arg(box.height()),
            QStringLiteral("-f"),
            QStringLiteral("image2pipe"),
            QStringLiteral("-c:v"),
            QStringLiteral("png"),
            QStringLiteral("-")};
}

QByteArray grabFrame(const QString& ffmpegPath, const QString& path, double at, QSize box, RunControl& control)
{
    auto process = makeProcess(ffmpegPath, frameArguments(path, at, box));
    try {
        control.launch(process);
    } catch (const platform::ProcessStartError&) {
        return {};
    }
    const auto [output, errorOutput] = process->readAll();
    Q_UNUSED(errorOutput);
    const platform::ProcessExit exit = process->waitForExit();
    if (control.isCancelled() || process->terminationRequested())
        throw CancellationError();
    if (exit.crashed || exit.code != 0 || !output.startsWith("\x89PNG"))
        return {};
    return output;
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

void encodePreview(const QString& ffmpegPath, const QString& source, const QString& output, RunControl& control)
{
    const QString input = QFileInfo(source).absoluteFilePath();
    runQuietly(ffmpegPath, previewArguments(source, output), control,
               [input](const QByteArray&, const QStringList& lines) {
                   return QStringLiteral("Could not create a compatible preview: ") +
                          FFmpegFailureText::meaningfulLine(lines, {input},
                                                            QStringLiteral("FFmpeg could not process this file."));
               });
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
