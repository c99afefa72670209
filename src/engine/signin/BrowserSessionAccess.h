#pragma once

#include "engine/signin/YouTubeSessionSource.h"

#include <QString>

#include <memory>
#include <optional>

// Access to one browser profile folder for the length of one yt-dlp run. A context keeps the object alive
// while its run lasts. (This system has no sandbox scopes: holding the object only keeps the located
// profile with the run.)
//
// Failures: sign-in problems are DownloadError::sessionRequired with the texts the sign-in views rely on;
// file-system failures that fit none of them are std::system_error (generic category, errno value).
class BrowserSessionAccess {
public:
    BrowserSessionAccess() = default;
    BrowserSessionAccess(const BrowserSessionAccess&) = delete;
    BrowserSessionAccess& operator=(const BrowserSessionAccess&) = delete;

    // The profile folder handed to yt-dlp; absent until one was located.
    std::optional<QString> profileURL;

    // The browser's data folder under the current home folder (~/.config/google-chrome, ~/.mozilla/firefox,
    // ~/.config/microsoft-edge, ~/.config/BraveSoftware/Brave-Browser); absent for none, safari and file.
    static std::optional<QString> defaultDirectory(YouTubeSessionSource source);

    // Opens the profile folder for a run. profile: empty = the default data folder; "~"-expanded text
    // beginning with "/" = that folder; anything else = a folder of that name inside the default folder.
    // A saved folder ("youtubeProfileBookmark" / "youtubeProfileBookmarkPath") is used when its path equals
    // the requested one. For none, safari and file it returns an object without a profile.
    static std::shared_ptr<BrowserSessionAccess> open(YouTubeSessionSource source, const QString& profile);

    // The profile folder inside folder whose cookie database was modified last (the folder itself, or for
    // Firefox any subfolder, for the other browsers "Default" and "Profile …" subfolders). Throws
    // std::system_error when the folder cannot be listed, DownloadError::sessionRequired when no cookie
    // database is found. The sign-in views call it to check a folder the user picks.
    static QString locateProfile(const QString& folder, YouTubeSessionSource source);
};
