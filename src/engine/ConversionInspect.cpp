/*
 * Probes a media file with ffprobe and packs conversion outcomes. The probe's JSON fills a
 * ConversionMediaInfo, to which the size on disk is added last; failures leave inspect as
 * exceptions. A ConversionResult carries such an exception as a stored value, which is later
 * tested for cancellation or turned into user text.
 */
#include "engine/CancellationError.h"
#include "engine/ConversionService.h"
#include "engine/DownloadError.h"
#include "engine/ToolLookup.h"
#include "platform/ProcessHandle.h"

#include <QFileInfo>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace ConversionService {

ConversionMediaInfo inspect(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        throw DownloadError::commandFailed(QStringLiteral("The selected file could not be found."));

    const QString ffprobe = YTDLPService::requiredExecutable(QStringLiteral("ffprobe"), QStringLiteral("ffprobe"));

    platform::ProcessOptions options;
    options.program = ffprobe;
    // An absolute path: a relative name such as "concat:…" would be read as a protocol.
    options.arguments = {
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-show_entries"),
        QStringLiteral(
            "stream=codec_type,codec_name,pix_fmt,width,height,bit_rate:format=duration,bit_rate,format_name"),
        QStringLiteral("-of"),
        QStringLiteral("json"),
        file.absoluteFilePath()};
    auto process = platform::ProcessHandle::create(options);
    // Both pipes are drained before the wait: a child that fills an unread pipe blocks on its
    // write and would not exit.
    process->start();
    // ffprobe's own error text is never shown: standard error is read and dropped.
    const auto [output, errorOutput] = process->readAll();
    Q_UNUSED(errorOutput);
    const platform::ProcessExit exit = process->waitForExit();
    // Tested before parsing, so the output of a failed probe is never taken for a report.
    if (exit.crashed || exit.code != 0)
        throw DownloadError::commandFailed(QStringLiteral("This file does not contain readable media."));

    ConversionMediaInfo info = ConversionMediaInfo::fromProbeReport(output);

    std::error_code error;
    const std::filesystem::path fsPath(file.absoluteFilePath().toStdString());
    const auto status = std::filesystem::status(fsPath, error);
    if (error)
        throw std::runtime_error(error.message());
    // Other kinds of file, such as devices and pipes, have no meaningful size, so fileSize keeps
    // what the report parser left.
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(fsPath, error);
        if (error)
            throw std::runtime_error(error.message());
        // Clamped, because an unsigned size above the signed 64-bit maximum would turn negative in
        // the cast.
        info.fileSize = size > std::uintmax_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                  : qint64(size);
    }
    return info;
}

QString describeError(const std::exception_ptr& error)
{
    return describeFailure(error, QStringLiteral("Could not convert this file."));
}

} // namespace ConversionService

ConversionResult ConversionResult::success(const QString& file)
{
    // The error stays null, which isCancelled answers with false and errorDescription with an
    // empty text.
    ConversionResult result;
    result.file = file;
    return result;
}

ConversionResult ConversionResult::failure(std::exception_ptr error)
{
    ConversionResult result;
    result.error = std::move(error);
    return result;
}

bool ConversionResult::isCancelled() const
{
    return ::isCancellation(error);
}

QString ConversionResult::errorDescription() const
{
    return ConversionService::describeError(error);
}
