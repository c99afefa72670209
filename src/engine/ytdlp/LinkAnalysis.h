#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/VideoInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// yt-dlp printed something that is not JSON. what() is the parser's own text.
class JSONParseError : public std::runtime_error {
public:
    explicit JSONParseError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace YTDLPService {

using StatusCallback = std::function<void(const QString&)>;

// Turns a link into a VideoInfo through yt-dlp. Blocks the calling (background) thread until yt-dlp has
// ended. The first run goes without the sign-in; when YouTube asks for one and a source is chosen, one more
// run with it (reported to YouTubeConnectionStatus), just before which status is called (on this thread)
// with "Checking the selected YouTube session…".
// Throws: CancellationError (control cancelled), DownloadError (missing yt-dlp, classified failure, JSON that
// is not an object), JSONParseError, platform::ProcessStartError, session-context errors.
VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control = nullptr,
                  const StatusCallback& status = {});

// One run of yt-dlp with or without the sign-in arguments (no fallback, not reported to the status).
VideoInfo inspect(const QUrl& url, bool useSession, const std::shared_ptr<AnalysisControl>& control);

// The analysis command line after the yt-dlp path: fixed options, JS-runtime arguments, session arguments,
// "--verbose" with the session, then "--" and the link.
QStringList analysisArguments(const QUrl& url, const QStringList& javascriptRuntimeArguments,
                              const QStringList& sessionArguments, bool useSession);

// Pure: the VideoInfo of yt-dlp's JSON object for the link.
VideoInfo videoInfo(const QJsonObject& json, const QUrl& sourceURL);

// A JSON value as a number: a number, a bool (1 or 0), or a text that parses as a whole (locale-independent).
std::optional<double> number(const QJsonValue& value);

struct SourceSize {
    std::optional<qint64> exact;
    std::optional<qint64> estimated;
};
// The exact and estimated byte size of one format object.
SourceSize sourceSize(const QJsonObject& format, std::optional<double> fallbackDuration);

} // namespace YTDLPService
