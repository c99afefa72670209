// Sign-in recovery: requeueing and analysing again after the user signed in, forgetting the sign-in.
#include "model/AppModel.h"
#include "model/YouTubeSignInModel.h"

#include "engine/signin/YouTubeConnectionStatus.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QRegularExpression>

namespace {

const QString webHostKey = platform::settingskeys::youtubeWebHost;
const QString defaultWebHost = QStringLiteral("www.youtube.com");

// The stored host when it is a plain host name (letters, digits, dots and hyphens), else YouTube's.
QString webHost()
{
    // The pattern caps the name at 253 characters (1 + 251 + 1) and wants a letter or digit at
    // both ends. A value with a scheme, port or path, such as "localhost:8080", fails on the
    // colon, so the default host is used.
    static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?$"));
    const QString stored = platform::SettingsStore::shared().value(webHostKey).toString().trimmed();
    if (!stored.isEmpty() && plainHost.match(stored).hasMatch())
        return stored.toLower();
    return defaultWebHost;
}

} // namespace

// Built through the setters, so the stored setting can fill the host alone: scheme and path are
// fixed here.
QUrl AppModel::youtubeSignInURL() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(webHost());
    url.setPath(QStringLiteral("/signin"));
    return url;
}

// The typed link wins over the queue; without a usable one the first YouTube job in queue order
// decides, and with neither there is nothing to check.
std::optional<QUrl> AppModel::youtubeConnectionCheckURL() const
{
    const QString link = m_analysis->linkText().trimmed();
    const QUrl url(link, QUrl::StrictMode);
    if (!link.isEmpty() && url.isValid()) {
        const QString scheme = url.scheme().toLower();
        if ((scheme == QStringLiteral("https") || scheme == QStringLiteral("http")) &&
            YouTubeSessionContext::isYouTube(url))
            return url;
    }
    for (const DownloadJob& job : m_queue->jobs()) {
        if (YouTubeSessionContext::isYouTube(job.url))
            return job.url;
    }
    return std::nullopt;
}

bool AppModel::hasPendingYouTubeRetry() const
{
    return m_analysis->analysisNeedsSession() || m_queue->waitsForSignIn();
}

void AppModel::retryAfterYouTubeSignIn()
{
    // Read before the queue resumes, so that nothing the resume sets off can change the answer. An
    // analysis already running by then is left alone.
    const bool analysisNeededSession = m_analysis->analysisNeedsSession();
    if (m_queue->waitsForSignIn())
        m_queue->resumeAfterSignIn();
    if (analysisNeededSession && !m_analysis->isAnalyzing())
        m_analysis->analyze(true);
}

void AppModel::clearYouTubeSessionAccess()
{
    m_analysis->cancelAnalysis();

    m_signIn->clearAccess();

    YouTubeConnectionStatus::shared().reset();
    m_analysis->forgetAnalyses();
}
