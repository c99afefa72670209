#pragma once

#include "engine/ytdlp/VideoInfo.h"
#include "model/MediaEngine.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// What one blocking link analysis ended with: the video, a cancellation, or the error to show (and
// whether it asks for the YouTube sign-in settings).
struct LinkAnalysisOutcome {
    std::optional<VideoInfo> info;
    bool cancelled = false;
    QString errorMessage;
    bool needsSession = false;
};

// Runs engine.inspect on the calling thread (a worker) and turns every way it can end into an outcome;
// fallbackMessage is shown for a failure that carries no text of its own.
LinkAnalysisOutcome analyseLink(MediaEngine& engine, const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                                const MediaEngine::StatusCallback& status, const QString& fallbackMessage);
