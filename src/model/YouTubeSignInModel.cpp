/*
 * Keeps the YouTube sign-in choice in the settings store and mirrors it in members for the page.
 * The actions do not touch the mirrored source, profile or cookies file themselves: they write to
 * the store, whose valueChanged signal leads to storedSettingChanged, which updates the member and
 * emits the matching signal. Slow checks run on the worker pool and come back to the main thread,
 * where a generation number decides whether the answer still counts. Only the message and the
 * checking flag are set directly, as neither is stored.
 */
#include "model/YouTubeSignInModel.h"

#include "engine/common/DownloadError.h"
#include "engine/signin/BrowserSessionAccess.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "engine/ytdlp/SessionFallback.h"
#include "platform/MainThread.h"
#include "platform/SetIfChanged.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QPointer>

#include <exception>

namespace {

const QString sourceKey = platform::settingskeys::youtubeSessionSource;
const QString profileKey = platform::settingskeys::youtubeBrowserProfile;
const QString cookieFileKey = platform::settingskeys::youtubeCookieFile;
const QString bookmarkKey = platform::settingskeys::youtubeProfileBookmark;
const QString bookmarkPathKey = platform::settingskeys::youtubeProfileBookmarkPath;

// A stored text setting; a missing key reads as fallback.
QString storedText(const QString& key, const QString& fallback = QString())
{
    // Only a missing key gives the fallback; a stored empty text comes back as empty.
    const QVariant value = platform::SettingsStore::shared().value(key);
    return value.isValid() ? value.toString() : fallback;
}

QString storedSource()
{
    return storedText(sourceKey, QStringLiteral("none"));
}

// Runs check on the worker pool and hands its message (none when it passed) to done on the main thread,
// unless receiver is gone by then.
template <typename Check, typename Done> void checkOffMainThread(QObject* receiver, Check check, Done done)
{
    // The guard is made here, before the work leaves this thread. The check must not touch the
    // receiver, which may be destroyed while it runs, so callers let it capture plain values only.
    QPointer<QObject> guard(receiver);
    platform::WorkerPool::run([guard, check = std::move(check), done = std::move(done)] {
        std::optional<QString> error;
        try {
            check();
        } catch (const DownloadError& e) {
            error = e.errorDescription();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Posted after a pass too, with no message, so that done can store the choice and clear an
        // older message.
        platform::postToMainThread(guard, [done, error] { done(error); });
    });
}

} // namespace

YouTubeSignInModel::YouTubeSignInModel(QObject* parent)
    : QObject(parent), m_source(storedSource()), m_profile(storedText(profileKey)),
      m_cookieFile(storedText(cookieFileKey))
{
    connect(&platform::SettingsStore::shared(), &platform::SettingsStore::valueChanged, this,
            &YouTubeSignInModel::storedSettingChanged);
}

// The raw text stays in m_source, so an unknown stored value still shows in sourceText() while the
// code acts on none.
YouTubeSessionSource YouTubeSignInModel::source() const
{
    return YouTubeSessionSource::fromRawValue(m_source).value_or(YouTubeSessionSource::none);
}

void YouTubeSignInModel::setSource(const QString& rawValue)
{
    // Written through the store; the change handling below reacts to it like to any other writer.
    platform::SettingsStore::shared().setValue(sourceKey, rawValue);
}

void YouTubeSignInModel::setProfile(const QString& profile)
{
    if (profile != m_profile)
        platform::SettingsStore::shared().setValue(profileKey, profile);
}

void YouTubeSignInModel::setError(const std::optional<QString>& error)
{
    if (platform::setIfChanged(m_error, error))
        Q_EMIT errorChanged();
}

void YouTubeSignInModel::removeCookieFile()
{
    // A source change does not clear the cookies file, unlike the profile, so it is emptied here
    // explicitly.
    platform::SettingsStore::shared().setValue(cookieFileKey, QString());
    setSource(QStringLiteral("none"));
}

void YouTubeSignInModel::disconnectBrowser()
{
    setSource(QStringLiteral("none"));
    // When the source really changes, storedSettingChanged empties the profile as well. This write
    // covers a source that was already "none", where that handler returns early.
    platform::SettingsStore::shared().setValue(profileKey, QString());
}

void YouTubeSignInModel::useCookieFile(const QString& path)
{
    // The file is read off the main thread: a wrong pick may be large.
    const quint64 generation = m_sourceGeneration;
    checkOffMainThread(
        this, [path] { YouTubeSessionContext::validatedCookieData(path); },
        [this, path, generation](const std::optional<QString>& error) {
            // Returning before setError matters as much as not storing: a message about the old
            // source must not appear under the new one.
            if (m_sourceGeneration != generation)
                return;
            if (!error)
                platform::SettingsStore::shared().setValue(cookieFileKey, path);
            setError(error);
        });
}

void YouTubeSignInModel::useBrowserFolder(const QString& folder)
{
    // Listing a profile folder can be slow (a network home).
    const quint64 generation = m_sourceGeneration;
    // Read now, on the main thread, so the worker gets its own copy and judges the folder by the
    // browser chosen at the time of the pick.
    const YouTubeSessionSource browser = source();
    checkOffMainThread(
        this, [folder, browser] { BrowserSessionAccess::locateProfile(folder, browser); },
        [this, folder, generation](const std::optional<QString>& error) {
            if (m_sourceGeneration != generation)
                return;
            if (!error) {
                // This system has no security scopes: the saved folder is its path, kept as data.
                platform::SettingsStore& settings = platform::SettingsStore::shared();
                settings.setValue(bookmarkKey, folder.toUtf8());
                settings.setValue(bookmarkPathKey, folder);
                settings.setValue(profileKey, folder);
                // Picking the folder that is already the profile changes no mirrored value, so the
                // handler would not reset the status; this call does.
                YouTubeConnectionStatus::shared().reset();
            }
            setError(error);
        });
}

void YouTubeSignInModel::clearAccess()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    for (const QString& key : {bookmarkKey, bookmarkPathKey, profileKey, cookieFileKey,
                               QString(platform::settingskeys::youtubeLastConnected),
                               QString(platform::settingskeys::youtubeCheckedConfiguration)})
        settings.remove(key);
    // The source is written as "none" instead of being removed like the other keys.
    setSource(QStringLiteral("none"));
}

void YouTubeSignInModel::checkConnection(const QUrl& url)
{
    if (m_isChecking)
        return;
    m_isChecking = true;
    Q_EMIT isCheckingChanged();
    QPointer<QObject> guard(this);
    platform::WorkerPool::run([guard, url] {
        // An exception leaving this block would skip the post below and leave m_isChecking true,
        // so that later calls would return at once.
        try {
            YTDLPService::checkYouTubeSession(url);
        } catch (...) {
            // The outcome is published by the connection status only.
        }
        platform::postToMainThread(guard, [guard] {
            auto* model = static_cast<YouTubeSignInModel*>(guard.data());
            model->m_isChecking = false;
            Q_EMIT model->isCheckingChanged();
        });
    });
}

// Reacts to this model's own writes and to those of others alike. Each branch reads the store
// again and returns when the mirrored value is already equal, which also ends the chain of changes
// started by writes made in here.
void YouTubeSignInModel::storedSettingChanged(const QString& key)
{
    if (key == sourceKey) {
        if (!platform::setIfChanged(m_source, storedSource()))
            return;
        // Raised before the cleaning below, so an answer arriving from now on is already out of
        // date.
        ++m_sourceGeneration;
        // A new sign-in choice: nothing shown or stored for the old one stays.
        setError(std::nullopt);
        platform::SettingsStore& settings = platform::SettingsStore::shared();
        // This write comes back through the profile branch, which updates m_profile and emits
        // profileChanged.
        if (!storedText(profileKey).isEmpty()) // a missing profile stays missing
            settings.setValue(profileKey, QString());
        if (settings.contains(bookmarkKey))
            settings.remove(bookmarkKey);
        if (settings.contains(bookmarkPathKey))
            settings.remove(bookmarkPathKey);
        YouTubeConnectionStatus::shared().reset();
        // Emitted last, so listeners find the message cleared and the old profile and folder gone
        // from the store.
        Q_EMIT sourceChanged();
    } else if (key == profileKey) {
        if (!platform::setIfChanged(m_profile, storedText(profileKey)))
            return;
        YouTubeConnectionStatus::shared().reset();
        Q_EMIT profileChanged();
    } else if (key == cookieFileKey) {
        if (!platform::setIfChanged(m_cookieFile, storedText(cookieFileKey)))
            return;
        YouTubeConnectionStatus::shared().reset();
        Q_EMIT cookieFileChanged();
    }
}
