/*
 * Holds the fixed facts about each sign-in source as switches over one enumeration value: its
 * stored name, display title, data folder and cookie databases. The stored name is the key for
 * reading a source back, and the folder and database names steer the profile search in
 * BrowserSessionAccess.
 */
#include "engine/signin/YouTubeSessionSource.h"

// fromRawValue searches this list, so a source missing here could not be read back from the
// settings.
QList<YouTubeSessionSource> YouTubeSessionSource::allCases()
{
    return {none, chrome, safari, firefox, edge, brave, file};
}

std::optional<YouTubeSessionSource> YouTubeSessionSource::fromRawValue(const QString& rawValue)
{
    for (const YouTubeSessionSource source : allCases()) {
        if (source.rawValue() == rawValue)
            return source;
    }
    return std::nullopt;
}

// These texts are compared with the stored setting and, for browsers, passed to yt-dlp as the
// browser name, so changing one affects both uses.
QString YouTubeSessionSource::rawValue() const
{
    switch (m_value) {
    case none:
        return QStringLiteral("none");
    case chrome:
        return QStringLiteral("chrome");
    case safari:
        return QStringLiteral("safari");
    case firefox:
        return QStringLiteral("firefox");
    case edge:
        return QStringLiteral("edge");
    case brave:
        return QStringLiteral("brave");
    case file:
        return QStringLiteral("file");
    }
    return QStringLiteral("none");
}

// Also built into the messages of BrowserSessionAccess, as in "The Firefox profile folder doesn't
// exist".
QString YouTubeSessionSource::title() const
{
    switch (m_value) {
    case none:
        return QStringLiteral("Off \u2014 no browser session");
    case chrome:
        return QStringLiteral("Google Chrome");
    case safari:
        return QStringLiteral("Safari");
    case firefox:
        return QStringLiteral("Firefox");
    case edge:
        return QStringLiteral("Microsoft Edge");
    case brave:
        return QStringLiteral("Brave");
    case file:
        return QStringLiteral("Cookies file\u2026");
    }
    return {};
}

// Relative, with no leading slash: BrowserSessionAccess::defaultDirectory puts the home folder and
// a slash in front.
std::optional<QString> YouTubeSessionSource::defaultDataFolder() const
{
    switch (m_value) {
    case chrome:
        return QStringLiteral(".config/google-chrome");
    case firefox:
        return QStringLiteral(".mozilla/firefox");
    case edge:
        return QStringLiteral(".config/microsoft-edge");
    case brave:
        return QStringLiteral(".config/BraveSoftware/Brave-Browser");
    case none:
    case safari:
    case file:
        return std::nullopt;
    }
    return std::nullopt;
}

// Paths relative to a profile folder. locateProfile tries both Chromium locations and goes by the
// newest date, so their order does not affect which folder is chosen.
QStringList YouTubeSessionSource::cookieDatabaseNames() const
{
    switch (m_value) {
    case chrome:
    case edge:
    case brave:
        return {QStringLiteral("Cookies"), QStringLiteral("Network/Cookies")};
    case firefox:
        return {QStringLiteral("cookies.sqlite")};
    case none:
    case safari:
    case file:
        return {};
    }
    return {};
}
