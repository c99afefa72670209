// The media engine that runs the real tools.
#include "model/MediaEngine.h"

#include "engine/LinkAnalysis.h"
#include "engine/YouTubeConnectionStatus.h"

namespace {

class RealMediaEngine final : public MediaEngine {
public:
    VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                      const StatusCallback& status) override
    {
        return YTDLPService::inspect(url, control, status);
    }

    QString sessionConfigurationID() override { return YouTubeConnectionStatus::configurationID(); }
};

} // namespace

std::shared_ptr<MediaEngine> makeRealMediaEngine()
{
    return std::make_shared<RealMediaEngine>();
}
