/*
 * Checks when a YouTube request refused for lack of a sign-in is repeated with the user's session,
 * and what that does to the connection status. A test chooses a session source in the settings,
 * installs a shell script as yt-dlp and then calls inspect, checkYouTubeSession or
 * withSessionFallback. The outcome is read from the script's argument log, the recorded status
 * texts and the shared YouTubeConnectionStatus. Status changes arrive through the event loop, so
 * events have to be processed before the state is compared. Settings must be written before the
 * call that is to use them.
 */
#include "EngineTestPrinters.h"
#include "StandInTool.h"
#include "TestEnvironment.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "engine/ytdlp/LinkAnalysis.h"
#include "engine/ytdlp/SessionFallback.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/time.h>

#include <atomic>
#include <thread>

// YouTube's sign-in refusals cannot be produced offline, so these tests put a stand-in yt-dlp first in the
// tool search (~/.local/bin of the test's private home). Signed out it answers with YouTube's sign-in text;
// signed in (a cookie argument on its command line) it does what each test asks. Everything else about
// yt-dlp runs against the real one in the link analysis tests.

using namespace YTDLPService;
using State = YouTubeConnectionStatus::State;
using vantle::test::TestEnvironment;

namespace {

const QUrl kVideo(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
// Passed to the status callback when the signed-in run is about to start, so an empty statusTexts
// means that no such run was announced.
const QString kChecking = QStringLiteral("Checking the selected YouTube session\u2026");
// Expected when the signed-out run is refused and no session source is chosen.
const QString kNeedsSession = QStringLiteral(
    "YouTube needs a signed-in browser session. Open Settings \u2192 YouTube sign-in, choose your browser, sign in "
    "there, then try again.");
// Expected when yt-dlp refuses the signed-in run as well.
const QString kStillVerify = QStringLiteral(
    "YouTube still requires verification. Open the video in your selected browser, complete any sign-in or "
    "verification, then retry. If it persists, wait before retrying or select a fresh cookies file in Settings.");
// The text goes to standard error and the script fails, as a real refusal would. Double quotes are
// needed in the shell because the message contains an apostrophe.
const QByteArray kSignInRefusal =
    "echo \"ERROR: [youtube] dQw4w9WgXcQ: Sign in to confirm you're not a bot. Use --cookies-from-browser or "
    "--cookies for the authentication.\" >&2\nexit 1\n";
// A minimal answer with a title and one format. The title is what the tests look for to tell that
// this answer was used. The JSON stands in single quotes, so the shell leaves its double quotes
// alone.
const QByteArray kSignedInJson =
    R"(echo '{"title": "Signed in", "extractor_key": "Youtube", "formats": [{"format_id": "18", "ext": "mp4", "vcodec": "avc1.42001E", "acodec": "mp4a.40.2", "height": 360}]}')"
    "\n";

platform::SettingsStore& settings()
{
    return platform::SettingsStore::shared();
}

// Single quotes let paths with blanks reach the shell as one word. The path itself must not
// contain a single quote, which would end the quoting early.
QByteArray quoted(const QString& path)
{
    return "'" + QFile::encodeName(path) + "'";
}

class SessionFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This comes before the status is created, because a new status object takes up a
        // remembered connection from the settings.
        TestEnvironment::useFreshSettings();
        status = std::make_unique<YouTubeConnectionStatus>();
        YouTubeConnectionStatus::setSharedForTesting(status.get());
        bin = TestEnvironment::home() + QStringLiteral("/.local/bin");
        ASSERT_TRUE(QDir().mkpath(bin));
    }

    void TearDown() override
    {
        // Lets updates that are still queued run while the status object exists and is still the
        // shared one.
        vantle::test::processEventsFor(50);
        QFile::remove(bin + QStringLiteral("/yt-dlp"));
        // The shared pointer has to be cleared here, since the fixture destroys the status object
        // right after this.
        YouTubeConnectionStatus::setSharedForTesting(nullptr);
        // Removes the browser profiles a test may have made, so that a later test does not find
        // them.
        QDir(TestEnvironment::home() + QStringLiteral("/.config")).removeRecursively();
    }

    // The stand-in: signedOut runs without a cookie argument, signedIn with one ($cookie holds the
    // --cookies file when there is one).
    void installYtDlp(const QByteArray& signedOut, const QByteArray& signedIn)
    {
        // The logging comes first, so a run is recorded even if its branch exits early. The loop
        // then looks for a cookie option and remembers the argument after "--cookies", since the
        // path is passed as a separate word.
        const QByteArray body = tools.logArguments() +
                                "session=no\nprev=\ncookie=\n"
                                "for a in \"$@\"; do\n"
                                "  case \"$a\" in --cookies|--cookies-from-browser) session=yes;; esac\n"
                                "  if [ \"$prev\" = \"--cookies\" ]; then cookie=\"$a\"; fi\n"
                                "  prev=\"$a\"\n"
                                "done\n"
                                "if [ \"$session\" = yes ]; then\n" +
                                signedIn + "\nelse\n" + signedOut + "\nfi\n";
        const QString script = tools.addShellScript(QStringLiteral("yt-dlp"), body);
        ASSERT_TRUE(QFile::link(script, bin + QStringLiteral("/yt-dlp")));
    }

    // Each run's arguments.
    QList<QStringList> runs() const
    {
        QList<QStringList> result;
        QStringList current;
        for (const QByteArray& line : tools.argumentLog().split('\n')) {
            // True only for the first "--" of a run that already has arguments; without this
            // distinction each run would be cut in two before its link.
            if (line == "--" && !current.isEmpty() && current.last() != QLatin1String("--") &&
                !current.contains(QStringLiteral("--"))) {
                // "--" before the link belongs to the run; the run's terminator follows the link.
                current << QString::fromUtf8(line);
                continue;
            }
            if (line == "--") {
                result << current;
                current.clear();
                continue;
            }
            // Skips the empty piece that the split leaves after the last line feed, and with it
            // any empty argument.
            if (!line.isEmpty())
                current << QString::fromUtf8(line);
        }
        // Arguments after the last terminator are not returned, so a run counts only once its log
        // entry is complete.
        return result;
    }

    // Writes the given bytes as the exported file and selects it as the session source. The
    // content decides whether the file is accepted, so tests pass a valid or an invalid first
    // line. A failing ASSERT_TRUE leaves only this helper, not the test.
    void chooseCookiesFile(const QByteArray& content)
    {
        const QString path = TestEnvironment::home() + QStringLiteral("/exported cookies.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Both values are needed: the source says that a file is used, the second setting says
        // which one.
        settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("file"));
        settings().setValue(platform::settingskeys::youtubeCookieFile, path);
    }

    // Waits up to 30 seconds and returns false if the state never comes, so callers wrap it in
    // ASSERT_TRUE before they look at the detail text.
    bool waitForState(State state)
    {
        return vantle::test::waitUntil([&] { return status->state() == state; }, 30000);
    }

    vantle::test::StandInTool tools;
    std::unique_ptr<YouTubeConnectionStatus> status;
    QString bin;
    QStringList statusTexts;
    // Runs on the thread that calls inspect. Where a test uses a worker thread, statusTexts may be
    // read only after the join.
    StatusCallback recordStatus = [this](const QString& text) { statusTexts << text; };
};

// Without a source there is nothing to retry with, so the refusal turns into advice to set one up.
TEST_F(SessionFallbackTest, NoSourceMeansNoSecondRun)
{
    installYtDlp(kSignInRefusal, kSignedInJson);
    try {
        inspect(kVideo, nullptr, recordStatus);
        // Reached only if inspect returns normally, which would mean that the refusal was
        // swallowed.
        FAIL() << "expected a sign-in error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::sessionRequired);
        EXPECT_EQ(error.errorDescription(), kNeedsSession);
    }
    EXPECT_EQ(runs().size(), 1);
    EXPECT_TRUE(statusTexts.isEmpty());
    // Gives an unwanted update time to arrive; checking at once would pass even if one were still
    // queued.
    vantle::test::processEventsFor(100);
    EXPECT_EQ(status->state(), State::notChecked);
}

// The script prints the same refusal as for YouTube, so only the host of the link can make the
// difference. Cookies for YouTube must not be sent along to another site.
TEST_F(SessionFallbackTest, OtherSitesAreNeverRetriedWithTheSignIn)
{
    chooseCookiesFile("# Netscape HTTP Cookie File\n");
    installYtDlp(kSignInRefusal, kSignedInJson);
    try {
        inspect(QUrl(QStringLiteral("https://media.example.org/v/1")), nullptr, recordStatus);
        FAIL() << "expected an error";
    } catch (const DownloadError& error) {
        // The error stays a plain command failure, because advice about the YouTube sign-in would
        // be wrong for this link.
        EXPECT_EQ(error.kind(), DownloadError::Kind::commandFailed); // the tool's own text
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("ERROR: [youtube] dQw4w9WgXcQ: Sign in")));
    }
    EXPECT_EQ(runs().size(), 1);
    EXPECT_TRUE(statusTexts.isEmpty());
}

// A source is chosen, but the signed-out run already succeeds, so the session has no part in it.
// The signed-in branch would fail with exit code 3 if it were used by mistake.
TEST_F(SessionFallbackTest, SuccessWithoutSignInNeverTouchesTheStatus)
{
    chooseCookiesFile("# Netscape HTTP Cookie File\n");
    installYtDlp(kSignedInJson, "exit 3");
    EXPECT_EQ(inspect(kVideo, nullptr, recordStatus).title, QStringLiteral("Signed in"));
    EXPECT_EQ(runs().size(), 1);
    EXPECT_TRUE(statusTexts.isEmpty());
    vantle::test::processEventsFor(100);
    EXPECT_EQ(status->state(), State::notChecked);
}

// The user's own file must not be handed to yt-dlp, which can write its cookie file back. The test
// therefore looks at the path and permissions from inside the signed-in run.
TEST_F(SessionFallbackTest, CookiesFileRetryUsesAPrivateCopy)
{
    const QByteArray cookies = "# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t0\tSID\tabc\n";
    chooseCookiesFile(cookies);
    const QString seen = tools.folder() + QStringLiteral("/seen.txt");
    const QString copy = tools.folder() + QStringLiteral("/copy.txt");
    // The evidence is written to the tools folder while the script runs, because the copy no
    // longer exists once inspect has returned. stat prints the octal mode and the name, first for
    // the file and then for its folder.
    installYtDlp(kSignInRefusal, "stat -c '%a %n' \"$cookie\" \"$(dirname \"$cookie\")\" > " + quoted(seen) +
                                     "\ncat \"$cookie\" > " + quoted(copy) + "\n" + kSignedInJson);

    const VideoInfo info = inspect(kVideo, nullptr, recordStatus);
    EXPECT_EQ(info.title, QStringLiteral("Signed in"));
    EXPECT_EQ(statusTexts, QStringList{kChecking});

    const QList<QStringList> arguments = runs();
    ASSERT_EQ(arguments.size(), 2);
    // The first run must carry no trace of the session, even though a source is already chosen.
    EXPECT_FALSE(arguments.at(0).contains(QStringLiteral("--cookies")));
    EXPECT_FALSE(arguments.at(0).contains(QStringLiteral("--verbose")));
    const QStringList& second = arguments.at(1);
    const qsizetype at = second.indexOf(QStringLiteral("--cookies"));
    ASSERT_GE(at, 0);
    const QString cookiePath = second.value(at + 1);
    // "--verbose" follows the cookie path directly, which also shows that the path is a single
    // argument.
    EXPECT_EQ(second.value(at + 2), QStringLiteral("--verbose"));
    EXPECT_EQ(second.mid(second.size() - 2), (QStringList{QStringLiteral("--"), kVideo.toString()}));

    // While yt-dlp ran, the copy sat alone in a private folder; afterwards the folder is gone.
    QFile seenFile(seen);
    ASSERT_TRUE(seenFile.open(QIODevice::ReadOnly));
    const QString folder = QFileInfo(cookiePath).absolutePath();
    // Mode 600 on the file and 700 on the folder mean that only the owner can read the cookies or
    // list the folder.
    EXPECT_EQ(QString::fromUtf8(seenFile.readAll()),
              QStringLiteral("600 ") + cookiePath + QStringLiteral("\n700 ") + folder + QLatin1Char('\n'));
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("VantleSession-")));
    QFile copyFile(copy);
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the copy may not be reformatted or cut short.
    EXPECT_EQ(copyFile.readAll(), cookies);
    EXPECT_FALSE(QFileInfo::exists(folder));

    // The wait is needed before the settings are read, as the success is recorded along with the
    // state change.
    ASSERT_TRUE(waitForState(State::connected));
    EXPECT_EQ(status->detail(), QStringLiteral("The selected session worked for the last YouTube request. Access "
                                               "can still vary by video."));
    EXPECT_TRUE(settings().contains(platform::settingskeys::youtubeLastConnected));
    // The remembered success is tied to the source that was checked, so choosing another one does
    // not inherit it.
    EXPECT_EQ(settings().value(platform::settingskeys::youtubeCheckedConfiguration).toString(),
              YouTubeConnectionStatus::configurationID());
}

// When both runs are refused, the second refusal is the one reported, and there is no third run.
// The shorter header "# HTTP Cookie File" is accepted as well, or the second run would not take
// place.
TEST_F(SessionFallbackTest, SignedInRefusalIsTheResultAndNeedsAttention)
{
    chooseCookiesFile("# HTTP Cookie File\n");
    // A success remembered from before must be erased by the refusal, which the last check of this
    // test confirms.
    settings().setValue(platform::settingskeys::youtubeLastConnected, QDateTime::currentDateTime());
    installYtDlp(kSignInRefusal, kSignInRefusal);
    try {
        inspect(kVideo, nullptr, recordStatus);
        FAIL() << "expected a sign-in error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), kStillVerify);
    }
    EXPECT_EQ(runs().size(), 2);
    EXPECT_EQ(statusTexts, QStringList{kChecking});
    ASSERT_TRUE(waitForState(State::needsAttention));
    EXPECT_EQ(status->detail(), kStillVerify);
    EXPECT_FALSE(settings().contains(platform::settingskeys::youtubeLastConnected));
}

// The content is how an SQLite database begins, as when a browser's own cookie store is chosen by
// mistake. It is turned down before the second run starts, so the run count stays at 1.
TEST_F(SessionFallbackTest, RefusedCookiesFileNeverReachesYtDlp)
{
    chooseCookiesFile("SQLite format 3");
    installYtDlp(kSignInRefusal, kSignedInJson);
    const QString expected = QStringLiteral(
        "Choose a readable cookies.txt file exported in Netscape format. Browser database files cannot be imported "
        "directly.");
    try {
        inspect(kVideo, nullptr, recordStatus);
        FAIL() << "expected a sign-in error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), expected);
    }
    EXPECT_EQ(runs().size(), 1);
    ASSERT_TRUE(waitForState(State::needsAttention));
    // The status shows the same sentence as the error, so the user reads one explanation in both
    // places.
    EXPECT_EQ(status->detail(), expected);
}

TEST_F(SessionFallbackTest, BrowserSourcePassesTheNewestProfile)
{
    const QString chrome = TestEnvironment::home() + QStringLiteral("/.config/google-chrome");
    for (const char* profile : {"Default", "Profile 2"}) {
        const QString path = chrome + QLatin1Char('/') + QLatin1String(profile) + QStringLiteral("/Cookies");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Both files were created almost at the same moment, so "Default" is set far back to make
    // "Profile 2" clearly the newer one.
    const struct timeval older[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(chrome + QStringLiteral("/Default/Cookies")).constData(), older), 0);
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("chrome"));
    installYtDlp(kSignInRefusal, kSignedInJson);

    EXPECT_EQ(inspect(kVideo, nullptr, recordStatus).title, QStringLiteral("Signed in"));
    const QList<QStringList> arguments = runs();
    ASSERT_EQ(arguments.size(), 2);
    const qsizetype at = arguments.at(1).indexOf(QStringLiteral("--cookies-from-browser"));
    ASSERT_GE(at, 0);
    // yt-dlp expects the browser name, a colon and the profile; here the profile is the folder's
    // full path, not the path of the Cookies file in it.
    EXPECT_EQ(arguments.at(1).value(at + 1), QStringLiteral("chrome:") + chrome + QStringLiteral("/Profile 2"));
}

// Cancelling says nothing about the session, so the status has to go from checking back to what it
// showed before, without losing the remembered success.
TEST_F(SessionFallbackTest, CancelDuringTheSignedInRunLeavesTheStatusAsItWas)
{
    chooseCookiesFile("# Netscape HTTP Cookie File\n");
    // A success remembered from an earlier run of the application.
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-1);
    settings().setValue(platform::settingskeys::youtubeLastConnected, earlier);
    // The remembered success applies only if this ID matches the chosen source, so it is computed
    // after the cookies file has been selected.
    settings().setValue(platform::settingskeys::youtubeCheckedConfiguration,
                        YouTubeConnectionStatus::configurationID());
    // The object from SetUp was built before these settings existed, so a new one is needed to
    // pick them up. The assignment destroys the old one, and the shared pointer must be moved over
    // right after it.
    status = std::make_unique<YouTubeConnectionStatus>();
    YouTubeConnectionStatus::setSharedForTesting(status.get());
    ASSERT_EQ(status->checkedAt(), earlier);

    const QString folderNote = tools.folder() + QStringLiteral("/folder.txt");
    // The note is written before the sleep, so its existence proves that the signed-in run has
    // begun. The sleep keeps the run going until it is cancelled.
    installYtDlp(kSignInRefusal, "dirname \"$cookie\" > " + quoted(folderNote) + "\nsleep 30\n" + kSignedInJson);
    const auto control = std::make_shared<AnalysisControl>();
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    // inspect blocks until the run ends, so it gets its own thread while this one processes events
    // and cancels.
    std::thread worker([&] {
        try {
            inspect(kVideo, control, recordStatus);
        } catch (...) {
            failure = std::current_exception();
        }
        // Set last, after failure has its value. The exception is still read only after the join.
        done = true;
    });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return QFileInfo::exists(folderNote); }, 60000));
    // Makes sure that the cancel hits a status already in checking; otherwise the return to the
    // earlier state would not be tested.
    ASSERT_TRUE(waitForState(State::checking));
    control->cancel();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return done.load(); }, 60000));
    worker.join();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);

    vantle::test::processEventsFor(100);
    EXPECT_EQ(status->state(), State::notChecked);
    // The state is notChecked, but the text still speaks of the earlier connection, which is how a
    // remembered success is shown.
    EXPECT_EQ(status->detail(),
              QStringLiteral("Previously connected. Check again to confirm this session still works."));
    EXPECT_EQ(status->checkedAt(), earlier);
    EXPECT_EQ(settings().value(platform::settingskeys::youtubeLastConnected).toDateTime(), earlier);

    QFile note(folderNote);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(note.readAll()).trimmed())); // the copy is gone
}

// Covers the gap between the two runs: the request is already cancelled when the refusal comes in,
// and the refusal must not lead to a retry.
TEST_F(SessionFallbackTest, CancelBeforeTheSecondRunPreventsIt)
{
    chooseCookiesFile("# Netscape HTTP Cookie File\n");
    // The first run ignores the stop request and still answers with the sign-in refusal once released.
    const QString started = tools.folder() + QStringLiteral("/started");
    const QString release = tools.folder() + QStringLiteral("/release");
    // The empty trap makes the shell ignore SIGTERM. The loop waits for the release file, but at
    // most 600 times 0.05 seconds, about 30 seconds, so a failed test does not leave the script
    // running for good.
    installYtDlp("trap '' TERM\ntouch " + quoted(started) + "\nn=0\nwhile [ ! -e " + quoted(release) +
                     " ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n" + kSignInRefusal,
                 kSignedInJson);
    const auto control = std::make_shared<AnalysisControl>();
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            inspect(kVideo, control, recordStatus);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return QFileInfo::exists(started); }, 60000));
    // The order counts: cancel first, release second. The other way round, the second run could
    // start before the cancel arrives.
    control->cancel();
    // Creating the file is all that is needed; the script only tests that it exists.
    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(vantle::test::waitUntil([&] { return done.load(); }, 60000));
    worker.join();
    ASSERT_TRUE(failure);
    // The cancellation wins over the sign-in refusal that the script still printed.
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    EXPECT_EQ(runs().size(), 1);
    EXPECT_TRUE(statusTexts.isEmpty());
    vantle::test::processEventsFor(100);
    EXPECT_EQ(status->state(), State::notChecked);
}

// Unlike inspect, the check skips the signed-out run, since only the session itself is in
// question. It throws on failure and returns normally on success.
TEST_F(SessionFallbackTest, ConnectionCheck)
{
    installYtDlp(kSignInRefusal, kSignedInJson);
    const QString refusal = QStringLiteral("Choose a browser or cookies file, then check the connection.");
    // Turns the outcome into a string: the error text, or an empty string for success. It also
    // requires each DownloadError to be of the kind sessionRequired.
    auto checkMessage = [](const QUrl& url) {
        try {
            checkYouTubeSession(url);
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.kind(), DownloadError::Kind::sessionRequired);
            return error.errorDescription();
        }
        return QString();
    };
    // No source chosen; a source chosen but not a YouTube link: refused, status untouched, yt-dlp not run.
    EXPECT_EQ(checkMessage(kVideo), refusal);
    chooseCookiesFile("# Netscape HTTP Cookie File\n");
    // The source is valid by now, so this refusal is due to the link alone.
    EXPECT_EQ(checkMessage(QUrl(QStringLiteral("https://vimeo.com/1"))), refusal);
    vantle::test::processEventsFor(100);
    EXPECT_EQ(status->state(), State::notChecked);
    EXPECT_TRUE(runs().isEmpty());

    // One run, straight away with the sign-in.
    EXPECT_EQ(checkMessage(kVideo), QString());
    const QList<QStringList> arguments = runs();
    // The two refused calls above left no entry in the log, so this single run belongs to the call
    // just made.
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_TRUE(arguments.at(0).contains(QStringLiteral("--cookies")));
    EXPECT_TRUE(arguments.at(0).contains(QStringLiteral("--verbose")));
    ASSERT_TRUE(waitForState(State::connected));

    // A failing check reports and throws.
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
    // The old link had to go first, as installing does not overwrite it. From here on the
    // signed-in branch refuses too.
    installYtDlp(kSignInRefusal, kSignInRefusal);
    EXPECT_EQ(checkMessage(kVideo), kStillVerify);
    ASSERT_TRUE(waitForState(State::needsAttention));
    EXPECT_EQ(status->detail(), kStillVerify);
}

// Calls withSessionFallback directly with small functions in place of a yt-dlp run. The recorded
// flags show how often, and with or without the session, the function was called.
TEST_F(SessionFallbackTest, FallbackRule)
{
    chooseCookiesFile("# Netscape HTTP Cookie File\n");
    QList<bool> calls;

    // An unsuccessful signed-in result is returned but reported as a failure.
    auto downloadLike = [&calls](bool useSession) -> QString {
        calls << useSession;
        if (!useSession)
            throw DownloadError::sessionRequired(QStringLiteral("sign in"));
        return QString(); // "no file"
    };
    // The middle argument judges the signed-in result. The empty string counts as a failure, so
    // the status needs attention, but the caller still gets the value and no exception.
    EXPECT_EQ(withSessionFallback(
                  kVideo, [](const QString& file) { return !file.isEmpty(); }, downloadLike),
              QString());
    EXPECT_EQ(calls, (QList<bool>{false, true}));
    ASSERT_TRUE(waitForState(State::needsAttention));
    EXPECT_EQ(status->detail(),
              QStringLiteral("The YouTube request failed. Retry the video or check the connection for details."));

    // Other errors, and sign-in errors for other sites, pass unchanged without a second call.
    calls.clear();
    auto failing = [&calls](bool useSession) -> int {
        calls << useSession;
        throw DownloadError::commandFailed(QStringLiteral("ERROR: gone"));
    };
    // Without a judging function the call takes just the link and the function to run. The error
    // is not about signing in, so the function runs once and its exception passes through.
    EXPECT_THROW(withSessionFallback(kVideo, failing), DownloadError);
    EXPECT_EQ(calls, QList<bool>{false});
    calls.clear();
    // downloadLike does ask for a session here, but the link is not a YouTube one, so the flags
    // show only the call without the session.
    EXPECT_THROW(withSessionFallback(QUrl(QStringLiteral("https://example.org/")), downloadLike), DownloadError);
    EXPECT_EQ(calls, QList<bool>{false});
}

} // namespace
