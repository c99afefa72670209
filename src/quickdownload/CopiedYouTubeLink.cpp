/*
 * Reduces copied text to one video id through a chain of refusals, then builds a fresh link around
 * that id. Size, white space, URL syntax, scheme, authority and host are checked before the path
 * decides where the id sits. Nothing else from the input, such as other query items, reaches the
 * result. Reading the id back uses the same query helper.
 */
#include "quickdownload/CopiedYouTubeLink.h"

#include "engine/signin/YouTubeSessionContext.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace CopiedYouTubeLink {

namespace {

// "videoseries" has the shape of an id but is the word YouTube uses for a playlist player
// (embed/videoseries?list=…); it never names a video. Ids are case-sensitive, so only this exact
// spelling is refused.
bool isVideoID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return pattern.match(id).hasMatch() && id != QLatin1String("videoseries");
}

bool containsWhiteSpace(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

// The first query item named exactly "v": its value as written; nothing when there is no such item or
// it has no value.
std::optional<QString> firstVItem(const QUrl& url)
{
    if (!url.hasQuery())
        return std::nullopt;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? item : item.left(equals);
        // The whole name must match, so "vi=x" is passed over and the search goes on.
        if (name != QLatin1String("v"))
            continue;
        // A bare "v" ends the search: "v&v=abc" gives nothing, not "abc".
        if (equals < 0)
            return std::nullopt;
        // "v=" gives an empty string rather than nothing, so both callers have to refuse an empty
        // id themselves.
        return item.mid(equals + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<QUrl> videoURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.toUtf8().size() > maximumBytes)
        return std::nullopt;
    if (containsWhiteSpace(trimmed))
        return std::nullopt;

    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    // A port of -1 means none was written, so even ":443" is refused. The "@" test looks for a
    // user part that is present but empty.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1 ||
        url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        return std::nullopt;
    if (!YouTubeSessionContext::isYouTube(url))
        return std::nullopt;

    const QString path = url.path(QUrl::FullyEncoded);
    // Empty parts are dropped, so "/shorts/<id>/" still has two parts, while "/watch" is compared
    // with the whole path.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    std::optional<QString> id;
    // A short link with two parts falls through, so shorts/<id> is accepted on this host too.
    if (url.host().toLower() == shortLinkHost() && parts.size() == 1) {
        id = parts.first();
    } else if (path == QLatin1String("/watch")) {
        id = firstVItem(url);
        if (!id)
            return std::nullopt;
    } else if (parts.size() == 2 &&
               (parts.first() == QLatin1String("shorts") || parts.first() == QLatin1String("live") ||
                parts.first() == QLatin1String("embed"))) {
        id = parts.at(1);
    } else {
        return std::nullopt;
    }
    if (!isVideoID(*id))
        return std::nullopt;
    // The id passed the pattern, so it needs no escaping here.
    const QUrl canonical(QStringLiteral("https://") + mainWebHost() + QStringLiteral("/watch?v=") + *id,
                         QUrl::StrictMode);
    if (!canonical.isValid())
        return std::nullopt;
    return canonical;
}

std::optional<QString> videoID(const QUrl& canonicalURL)
{
    const std::optional<QString> id = firstVItem(canonicalURL);
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

} // namespace CopiedYouTubeLink
