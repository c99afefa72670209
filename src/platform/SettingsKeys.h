#pragma once

#include <QLatin1StringView>

// The names under which the application keeps its settings in platform::SettingsStore. They are stored in
// the user's settings file: a name here never changes, or what users chose before is lost.
namespace platform::settingskeys {

// General.
inline constexpr QLatin1StringView appearance{"appearance"}; // "light" or "dark"
inline constexpr QLatin1StringView hasCompletedOnboarding{"hasCompletedOnboarding"};
inline constexpr QLatin1StringView downloadDirectory{"downloadDirectory"};
inline constexpr QLatin1StringView youtubeNotchPreviewEnabled{"youtubeNotchPreviewEnabled"};

// Download recipes: the JSON list, the default recipe's id, and a list that could not be read, kept aside.
inline constexpr QLatin1StringView downloadRecipes{"downloadRecipes.v1"};
inline constexpr QLatin1StringView unreadableDownloadRecipes{"downloadRecipes.v1.unreadable"};
inline constexpr QLatin1StringView defaultDownloadRecipe{"defaultDownloadRecipe"};

// The compressor's recent outputs (a JSON list).
inline constexpr QLatin1StringView recentCompressionOutputs{"vantle.recentCompressionOutputs.v1"};

// Updates.
inline constexpr QLatin1StringView automaticallyChecksForUpdates{"automaticallyChecksForUpdates"};
inline constexpr QLatin1StringView lastUpdateCheckDate{"lastUpdateCheckDate"};

// YouTube sign-in: the chosen source, its browser profile or cookies file, a chosen browser folder, the last
// successful connection check, and the host the sign-in page opens on.
inline constexpr QLatin1StringView youtubeSessionSource{"youtubeSessionSource"};
inline constexpr QLatin1StringView youtubeBrowserProfile{"youtubeBrowserProfile"};
inline constexpr QLatin1StringView youtubeCookieFile{"youtubeCookieFile"};
inline constexpr QLatin1StringView youtubeProfileBookmark{"youtubeProfileBookmark"};
inline constexpr QLatin1StringView youtubeProfileBookmarkPath{"youtubeProfileBookmarkPath"};
inline constexpr QLatin1StringView youtubeLastConnected{"youtubeLastConnected"};
inline constexpr QLatin1StringView youtubeCheckedConfiguration{"youtubeCheckedConfiguration"};
inline constexpr QLatin1StringView youtubeWebHost{"youtubeWebHost"};

} // namespace platform::settingskeys
