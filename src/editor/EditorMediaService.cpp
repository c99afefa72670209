#include "editor/EditorMediaService.h"

#include "editor/RunControl.h"
#include "engine/CancellationError.h"
#include "engine/DownloadError.h"
#include "engine/FFmpegFailureText.h"
#include "platform/ProcessHandle.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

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

int evenAtLeastTwo(double value)
{
    return std::max(2, int(std::lround(value / 2.0)) * 2);
}

// Runs one frame grab; the PNG on its standard output, or empty. The error output goes to log when asked.
QByteArray runGrab(const QString& ffmpegPath, const QStringList& arguments, RunControl& control, QByteArray* log)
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

// The time of the picture a grab gave, from the showinfo line of its log: seconds after the time asked
// for (ffmpeg counts from the seek point). Only the filter's own lines count, never the file's metadata.
std::optional<double> shownTime(const QByteArray& log)
{
    static const QRegularExpression pattern(QStringLiteral("^\\[Parsed_showinfo_\\d+ @ [^\\]]*\\] n: *\\d+ .*"
                                                           "pts_time:(-?[0-9]+(?:\\.[0-9]+)?(?:e-?[0-9]+)?)"));
    for (const QByteArray& line : log.split('\n')) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const double value = QLocale::c().toDouble(match.captured(1), &ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    return std::nullopt;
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

QList<FrameGrab> stripGrabs(const QString& path, double duration)
{
    QList<FrameGrab> grabs;
    for (double at : thumbnailTimes(duration))
        grabs << FrameGrab{path, at, {}};
    return grabs;
}

QStringList frameArguments(const FrameGrab& grab, QSize box, Decoding decoding)
{
    QString filters;
    if (grab.frame.isEmpty()) {
        filters = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease").arg(box.width()).arg(box.height());
    } else {
        // The frame scaled into the box, and the picture fitted into that over black.
        const double scale =
            std::min(double(box.width()) / grab.frame.width(), double(box.height()) / grab.frame.height());
        const int width = std::max(1, int(std::lround(grab.frame.width() * scale)));
        const int height = std::max(1, int(std::lround(grab.frame.height() * scale)));
        filters = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,format=rgb24,"
                                 "pad=%1:%2:(ow-iw)/2:(oh-ih)/2:black,setsar=1")
                      .arg(width)
                      .arg(height);
    }
    const bool quick = decoding == Decoding::ReferenceFramesOnly;
    QStringList arguments{QStringLiteral("-nostdin"),
                          QStringLiteral("-hide_banner"),
                          QStringLiteral("-nostats"),
                          QStringLiteral("-v"),
                          quick ? QStringLiteral("info") : QStringLiteral("error"),
                          QStringLiteral("-threads"),
                          QStringLiteral("1")};
    if (quick) {
        arguments << QStringLiteral("-skip_frame") << QStringLiteral("noref");
        filters += QStringLiteral(",showinfo");
    }
    arguments << QStringLiteral("-ss") << seconds(grab.seconds) << QStringLiteral("-i")
              << QFileInfo(grab.path).absoluteFilePath() << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-an") << QStringLiteral("-vf") << filters << QStringLiteral("-f")
              << QStringLiteral("image2pipe") << QStringLiteral("-c:v") << QStringLiteral("png") << QStringLiteral("-");
    return arguments;
}

QByteArray grabFrame(const QString& ffmpegPath, const FrameGrab& grab, QSize box, std::optional<double> tolerance,
                     RunControl& control)
{
    if (tolerance) {
        QByteArray log;
        const QByteArray png =
            runGrab(ffmpegPath, frameArguments(grab, box, Decoding::ReferenceFramesOnly), control, &log);
        const std::optional<double> late = shownTime(log);
        if (!png.isEmpty() && late && std::abs(*late) <= *tolerance)
            return png;
    }
    return runGrab(ffmpegPath, frameArguments(grab, box, Decoding::Exact), control, nullptr);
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

SequenceFit fitInSequenceFrame(QSize displaySize)
{
    SequenceFit fit;
    if (displaySize.width() <= 0 || displaySize.height() <= 0)
        return fit;
    const double w = displaySize.width();
    const double h = displaySize.height();
    fit.scale = std::min(double(kSequenceHeight) / h, double(kSequenceWidth) / w);
    fit.width = w * fit.scale;
    fit.height = h * fit.scale;
    fit.x = (kSequenceWidth - fit.width) * 0.5;
    fit.y = (kSequenceHeight - fit.height) * 0.5;
    return fit;
}

QStringList sequenceArguments(const QList<SequenceClip>& clips, const QString& output, QSize encodeSize)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                          QStringLiteral("error")};
    for (const SequenceClip& clip : clips)
        arguments << QStringLiteral("-i") << QFileInfo(clip.path).absoluteFilePath();

    const double factor = double(encodeSize.width()) / kSequenceWidth;
    QStringList chains;
    QString joined;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        const SequenceClip& clip = clips[i];
        const SequenceFit fit = fitInSequenceFrame(clip.displaySize);
        const int width = std::min(encodeSize.width(), evenAtLeastTwo(fit.width * factor));
        const int height = std::min(encodeSize.height(), evenAtLeastTwo(fit.height * factor));
        const QString length = seconds(clip.duration);
        chains << QStringLiteral("[%1:v:0]scale=%2:%3,setsar=1,pad=%4:%5:(ow-iw)/2:(oh-ih)/2:black,fps=%6,"
                                 "trim=duration=%7,setpts=PTS-STARTPTS[v%1]")
                      .arg(i)
                      .arg(width)
                      .arg(height)
                      .arg(encodeSize.width())
                      .arg(encodeSize.height())
                      .arg(kSequenceFrameRate)
                      .arg(length);
        if (clip.hasAudio)
            chains << QStringLiteral("[%1:a:0]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo,apad,"
                                     "atrim=duration=%2,asetpts=PTS-STARTPTS[a%1]")
                          .arg(i)
                          .arg(length);
        else
            chains << QStringLiteral("anullsrc=r=48000:cl=stereo,atrim=duration=%2,aformat=sample_fmts=fltp[a%1]")
                          .arg(i)
                          .arg(length);
        joined += QStringLiteral("[v%1][a%1]").arg(i);
    }
    chains << joined + QStringLiteral("concat=n=%1:v=1:a=1[v][a]").arg(clips.size());

    arguments << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';')) << QStringLiteral("-map")
              << QStringLiteral("[v]") << QStringLiteral("-map") << QStringLiteral("[a]") << QStringLiteral("-c:v")
              << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
              << QStringLiteral("-crf") << QStringLiteral("28") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
              << QStringLiteral("128k") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
              << QFileInfo(output).absoluteFilePath();
    return arguments;
}

void renderSequence(const QString& ffmpegPath, const QList<SequenceClip>& clips, const QString& output,
                    RunControl& control)
{
    runQuietly(ffmpegPath, sequenceArguments(clips, output, kSequenceEncodeSize), control,
               [](const QByteArray& tail, const QStringList&) { return errorTail(tail); });
}

} // namespace EditorMediaService
