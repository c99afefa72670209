/*
 * Error texts in the style of yt-dlp go through userFacingError together with a link and a flag
 * for whether a browser session was used, and the tests check the kind and wording that come back.
 * The link's host decides first whether the text is classified or returned as it is. Session
 * failures that stem from the cookie store carry a second part, the details block, which is also
 * tested directly through sessionErrorDetails. Expected wordings are shared constants, so a
 * changed user text has to be changed here too.
 */
#include "EngineTestPrinters.h"
#include "engine/ytdlp/YouTubeErrors.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace YTDLPService;

namespace {

// The two links stand for the two sides of the host check; a table row picks one through its
// youtube flag.
const QUrl kYouTube(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
const QUrl kOther(QStringLiteral("https://media.example.org/clip"));

// Expected for a sign-in refusal when no session was used, so the advice is to set one up.
const QString kNeedsSession = QStringLiteral(
    "YouTube needs a signed-in browser session. Open Settings \u2192 YouTube sign-in, choose your browser, sign in "
    "there, then try again.");
// The same refusal when a session was already sent: setting one up would not help, so the advice
// differs.
const QString kStillVerify = QStringLiteral(
    "YouTube still requires verification. Open the video in your selected browser, complete any sign-in or "
    "verification, then retry. If it persists, wait before retrying or select a fresh cookies file in Settings.");
// The closing newline matters: the details block is appended straight after it, and
// ClassificationTable uses it to recognise texts that are followed by details.
const QString kDecrypt = QStringLiteral(
    "The system could not read or decrypt the selected browser session. In Settings \u2192 YouTube sign-in, choose "
    "the browser folder and allow any keyring or browser-data prompt. You can also import a cookies.txt file.\n");
const QString kNotLoaded = QStringLiteral(
    "The browser session could not be loaded. In Settings \u2192 YouTube sign-in, use Choose browser folder to "
    "select the profile where you signed in.\n");
// Has no closing newline, so it is compared as a whole, and it goes with commandFailed rather than
// sessionRequired.
const QString kRateLimit = QStringLiteral(
    "YouTube is temporarily limiting requests. Wait before retrying, and avoid repeatedly submitting the same "
    "video.");

// Pins the order of the checks as well as the phrases, since several messages match more than one
// group.
TEST(YouTubeErrorsTest, ClassificationTable)
{
    using Kind = DownloadError::Kind;
    // One call of userFacingError: message, link choice and session flag go in, kind and text are
    // expected back.
    struct Case {
        const char* message;
        bool youtube;
        bool usedSession;
        Kind kind;
        QString text; // empty: the message unchanged
    };
    // Some rows exist only for precedence. "could not find local state file; keyring unavailable"
    // holds a not-found phrase and a keyring word and must give kDecrypt, while "HTTP Error 429
    // while sending cookies" mentions cookies without a known failure phrase and so reaches the
    // rate-limit text.
    const Case cases[] = {
        // Not YouTube: always the tool's own words.
        {"ERROR: HTTP Error 429: Too Many Requests", false, false, Kind::commandFailed, {}},
        {"ERROR: Sign in to confirm you're not a bot", false, true, Kind::commandFailed, {}},
        {"ERROR: could not find chrome cookies database", false, true, Kind::commandFailed, {}},
        // Sign-in refusals, any letter case, with and without the session.
        {"ERROR: [youtube] abc: SIGN IN TO CONFIRM you\u2019re not a bot. Use --cookies-from-browser", true, false,
         Kind::sessionRequired, kNeedsSession},
        {"ERROR: [youtube] abc: Sign in to confirm you're not a bot", true, true, Kind::sessionRequired, kStillVerify},
        {"ERROR: Login required", true, false, Kind::sessionRequired, kNeedsSession},
        {"ERROR: Sign in to verify your age", true, false, Kind::sessionRequired, kNeedsSession},
        {"ERROR: sign in to view this video", true, true, Kind::sessionRequired, kStillVerify},
        {"ERROR: This video is only available to registered users", true, false, Kind::sessionRequired, kNeedsSession},
        {"ERROR: Join this channel to get access to members-only content", true, false, Kind::sessionRequired,
         kNeedsSession},
        {"ERROR: Private video. Sign in if you've been granted access", true, false, Kind::sessionRequired,
         kNeedsSession},
        {"ERROR: This is a PRIVATE PLAYLIST", true, false, Kind::sessionRequired, kNeedsSession},
        // Sign-in words win over cookie words.
        {"ERROR: not a bot; failed to load cookies", true, true, Kind::sessionRequired, kStillVerify},
        // Cookie-store failures.
        {"ERROR: could not copy Chrome cookie database. PermissionError: [Errno 13] Permission denied", true, true,
         Kind::sessionRequired, kDecrypt},
        {"ERROR: Failed to decrypt cookie (AES-GCM) because the MAC check failed", true, true, Kind::sessionRequired,
         kDecrypt},
        {"ERROR: could not find keychain password", true, false, Kind::sessionRequired, kDecrypt},
        {"ERROR: could not find local state file; keyring unavailable", true, true, Kind::sessionRequired, kDecrypt},
        {"ERROR: Operation not permitted while reading cookies", true, true, Kind::sessionRequired, kDecrypt},
        {"ERROR: could not find firefox cookies database in /x", true, true, Kind::sessionRequired, kNotLoaded},
        {"FileNotFoundError: cookies file does not exist", true, false, Kind::sessionRequired, kNotLoaded},
        {"ERROR: unable to open cookie file", true, true, Kind::sessionRequired, kNotLoaded},
        {"ERROR: [Errno 2] No such file or directory: 'cookies.txt'", true, true, Kind::sessionRequired, kNotLoaded},
        // A cookie message without a known phrase falls through.
        {"ERROR: HTTP Error 429 while sending cookies", true, true, Kind::commandFailed, kRateLimit},
        {"ERROR: the cookie jar is odd", true, true, Kind::commandFailed, {}},
        // Rate limiting.
        {"ERROR: HTTP Error 429: Too Many Requests", true, false, Kind::commandFailed, kRateLimit},
        {"ERROR: too many requests", true, true, Kind::commandFailed, kRateLimit},
        // Anything else stays the tool's own text.
        {"ERROR: [youtube] abc: Video unavailable", true, false, Kind::commandFailed, {}},
        {"This link could not be analyzed.", true, false, Kind::commandFailed, {}},
    };
    for (const Case& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        // Names the failing row, as all rows share the same expectations below.
        SCOPED_TRACE(c.message);
        const DownloadError error = userFacingError(message, c.youtube ? kYouTube : kOther, c.usedSession);
        EXPECT_EQ(error.kind(), c.kind);
        // Three ways to compare: an empty text means the message comes back unchanged, a closing
        // newline means only the start is fixed because the details vary by row, and any other
        // text must match exactly.
        if (c.text.isEmpty())
            EXPECT_EQ(error.errorDescription(), message);
        else if (c.text.endsWith(QLatin1Char('\n')))
            EXPECT_TRUE(error.errorDescription().startsWith(c.text + QStringLiteral("Details: ")))
                << error.errorDescription().toStdString();
        else
            EXPECT_EQ(error.errorDescription(), c.text);
    }
}

// The message stays the same throughout, so a different kind can only come from the link.
TEST(YouTubeErrorsTest, HostTestDecidesWhetherToClassify)
{
    const QString message = QStringLiteral("ERROR: Sign in to confirm you're not a bot");
    // Covers the short host, a subdomain, an upper-case host and the no-cookie embed domain.
    for (const char* link : {"https://youtu.be/dQw4w9WgXcQ", "https://m.youtube.com/watch?v=x", "https://YOUTUBE.COM/x",
                             "https://www.youtube-nocookie.com/embed/x"})
        EXPECT_EQ(userFacingError(message, QUrl(QString::fromLatin1(link)), false).kind(),
                  DownloadError::Kind::sessionRequired)
            << link;
    // Lookalikes a plain text search would accept: one host merely ends in "youtube.com", one
    // merely begins with it, and the file link has the name in its path with no host at all.
    for (const char* link : {"https://notyoutube.com/x", "https://youtube.com.evil.org/x", "file:///youtube.com"})
        EXPECT_EQ(userFacingError(message, QUrl(QString::fromLatin1(link)), false).kind(),
                  DownloadError::Kind::commandFailed)
            << link;
}

// With --verbose yt-dlp echoes its command line, cookie options included: that must not turn every signed-in
// failure into a cookie failure.
TEST(YouTubeErrorsTest, DebugLinesAreNotClassified)
{
    // Holds "--cookies" and "failed to decrypt", words that count as a cookie failure elsewhere.
    // The third debug line is indented, so leading spaces must not stop it from being recognised
    // as one.
    const QString verbose = QStringLiteral(
        "[debug] Command-line config: ['--ignore-config', '--cookies', '/tmp/VantleSession-X/session.txt', "
        "'--verbose', '--', 'https://www.youtube.com/watch?v=abc']\n"
        "[debug] Encodings: locale UTF-8, fs utf-8\n"
        "  [debug] Loading cookies: failed to decrypt nothing\n"
        "ERROR: [youtube] abc: Video unavailable. This video is not available");
    DownloadError error = userFacingError(verbose, kYouTube, true);
    EXPECT_EQ(error.kind(), DownloadError::Kind::commandFailed);
    EXPECT_EQ(error.errorDescription(), verbose); // the tool's own text, as received

    // Skipping debug lines must not skip the rest: the added 429 line still decides the result.
    const QString rateLimited = verbose + QStringLiteral("\nERROR: HTTP Error 429: Too Many Requests");
    EXPECT_EQ(userFacingError(rateLimited, kYouTube, true).errorDescription(), kRateLimit);

    // A real cookie failure among debug lines still classifies, and its details leave the debug lines out.
    const QString cookieFailure = QStringLiteral(
        "[debug] Command-line config: ['--cookies-from-browser', 'chrome:/home/a/.config/google-chrome/Default']\n"
        "ERROR: could not find chrome cookies database in \"/home/a/.config/google-chrome/Default\"");
    // The path stays as written in the expected details, which relies on /home/a not being the
    // home folder of the user running the test.
    error = userFacingError(cookieFailure, kYouTube, true);
    EXPECT_EQ(error.kind(), DownloadError::Kind::sessionRequired);
    EXPECT_EQ(
        error.errorDescription(),
        kNotLoaded +
            QStringLiteral(
                "Details: ERROR: could not find chrome cookies database in \"/home/a/.config/google-chrome/Default\""));
}

// Checks which lines are kept, where each one starts, what is replaced in it and how long the
// block may get.
TEST(YouTubeErrorsTest, DetailsBlock)
{
    // Passed in explicitly, so the "~" replacement does not depend on the machine.
    const QString home = QStringLiteral("/home/ana");
    struct Case {
        QString message;
        QString expected;
    };
    // In the third row the first line has two markers, and the text from "OSError:" on is kept
    // because that one comes first. The comma after the second link is swallowed with it, giving
    // "[link] thanks". Without any marker line, even for an empty message, a fixed sentence is
    // used.
    const Case cases[] = {
        {QStringLiteral("nothing useful here\n\nat all"), QStringLiteral("Details: yt-dlp could not load cookies.")},
        {QString(), QStringLiteral("Details: yt-dlp could not load cookies.")},
        // Kept from the earliest marker; home folder as "~", links as "[link]".
        {QStringLiteral("[Cookies] x: OSError: bad ERROR: worse\r\n"
                        "Traceback: PermissionError: [Errno 13] '/home/ana/.config/google-chrome/Default/Cookies'\n"
                        "ERROR: see https://github.com/yt-dlp/yt-dlp/wiki?x=1 or http://a.b/c, thanks"),
         QStringLiteral("Details: OSError: bad ERROR: worse\n"
                        "PermissionError: [Errno 13] '~/.config/google-chrome/Default/Cookies'\n"
                        "ERROR: see [link] or [link] thanks")},
        // Markers are case-sensitive; the other separators split lines too.
        {QStringLiteral("error: lower\u2028ValueError: one\u2029CookieLoadError: two\u0085DatabaseError: three"),
         QStringLiteral("Details: ValueError: one\nCookieLoadError: two\nDatabaseError: three")},
        // Six marker lines: the last four, in order.
        {QStringLiteral("ERROR: 1\nERROR: 2\nOperationalError: 3\nFileNotFoundError: 4\nERROR: 5\nERROR: 6"),
         QStringLiteral("Details: OperationalError: 3\nFileNotFoundError: 4\nERROR: 5\nERROR: 6")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sessionErrorDetails(c.message, home), c.expected);

    // Never more than "Details: " and 1,400 characters.
    const QString longLine = QStringLiteral("ERROR: ") + QString(3000, QLatin1Char('x'));
    // Each line is 7 + 3000 = 3007 characters, so two of them are far over the limit.
    const QString details = sessionErrorDetails(longLine + QLatin1Char('\n') + longLine, home);
    // The prefix is not part of the limit: 9 + 1400 = 1409 characters.
    EXPECT_EQ(details.size(), QStringLiteral("Details: ").size() + 1400);
    // The cut must take the end, not the beginning; the last 1,400 characters would be nothing but
    // "x".
    EXPECT_TRUE(details.startsWith(QStringLiteral("Details: ERROR: xxx")));

    // The classification uses the real home folder.
    const QString message =
        QStringLiteral("ERROR: could not find cookies in ") + QDir::homePath() + QStringLiteral("/.mozilla/firefox");
    // No home folder is passed here, so userFacingError has to look it up itself for "~" to
    // appear.
    EXPECT_EQ(userFacingError(message, kYouTube, true).errorDescription(),
              kNotLoaded + QStringLiteral("Details: ERROR: could not find cookies in ~/.mozilla/firefox"));
}

} // namespace
