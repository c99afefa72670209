/*
 * Carries session attempts from the calling thread to the status object on the main thread, turns
 * a caught exception into the text shown for it, and runs the explicit connection check through
 * the same tracking as ordinary requests.
 */
#include "engine/ytdlp/SessionFallback.h"

#include "engine/signin/YouTubeConnectionStatus.h"
#include "engine/ytdlp/LinkAnalysis.h"
#include "platform/MainThread.h"

namespace YTDLPService {

namespace sessiondetail {

QString currentConfiguration()
{
    return YouTubeConnectionStatus::configurationID();
}

void postBegin(const QUuid& id, const QString& configuration)
{
    // Captured by value, because a posted lambda can outlive the caller's strings.
    platform::postToMainThread([id, configuration]() { YouTubeConnectionStatus::shared().begin(id, configuration); });
}

void postFinish(const QUuid& id, const QString& configuration, const std::optional<QString>& error)
{
    platform::postToMainThread(
        [id, configuration, error]() { YouTubeConnectionStatus::shared().finish(id, configuration, error); });
}

void postAbandon(const QUuid& id, const QString& configuration)
{
    platform::postToMainThread([id, configuration]() { YouTubeConnectionStatus::shared().abandon(id, configuration); });
}

QString describe(const std::exception_ptr& error)
{
    // An exception_ptr gives no access to its content, so it is rethrown and sorted by the
    // handlers.
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError& downloadError) {
        return downloadError.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("The YouTube request failed. Retry the video or check the connection for details.");
    }
}

} // namespace sessiondetail

void checkYouTubeSession(const QUrl& url)
{
    if (!YouTubeSessionContext::isYouTube(url) || !YouTubeSessionContext::hasSelectedSource())
        throw DownloadError::sessionRequired(
            QStringLiteral("Choose a browser or cookies file, then check the connection."));
    // The analysis result is dropped: returning at all counts as success, since no isSuccessful is
    // passed, and an error is reported and then rethrown.
    withTrackedSession([&url]() { return inspect(url, true, nullptr); });
}

} // namespace YTDLPService
