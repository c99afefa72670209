#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/VideoInfo.h"

// Downloads and conversions (the download queue and the converter page).
#include "engine/ffmpeg/ConversionService.h"
#include "engine/ytdlp/DownloadRunner.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// What the model asks of the media engine. The blocking calls run on the worker pool, never on the main
// thread; an implementation must be safe to call from several worker threads at once. Tests replace the
// real engine with a fake whose blocking calls wait until the test lets them go. Every call is
// abstract, so a fake never reaches a real tool by accident.
class MediaEngine {
public:
    virtual ~MediaEngine() = default;

    using StatusCallback = std::function<void(const QString& text)>;

    // Analyses a link (blocking). Calls status from the calling thread with progress texts. Throws
    // DownloadError, CancellationError (once control is cancelled) or another std::exception.
    virtual VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                              const StatusCallback& status) = 0;

    // The current sign-in configuration (source, browser folder, cookies file) as one text. Main thread.
    virtual QString sessionConfigurationID() = 0;

    // ---- Downloads and conversions (download queue, converter page) ----
    // The real engine runs YTDLPService::start, ConversionService::inspect and ConversionService::convert,
    // with the same contracts.

    // Starts one download; returns at once. Callbacks on the main thread, only while receiver is alive.
    virtual void startDownload(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control, QObject* receiver,
                               YTDLPService::DownloadLaunchedCallback launched,
                               YTDLPService::DownloadProgressCallback progress,
                               YTDLPService::DownloadRetryingCallback retrying,
                               YTDLPService::DownloadCompletedCallback completed) = 0;
    // Inspects a local file with ffprobe (blocking; call it on the worker pool). Throws like
    // ConversionService::inspect.
    virtual ConversionMediaInfo inspectFile(const QString& path) = 0;
    // Converts a file; returns at once. Callbacks on the main thread, only while receiver is alive.
    virtual void convert(const QString& source, ConversionPreset preset, const QString& destination, QObject* receiver,
                         ConversionService::LaunchedCallback launched, ConversionService::ProgressCallback progress,
                         ConversionService::CompletedCallback completed) = 0;
};

// The engine that runs the real tools.
std::shared_ptr<MediaEngine> makeRealMediaEngine();
