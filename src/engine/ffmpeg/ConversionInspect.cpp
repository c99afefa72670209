/*
 * Combines ffprobe's reading of a file with its size on disk, and carries a conversion's outcome
 * as a value. inspect checks that the path exists, probes it, then fills in fileSize, which the
 * report leaves at 0. A ConversionResult holds either the file or the caught exception, which
 * isCancelled and errorDescription interpret later.
 */
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/ffmpeg/MediaProbe.h"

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

    // Looked up after the existence check, so a missing file is reported as such even when ffprobe
    // is missing too.
    const QString ffprobe = YTDLPService::requiredExecutable(QStringLiteral("ffprobe"), QStringLiteral("ffprobe"));

    ConversionMediaInfo info = MediaProbe::read(ffprobe, file.absoluteFilePath());

    // The error_code overloads keep the library from throwing its own exception, so that the
    // message holds only the system's text.
    std::error_code error;
    const std::filesystem::path fsPath(file.absoluteFilePath().toStdString());
    const auto status = std::filesystem::status(fsPath, error);
    if (error)
        throw std::runtime_error(error.message());
    // Anything but a regular file keeps the size 0, as file_size is meaningful only for regular
    // files.
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(fsPath, error);
        if (error)
            throw std::runtime_error(error.message());
        // The size is unsigned and may exceed qint64, so it is capped instead of wrapping to a
        // negative number.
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
