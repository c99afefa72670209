/*
 * Maps the browser-backed sign-in sources to the platform's browser lookup with one switch;
 * nothing is cached here, so each call asks the platform again.
 */
#include "views/signin/YouTubeBrowserLauncher.h"

namespace YouTubeBrowserLauncher {

std::optional<platform::BrowserLauncher::Application> application(YouTubeSessionSource source)
{
    using platform::BrowserLauncher::Browser;
    // There is no default label, so compilers that warn about unhandled enum values point here
    // when a source is added.
    switch (source) {
    case YouTubeSessionSource::chrome:
        return platform::BrowserLauncher::find(Browser::chrome);
    case YouTubeSessionSource::edge:
        return platform::BrowserLauncher::find(Browser::edge);
    case YouTubeSessionSource::brave:
        return platform::BrowserLauncher::find(Browser::brave);
    case YouTubeSessionSource::firefox:
        return platform::BrowserLauncher::find(Browser::firefox);
    case YouTubeSessionSource::none:
    case YouTubeSessionSource::safari:
    case YouTubeSessionSource::file:
        break;
    }
    return std::nullopt;
}

} // namespace YouTubeBrowserLauncher
