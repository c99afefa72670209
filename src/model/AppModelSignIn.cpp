// Sign-in recovery (requeueing and analysing again after the user signed in, forgetting the sign-in) and
// the download folder chooser.
#include "model/AppModel.h"
#include "model/LinkAnalysisPart.h"

#include "engine/YouTubeConnectionStatus.h"
#include "engine/YouTubeSessionContext.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/Workspace.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString webHostKey = platform::settingskeys::youtubeWebHost;
const QString defaultWebHost = QStringLiteral("www.youtube.com");

// A failed job that waits for a sign-in.
bool needsSession(const DownloadJob& job)
{
    return job.status == DownloadStatus::failed && job.needsSession;
}

// The stored host when it is a plain host name (letters, digits, dots and hyphens), else YouTube's.
QString webHost()
{
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    const QString stored = platform::SettingsStore::shared().value(webHostKey).toString().trimmed();
    if (!stored.isEmpty() && plainHost.match(stored).hasMatch())
        return stored.toLower();
    return defaultWebHost;
}

} // namespace

QUrl AppModel::youtubeSignInURL() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(webHost());
    url.setPath(QStringLiteral("/signin"));
    return url;
}

std::optional<QUrl> AppModel::youtubeConnectionCheckURL() const
{
    const QString link = m_linkText.trimmed();
    const QUrl url(link, QUrl::StrictMode);
    if (!link.isEmpty() && url.isValid()) {
        const QString scheme = url.scheme().toLower();
        if ((scheme == QStringLiteral("https") || scheme == QStringLiteral("http")) &&
            YouTubeSessionContext::isYouTube(url))
            return url;
    }
    for (const DownloadJob& job : jobs()) {
        if (YouTubeSessionContext::isYouTube(job.url))
            return job.url;
    }
    return std::nullopt;
}

bool AppModel::hasPendingYouTubeRetry() const
{
    return m_analysisNeedsSession || downloadQueueNeedsSession() ||
           std::any_of(jobs().cbegin(), jobs().cend(), needsSession);
}

void AppModel::resumeDownloadsAfterSignIn()
{
    m_queue->resumeAfterSignIn();
}

void AppModel::retryAfterYouTubeSignIn()
{
    const bool analysisNeededSession = m_analysisNeedsSession;
    if (downloadQueueNeedsSession() || std::any_of(jobs().cbegin(), jobs().cend(), needsSession))
        resumeDownloadsAfterSignIn();
    if (analysisNeededSession && !m_isAnalyzing)
        analyze(true);
}

void AppModel::chooseDownloadDirectory()
{
    const std::optional<QString> folder = platform::Workspace::shared().chooseFolder(downloadDirectoryPath());
    if (folder && !folder->isEmpty())
        setDownloadDirectory(QUrl::fromLocalFile(*folder));
}

void AppModel::clearYouTubeSessionAccess()
{
    cancelAnalysis();

    platform::SettingsStore& settings = platform::SettingsStore::shared();
    using namespace platform::settingskeys;
    for (const QLatin1StringView key : {youtubeProfileBookmark, youtubeProfileBookmarkPath, youtubeBrowserProfile,
                                        youtubeCookieFile, youtubeLastConnected, youtubeCheckedConfiguration})
        settings.remove(key);
    settings.setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("none"));

    YouTubeConnectionStatus::shared().reset();
    m_analysis->clearCache();

    setAnalyzedVideo(std::nullopt, std::nullopt);
    setAnalysisError(std::nullopt);
    setAnalysisNeedsSession(false);
}
