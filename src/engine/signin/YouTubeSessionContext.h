#pragma once

#include "engine/signin/BrowserSessionAccess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// The YouTube sign-in arguments of one yt-dlp run, and what must live exactly as long as that run: the
// private copy of a cookies file, or the opened browser folder. Every run makes one with make() and calls
// cleanUp() exactly once when the run has ended, whatever the outcome.
//
// The sign-in settings live in platform::SettingsStore::shared() under "youtubeSessionSource",
// "youtubeBrowserProfile", "youtubeCookieFile", "youtubeProfileBookmark" and "youtubeProfileBookmarkPath".
class YouTubeSessionContext {
public:
    explicit YouTubeSessionContext(QStringList arguments = {});

    // What to add to the yt-dlp command line; empty when the run goes without sign-in.
    QStringList arguments;

    // The host test used everywhere: youtube.com and its subdomains, youtu.be, youtube-nocookie.com and its
    // subdomains (case-insensitive). A URL without a host is not YouTube.
    static bool isYouTube(const QUrl& url);

    // The stored source ("youtubeSessionSource", missing = "none") is one other than none. Thread-safe.
    static bool hasSelectedSource();

    // The context of one run. Without useSession, or for a link that is not YouTube, the empty context
    // (settings not read, never throws). Otherwise throws DownloadError::sessionRequired for sign-in problems
    // and std::exception for system failures (the private folder cannot be made).
    static YouTubeSessionContext make(const QUrl& url, bool useSession);

    // Reads a cookies.txt file and checks its first line ("# Netscape HTTP Cookie File" or
    // "# HTTP Cookie File", exactly). Returns the bytes unchanged; throws DownloadError::sessionRequired.
    static QByteArray validatedCookieData(const QString& filePath);

    // Removes the private folder of a copied cookies file (quietly). Call once when the run has ended.
    void cleanUp();

    // The run's private folder holding the cookies copy; absent unless a cookies file was copied.
    const std::optional<QString>& temporaryDirectory() const { return m_temporaryDirectory; }
    // The opened browser folder; null unless a browser source was opened.
    const std::shared_ptr<BrowserSessionAccess>& browserAccess() const { return m_browserAccess; }

private:
    std::optional<QString> m_temporaryDirectory;
    std::shared_ptr<BrowserSessionAccess> m_browserAccess;
};
