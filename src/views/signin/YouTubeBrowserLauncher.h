#pragma once

#include "engine/signin/YouTubeSessionSource.h"
#include "platform/BrowserLauncher.h"

#include <optional>

// The browser of a sign-in source, for opening YouTube's sign-in page in it.
namespace YouTubeBrowserLauncher {

// The installed browser of a browser source; absent for none, file and Safari (not offered on this
// system), and when the browser is not installed. Looks nothing up for none and file.
std::optional<platform::BrowserLauncher::Application> application(YouTubeSessionSource source);

} // namespace YouTubeBrowserLauncher
