#pragma once

#include "engine/common/DownloadError.h"

#include <QString>
#include <QUrl>

// How the error output of a failed yt-dlp run becomes the error the user sees.
namespace YTDLPService {

// message: yt-dlp's trimmed error output (or the caller's fallback sentence); url: the link of the run;
// usedSession: the run carried the sign-in arguments. Not YouTube: commandFailed with the message
// unchanged. For YouTube, sign-in refusals and cookie-store failures become sessionRequired with fixed
// sentences, rate limiting a fixed commandFailed sentence, anything else the message unchanged.
// yt-dlp's "[debug]" lines (printed with --verbose, they echo the command line) are left out of the
// classification and the details block.
DownloadError userFacingError(const QString& message, const QUrl& url, bool usedSession);

// The "Details: " block added to the two browser-session messages: the marker lines of the message (at most
// the last four, from the marker on), the home folder shown as "~", links as "[link]", at most 1,400
// characters after "Details: ".
QString sessionErrorDetails(const QString& message);
QString sessionErrorDetails(const QString& message, const QString& homePath);

} // namespace YTDLPService
