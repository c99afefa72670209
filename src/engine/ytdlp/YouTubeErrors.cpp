/*
 * Turns yt-dlp's error text into a DownloadError by looking for lowercase phrases in a fixed
 * order: sign-in refusals, then cookie-store failures, then rate limiting, with the message itself
 * as the last resort. The order matters because one message can match several groups. The kind
 * matters beyond the wording, since withSessionFallback repeats a request with the sign-in only
 * after sessionRequired. Cookie failures also carry an excerpt of the message with the home folder
 * and links masked.
 */
#include "engine/ytdlp/YouTubeErrors.h"

#include "engine/signin/YouTubeSessionContext.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

namespace YTDLPService {

namespace {

// The text must already be lowercase and the phrases lowercase Latin-1, because the comparison is
// case-sensitive.
bool containsAny(const QString& lower, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (lower.contains(QLatin1StringView(phrase)))
            return true;
    }
    return false;
}

bool isLineBreak(QChar c)
{
    // Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Each break character ends a line by itself, so "a\r\nb" gives "a", "" and "b". Text without a
// break, even empty text, gives one entry.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    lines << text.mid(start);
    return lines;
}

// yt-dlp's --verbose diagnostics ("[debug] Command-line config: [... '--cookies', ...]") would make every
// signed-in failure look like a cookie failure.
QString withoutDebugLines(const QString& message)
{
    // Without a debug line the text keeps its own line breaks; otherwise the kept lines are
    // rejoined with line feeds.
    if (!message.contains(QLatin1StringView("[debug]")))
        return message;
    QStringList kept;
    for (const QString& line : splitLines(message)) {
        if (!line.trimmed().startsWith(QLatin1StringView("[debug]")))
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace

QString sessionErrorDetails(const QString& message, const QString& homePath)
{
    static const char* const markers[] = {
        "ERROR:",         "PermissionError:", "FileNotFoundError:", "OperationalError:",
        "DatabaseError:", "CookieLoadError:", "OSError:",           "ValueError:"};
    static const QRegularExpression link(QStringLiteral("https?://\\S+"));
    QStringList pieces;
    for (const QString& line : splitLines(message)) {
        // The leftmost marker wins, not the first in the table: "x OSError: ERROR: y" is kept from
        // "OSError:" on.
        qsizetype earliest = -1;
        for (const char* marker : markers) {
            const qsizetype at = line.indexOf(QLatin1StringView(marker));
            if (at >= 0 && (earliest < 0 || at < earliest))
                earliest = at;
        }
        if (earliest < 0)
            continue;
        QString piece = line.mid(earliest);
        // An empty search string would match between all characters and scatter "~" through the
        // piece.
        if (!homePath.isEmpty())
            piece.replace(homePath, QStringLiteral("~"));
        piece.replace(link, QStringLiteral("[link]"));
        pieces << piece;
    }
    if (pieces.isEmpty())
        pieces << QStringLiteral("yt-dlp could not load cookies.");
    // With six pieces, the first two are dropped and the latest four stay.
    if (pieces.size() > 4)
        pieces = pieces.mid(pieces.size() - 4);
    QString joined = pieces.join(QLatin1Char('\n'));
    // The limit counts UTF-16 units. A high surrogate at index 1399 has its partner at 1400,
    // beyond the cut, so the text then ends at 1399 units.
    if (joined.size() > 1400) {
        // Never cut a character in half.
        joined.truncate(joined.at(1399).isHighSurrogate() ? 1399 : 1400);
    }
    return QStringLiteral("Details: ") + joined;
}

QString sessionErrorDetails(const QString& message)
{
    return sessionErrorDetails(message, QDir::homePath());
}

DownloadError userFacingError(const QString& message, const QUrl& url, bool usedSession)
{
    if (!YouTubeSessionContext::isYouTube(url))
        return DownloadError::commandFailed(message);

    // Only the matching and the details use this filtered copy; the final fallback returns the
    // full message.
    const QString classified = withoutDebugLines(message);
    const QString lower = classified.toLower();
    // Tested before the cookie group, because a sign-in refusal may also mention cookies.
    if (containsAny(lower,
                    {"not a bot", "sign in to confirm", "login required", "sign in to verify", "sign in to view",
                     "only available to registered users", "members-only", "private video", "private playlist"})) {
        if (usedSession)
            return DownloadError::sessionRequired(QStringLiteral(
                "YouTube still requires verification. Open the video in your selected browser, complete any sign-in "
                "or verification, then retry. If it persists, wait before retrying or select a fresh cookies file "
                "in Settings."));
        return DownloadError::sessionRequired(
            QStringLiteral("YouTube needs a signed-in browser session. Open Settings \u2192 YouTube sign-in, choose "
                           "your browser, sign in there, then try again."));
    }
    // A mention of cookies alone decides nothing: without a phrase from either inner group, the
    // message falls through to the checks below.
    if (containsAny(lower, {"cookie", "keychain", "keyring"})) {
        const QString details = sessionErrorDetails(classified);
        // Goes before the loading group, so "failed to decrypt cookie" gets the decryption advice
        // although "failed to" matches below. Any mention of a keychain or keyring also ends here.
        if (containsAny(lower, {"permission", "operation not permitted", "keychain", "keyring", "decrypt"}))
            return DownloadError::sessionRequired(
                QStringLiteral("The system could not read or decrypt the selected browser session. In Settings "
                               "\u2192 YouTube sign-in, choose the browser folder and allow any keyring or "
                               "browser-data prompt. You can also import a cookies.txt file.\n") +
                details);
        if (containsAny(lower, {"could not find", "failed to", "does not exist", "no such file", "unable to"}))
            return DownloadError::sessionRequired(
                QStringLiteral("The browser session could not be loaded. In Settings \u2192 YouTube sign-in, use "
                               "Choose browser folder to select the profile where you signed in.\n") +
                details);
    }
    // As commandFailed, this does not make withSessionFallback send a second request.
    if (containsAny(lower, {"429", "too many requests"}))
        return DownloadError::commandFailed(QStringLiteral(
            "YouTube is temporarily limiting requests. Wait before retrying, and avoid repeatedly submitting the "
            "same video."));
    return DownloadError::commandFailed(message);
}

} // namespace YTDLPService
