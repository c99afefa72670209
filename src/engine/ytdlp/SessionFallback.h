#pragma once

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/signin/YouTubeSessionContext.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The sign-in fallback of every yt-dlp request, and the reporting of session attempts to
// YouTubeConnectionStatus. All of these run on the caller's background thread and block it.
namespace YTDLPService {

namespace sessiondetail {
// YouTubeConnectionStatus::configurationID(), read on the calling thread.
QString currentConfiguration();
// Post begin / finish / abandon to YouTubeConnectionStatus::shared() on the main thread.
void postBegin(const QUuid& id, const QString& configuration);
void postFinish(const QUuid& id, const QString& configuration, const std::optional<QString>& error);
void postAbandon(const QUuid& id, const QString& configuration);
// The text an error shows: DownloadError's description, else what().
QString describe(const std::exception_ptr& error);
} // namespace sessiondetail

// Runs one session attempt and reports it: begin before, finish after (with the error's text, or with "The
// YouTube request failed. Retry the video or check the connection for details." when isSuccessful says
// no). The result is returned also when unsuccessful; errors are rethrown unchanged. A CancellationError is
// not a verdict on the sign-in: the status returns to what it showed before the attempt.
// An empty isSuccessful always answers yes.
template <typename Operation, typename Result = std::invoke_result_t<Operation&>>
Result withTrackedSession(const std::type_identity_t<std::function<bool(const Result&)>>& isSuccessful,
                          Operation&& operation)
{
    const QUuid id = QUuid::createUuid();
    const QString configuration = sessiondetail::currentConfiguration();
    sessiondetail::postBegin(id, configuration);
    std::optional<Result> result;
    try {
        result.emplace(operation());
    } catch (const CancellationError&) {
        sessiondetail::postAbandon(id, configuration);
        throw;
    } catch (...) {
        sessiondetail::postFinish(id, configuration, sessiondetail::describe(std::current_exception()));
        throw;
    }
    std::optional<QString> error;
    if (isSuccessful && !isSuccessful(*result))
        error = QStringLiteral("The YouTube request failed. Retry the video or check the connection for details.");
    sessiondetail::postFinish(id, configuration, error);
    return std::move(*result);
}

template <typename Operation> auto withTrackedSession(Operation&& operation)
{
    return withTrackedSession(nullptr, std::forward<Operation>(operation));
}

// The fallback rule of one request: operation(false) first; when that throws DownloadError::sessionRequired
// for a YouTube link and a sign-in source is chosen, once more as a tracked attempt around
// operation(true), whose result or error is the request's. Every other error is rethrown unchanged.
// operation takes one bool, whether to use the sign-in. An empty isSuccessful always answers yes.
template <typename Operation, typename Result = std::invoke_result_t<Operation&, bool>>
Result withSessionFallback(const QUrl& url,
                           const std::type_identity_t<std::function<bool(const Result&)>>& isSuccessful,
                           Operation&& operation)
{
    try {
        return operation(false);
    } catch (const DownloadError& error) {
        if (error.kind() != DownloadError::Kind::sessionRequired || !YouTubeSessionContext::isYouTube(url) ||
            !YouTubeSessionContext::hasSelectedSource())
            throw;
    }
    return withTrackedSession(isSuccessful, [&operation]() { return operation(true); });
}

template <typename Operation> auto withSessionFallback(const QUrl& url, Operation&& operation)
{
    return withSessionFallback(url, nullptr, std::forward<Operation>(operation));
}

// The explicit connection check of the sign-in settings: one link analysis with the sign-in, reported to
// the status. Throws DownloadError::sessionRequired("Choose a browser or cookies file, then check the
// connection.") without touching the status when the link is not YouTube or no source is chosen; any
// error of the analysis is thrown too.
void checkYouTubeSession(const QUrl& url);

} // namespace YTDLPService
