// The media engine that runs the real tools.
#include "model/MediaEngine.h"

#include "engine/signin/YouTubeConnectionStatus.h"
#include "engine/ytdlp/LinkAnalysis.h"

#include <utility>

namespace {

// Forwards each engine call to the static service function that does the work. It has no fields,
// so calls from several workers share no state through this object. Being local to this file, it
// is reached through makeRealMediaEngine().
class RealMediaEngine final : public MediaEngine {
public:
    VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                      const StatusCallback& status) override
    {
        // Exceptions pass through unchanged; analyseLink() sorts them into an outcome.
        return YTDLPService::inspect(url, control, status);
    }

    // Asked anew on each call, so the cache key that analyze() builds follows a change of the
    // sign-in settings.
    QString sessionConfigurationID() override { return YouTubeConnectionStatus::configurationID(); }

    void startDownload(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control, QObject* receiver,
                       YTDLPService::DownloadLaunchedCallback launched, YTDLPService::DownloadProgressCallback progress,
                       YTDLPService::DownloadRetryingCallback retrying,
                       YTDLPService::DownloadCompletedCallback completed) override
    {
        // control is shared with the caller, which can still cancel the download through its own
        // pointer after this returns.
        YTDLPService::start(job, std::move(control), receiver, std::move(launched), std::move(progress),
                            std::move(retrying), std::move(completed));
    }

    ConversionMediaInfo inspectFile(const QString& path) override { return ConversionService::inspect(path); }

    void convert(const QString& source, ConversionPreset preset, const QString& destination, QObject* receiver,
                 ConversionService::LaunchedCallback launched, ConversionService::ProgressCallback progress,
                 ConversionService::CompletedCallback completed) override
    {
        ConversionService::convert(source, preset, destination, receiver, std::move(launched), std::move(progress),
                                   std::move(completed));
    }
};

} // namespace

// Each call creates a separate engine, which lives as long as some model part shares it.
std::shared_ptr<MediaEngine> makeRealMediaEngine()
{
    return std::make_shared<RealMediaEngine>();
}
