/*
 * Translates the stored sign-in choice into yt-dlp options for one run. make returns an empty
 * context when the session is not wanted, the link is not YouTube or no known source is stored.
 * For a cookies file it validates the content and passes a private copy; for a browser it has
 * BrowserSessionAccess locate the profile and passes that folder. The returned context holds on to
 * the copy's folder or the browser access, and cleanUp removes the former.
 */
#include "engine/signin/YouTubeSessionContext.h"

#include "engine/common/DownloadError.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// One text serves each reason to refuse a file: it cannot be read, is not UTF-8 or lacks the
// expected first line.
const QString kInvalidCookieFile = QStringLiteral(
    "Choose a readable cookies.txt file exported in Netscape format. Browser database files cannot be imported "
    "directly.");

// The character before the domain must be a dot. For "music.youtube.com" that is index 17 - 11 - 1
// = 5, a dot, so it matches; for "notyoutube.com" it is index 2, a "t", so it does not.
bool hostIsOrIsBelow(const QString& host, QLatin1StringView domain)
{
    return host == domain || (host.endsWith(domain) && host.size() > domain.size() &&
                              host.at(host.size() - domain.size() - 1) == QLatin1Char('.'));
}

// Covers carriage return and the Unicode line ends as well as line feed, so a file with CR LF line
// ends passes the exact comparison of its first line.
bool isNewline(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString storedText(QLatin1StringView key)
{
    return platform::SettingsStore::shared().value(key).toString();
}

} // namespace

YouTubeSessionContext::YouTubeSessionContext(QStringList arguments) : arguments(std::move(arguments)) {}

bool YouTubeSessionContext::isYouTube(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    return hostIsOrIsBelow(host, QLatin1StringView("youtube.com")) || host == QLatin1StringView("youtu.be") ||
           hostIsOrIsBelow(host, QLatin1StringView("youtube-nocookie.com"));
}

bool YouTubeSessionContext::hasSelectedSource()
{
    const QVariant stored = platform::SettingsStore::shared().value(platform::settingskeys::youtubeSessionSource);
    const QString text = stored.isValid() ? stored.toString() : QStringLiteral("none");
    // A stored text that names no known source counts as none, here and in make, so both agree on
    // whether a session applies.
    const auto source = YouTubeSessionSource::fromRawValue(text);
    return source && *source != YouTubeSessionSource::none;
}

QByteArray YouTubeSessionContext::validatedCookieData(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw DownloadError::sessionRequired(kInvalidCookieFile);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DownloadError::sessionRequired(kInvalidCookieFile);

    // The whole file must be valid UTF-8 although only its first line is compared; a binary file
    // usually fails here already.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        throw DownloadError::sessionRequired(kInvalidCookieFile);
    // An empty file gives an empty first line, which the comparison below refuses.
    qsizetype end = 0;
    while (end < text.size() && !isNewline(text.at(end).unicode()))
        ++end;
    const QStringView firstLine = QStringView(text).left(end);
    if (firstLine != QLatin1StringView("# Netscape HTTP Cookie File") &&
        firstLine != QLatin1StringView("# HTTP Cookie File"))
        throw DownloadError::sessionRequired(kInvalidCookieFile);
    return data;
}

YouTubeSessionContext YouTubeSessionContext::make(const QUrl& url, bool useSession)
{
    if (!useSession || !isYouTube(url))
        return YouTubeSessionContext();

    const QVariant storedSource = platform::SettingsStore::shared().value(platform::settingskeys::youtubeSessionSource);
    const auto source =
        YouTubeSessionSource::fromRawValue(storedSource.isValid() ? storedSource.toString() : QStringLiteral("none"));
    if (!source || *source == YouTubeSessionSource::none)
        return YouTubeSessionContext();

    if (*source == YouTubeSessionSource::file) {
        const QString path = storedText(platform::settingskeys::youtubeCookieFile);
        if (path.isEmpty())
            throw DownloadError::sessionRequired(
                QStringLiteral("Choose a cookies file in Settings \u2192 YouTube sign-in, then try again."));
        // Validated before the private folder is made, so a refused file leaves nothing behind to
        // remove.
        const QByteArray data = validatedCookieData(path);
        // yt-dlp writes its cookie jar back when it ends: it gets a private copy, never the user's file.
        const QString folder = platform::makePrivateTempFolder(QStringLiteral("VantleSession-"));
        const QString copy = folder + QStringLiteral("/session.txt");
        // No context knows the folder yet, so cleanUp could not remove it; a failed write has to
        // do so here.
        if (!platform::writePrivateFile(copy, data)) {
            platform::removeFolder(folder);
            throw DownloadError::sessionRequired(
                QStringLiteral("Could not prepare the selected cookies file. Choose the file again in Settings."));
        }
        YouTubeSessionContext context({QStringLiteral("--cookies"), copy});
        context.m_temporaryDirectory = folder;
        return context;
    }

    const QString profile = storedText(platform::settingskeys::youtubeBrowserProfile).trimmed();
    std::shared_ptr<BrowserSessionAccess> access = BrowserSessionAccess::open(*source, profile);
    QString value = source->rawValue();
    // The located folder takes precedence over the typed text, so yt-dlp reads the very profile
    // that was found. For chrome and /home/u/p the value becomes "chrome:/home/u/p"; safari is
    // passed by name alone.
    const QString pathPart = access->profileURL ? *access->profileURL : profile;
    if (!pathPart.isEmpty() && *source != YouTubeSessionSource::safari)
        value += QLatin1Char(':') + pathPart;
    YouTubeSessionContext context({QStringLiteral("--cookies-from-browser"), value});
    context.m_browserAccess = std::move(access);
    return context;
}

// Does nothing for a browser session or an empty context. Copies of a context carry the same
// folder path, so cleaning up one removes the cookies file for the others too.
void YouTubeSessionContext::cleanUp()
{
    if (m_temporaryDirectory)
        platform::removeFolder(*m_temporaryDirectory);
}
