// The download and conversion calls of the media engine: by default the real engine.
#include "model/MediaEngine.h"

// The header declares this call pure virtual, so a concrete engine must still override it; this
// body runs only when named explicitly as MediaEngine::startDownload. The callbacks are moved on,
// while receiver is passed as a plain pointer and stays the caller's.
void MediaEngine::startDownload(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control, QObject* receiver,
                                YTDLPService::DownloadLaunchedCallback launched,
                                YTDLPService::DownloadProgressCallback progress,
                                YTDLPService::DownloadRetryingCallback retrying,
                                YTDLPService::DownloadCompletedCallback completed)
{
    YTDLPService::start(job, std::move(control), receiver, std::move(launched), std::move(progress),
                        std::move(retrying), std::move(completed));
}

ConversionMediaInfo MediaEngine::inspectFile(const QString& path)
{
    // Blocks the calling thread until the inspection returns, and lets its exceptions through.
    return ConversionService::inspect(path);
}

void MediaEngine::convert(const QString& source, ConversionPreset preset, const QString& destination, QObject* receiver,
                          ConversionService::LaunchedCallback launched, ConversionService::ProgressCallback progress,
                          ConversionService::CompletedCallback completed)
{
    // source and destination go on unchanged, without a check here.
    ConversionService::convert(source, preset, destination, receiver, std::move(launched), std::move(progress),
                               std::move(completed));
}
