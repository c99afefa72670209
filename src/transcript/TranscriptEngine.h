#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/SubtitleTrack.h"
#include "engine/ytdlp/VideoInfo.h"

#include <QString>
#include <QUrl>

#include <memory>

// What the transcript workspace asks of the media engine: the link analysis (for the caption tracks) and
// one caption track as plain text. Both block the calling thread until their yt-dlp run has ended, so the
// workspace calls them on the worker pool; an implementation must be safe to call from any worker thread.
// Tests replace the real engine with a fake.
class TranscriptEngine {
public:
    virtual ~TranscriptEngine() = default;

    // The link's analysis. Throws CancellationError once control is cancelled, DownloadError or another
    // std::exception.
    virtual VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control) = 0;
    // One caption track as plain text, never empty. Throws like inspect().
    virtual QString transcript(const QUrl& url, const SubtitleTrack& track,
                               const std::shared_ptr<AnalysisControl>& control) = 0;
};

// The engine that runs the real yt-dlp (YTDLPService::inspect and YTDLPService::transcript).
std::shared_ptr<TranscriptEngine> makeRealTranscriptEngine();
