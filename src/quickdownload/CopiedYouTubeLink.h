#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Decides whether copied text is a link to exactly one YouTube video and turns it into that video's one
// canonical watch link ("https://www.youtube.com/watch?v=" and the id). Pure: no state, no I/O.
//
// Accepted forms: the short link (youtu.be/<id>), the "/watch" page with a query item "v", and the paths
// shorts/<id>, live/<id> and embed/<id>, on the hosts YouTubeSessionContext::isYouTube accepts, over http
// or https, without user, password or port. The id is 11 characters from letters, digits, "_" and "-",
// except "videoseries", the playlist player's path word. "/watch/" (with a trailing slash) is not the watch page.
// Escapes: the URL parser turns an escaped unreserved character (letters, digits, "-", "_", ".", "~") into
// the character itself, which names the same URL; every other escape (%2F, %20, …) is kept as written, so
// no id or path part containing one is accepted.
namespace CopiedYouTubeLink {

// The short-link host and the host of the canonical watch link.
inline QString shortLinkHost()
{
    return QStringLiteral("youtu.be");
}
inline QString mainWebHost()
{
    return QStringLiteral("www.youtube.com");
}
// Copied text longer than this (trimmed, in UTF-8 bytes) is never examined.
inline constexpr qsizetype maximumBytes = 4096;

// The canonical watch link, or nothing when the text is not a link to one YouTube video.
std::optional<QUrl> videoURL(const QString& text);

// The id of a canonical watch link (its first "v" query item); nothing for any other link.
std::optional<QString> videoID(const QUrl& canonicalURL);

} // namespace CopiedYouTubeLink
