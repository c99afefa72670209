/*
 * Runs ffprobe once on a local file and turns its JSON report into a ConversionMediaInfo. The
 * process is started directly or through the caller's control, its output is read to the end, and
 * only then are cancellation, exit status and report looked at, in that order.
 */
#include "engine/ffmpeg/MediaProbe.h"

#include "engine/common/AnalysisControl.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "platform/ProcessHandle.h"

#include <QFileInfo>

namespace MediaProbe {

ConversionMediaInfo read(const QString& ffprobePath, const QString& path, AnalysisControl* control)
{
    platform::ProcessOptions options;
    options.program = ffprobePath;
    // An absolute path: a relative name such as "concat:…" would be read as a protocol.
    options.arguments = {QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-show_entries"),
                         QStringLiteral("stream=codec_type,codec_name,pix_fmt,width,height,bit_rate,avg_frame_rate,"
                                        "r_frame_rate,duration:stream_disposition=attached_pic:stream_tags=rotate:"
                                        "stream_side_data=rotation:format=duration,bit_rate,format_name"),
                         QStringLiteral("-of"),
                         QStringLiteral("json"),
                         QFileInfo(path).absoluteFilePath()};
    auto process = platform::ProcessHandle::create(options);
    // The control receives the process before it runs and does the starting itself, so start()
    // must not be called here as well.
    if (control)
        control->launch(process);
    else
        process->start();
    // ffprobe's own error text is never shown: standard error is read and dropped.
    const auto [output, errorOutput] = process->readAll();
    Q_UNUSED(errorOutput);
    // Waiting comes after the output has been read: a child blocked on a full pipe would never
    // exit.
    const platform::ProcessExit exit = process->waitForExit();
    // Tested before the exit status, since a terminated ffprobe can also end with a failure and
    // would then be reported as unreadable media.
    if (control && (control->isCancelled() || process->terminationRequested()))
        throw CancellationError();
    if (exit.crashed || exit.code != 0)
        throw DownloadError::commandFailed(QStringLiteral("This file does not contain readable media."));
    return ConversionMediaInfo::fromProbeReport(output);
}

} // namespace MediaProbe
