#pragma once

#include "engine/signin/YouTubeSessionSource.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// The user's YouTube sign-in choice: no sign-in, the cookie store of a browser, or an exported cookies.txt
// file. The one writer of its settings ("youtubeSessionSource", "youtubeBrowserProfile", "youtubeCookieFile",
// and for a chosen browser folder "youtubeProfileBookmark" and "youtubeProfileBookmarkPath"); the engine
// reads the same keys. Follows the settings store, so a change made by anything else is published too, and
// any change of the source, the profile or the cookies file sends the shared connection status back to
// "Not checked". A new source forgets the profile, the saved folder and the message of the old one.
//
// A chosen cookies file or browser folder is checked on the worker pool and stored only when it passes;
// otherwise the check's message is published as error(). A source change meanwhile drops the answer.
// Lives on the main thread.
class YouTubeSignInModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY sourceChanged)
    Q_PROPERTY(QString profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QString cookieFile READ cookieFile NOTIFY cookieFileChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)

public:
    explicit YouTubeSignInModel(QObject* parent = nullptr);

    // The stored source text (missing = "none"), and the source it names (unknown text counts as none).
    const QString& sourceText() const { return m_source; }
    YouTubeSessionSource source() const;
    // The stored profile (a name or a folder) and cookies file; missing = "".
    const QString& profile() const { return m_profile; }
    const QString& cookieFile() const { return m_cookieFile; }
    // The message of the last failed action of the sign-in (a check, opening the browser); cleared by a
    // new source.
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }

    void setSource(const QString& rawValue);
    void setProfile(const QString& profile);
    void setError(const std::optional<QString>& error);
    // "Remove": no cookies file and no source.
    void removeCookieFile();
    // "Disconnect browser": no source and no profile.
    void disconnectBrowser();
    // Checks the file's first line off the main thread; stores it when it is a Netscape cookies file.
    void useCookieFile(const QString& path);
    // Looks for the current browser's cookie database in the folder off the main thread; stores the folder
    // (as the profile and the saved folder) when one is found.
    void useBrowserFolder(const QString& folder);
    // Forgets the sign-in: the five settings above, the remembered connection ("youtubeLastConnected",
    // "youtubeCheckedConfiguration"), and the source becomes "none".
    void clearAccess();

    // "Check connection": runs yt-dlp on url with the chosen sign-in off the main thread; the outcome is
    // published by the shared YouTubeConnectionStatus. isChecking() is true until the run has ended; a
    // call meanwhile does nothing.
    void checkConnection(const QUrl& url);
    bool isChecking() const { return m_isChecking; }

Q_SIGNALS:
    void sourceChanged();
    void profileChanged();
    void cookieFileChanged();
    void errorChanged();
    void isCheckingChanged();

private:
    void storedSettingChanged(const QString& key);

    QString m_source;
    QString m_profile;
    QString m_cookieFile;
    std::optional<QString> m_error;
    bool m_isChecking = false;
    // A new value whenever the stored source changes: late answers of checks started before are dropped.
    quint64 m_sourceGeneration = 0;
};
