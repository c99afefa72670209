/*
 * Adapts the abstract engine to YTDLPService by forwarding each call on the caller's thread, with
 * results and exceptions passing through unchanged. The adapter keeps no state, and the factory
 * returns it as the interface type.
 */
#include "transcript/TranscriptEngine.h"

#include "engine/ytdlp/Captions.h"
#include "engine/ytdlp/LinkAnalysis.h"

namespace {

class RealTranscriptEngine final : public TranscriptEngine {
public:
    VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control) override
    {
        return YTDLPService::inspect(url, control);
    }
    QString transcript(const QUrl& url, const SubtitleTrack& track,
                       const std::shared_ptr<AnalysisControl>& control) override
    {
        return YTDLPService::transcript(url, track, control);
    }
};

} // namespace

std::shared_ptr<TranscriptEngine> makeRealTranscriptEngine()
{
    return std::make_shared<RealTranscriptEngine>();
}
