/*
 * Checks how the stored sign-in choice becomes the command-line arguments for one run.
 * YouTubeSessionContext::make() reads the settings; a cookies file is validated and copied into a
 * private folder, while for a browser BrowserSessionAccess finds the profile folder to name.
 * Problems the user can solve arrive as a DownloadError of the kind sessionRequired, and the tests
 * compare its whole text. The browser folders are imitations built under the test home with file
 * times set by hand, and the fixture removes them after each test.
 */
#include "EngineTestPrinters.h"
#include "TestEnvironment.h"
#include "engine/common/DownloadError.h"
#include "engine/signin/BrowserSessionAccess.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using vantle::test::TestEnvironment;

namespace {

// Has to be a link that isYouTube() accepts, since make() gives no arguments for other sites
// whatever the settings say.
const QUrl kVideo(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
// One message for every refused file: missing, a folder, a wrong first line or bytes that are not
// UTF-8.
const QString kBadCookieFile = QStringLiteral(
    "Choose a readable cookies.txt file exported in Netscape format. Browser database files cannot be imported "
    "directly.");

platform::SettingsStore& settings()
{
    return platform::SettingsStore::shared();
}

// Makes the parent folders too, so tests can name deep profile paths directly. Opening with
// WriteOnly empties an existing file, which lets one path be reused with new content; the data is
// flushed when the QFile goes out of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// Sets the access and modification times to a whole second. Which profile is newest then depends
// on the numbers in the test and not on how quickly the files were written.
void setModificationTime(const QString& path, time_t seconds)
{
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Returns only the permission bits. The mask drops the file type, so a folder and a file can both
// be compared with plain octal values such as 0700. A path that cannot be examined gives -1, which
// equals no mode.
int mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Runs the action and returns the text of the sign-in error it throws. If nothing is thrown the
// test is marked as failed, and the empty result also fails the caller's comparison. Exceptions of
// other types pass through.
QString sessionMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DownloadError& error) {
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and so do not
        // compile in a function that returns a QString.
        EXPECT_EQ(error.kind(), DownloadError::Kind::sessionRequired);
        return error.errorDescription();
    }
    ADD_FAILURE() << "expected a sign-in error";
    return {};
}

class SessionContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::useFreshSettings();
        home = TestEnvironment::home();
    }
    // Removes the folders the tests create under home. A profile left behind could otherwise be
    // found by the default search of a later test and change which one is picked.
    void TearDown() override
    {
        for (const char* folder : {".config", ".mozilla", "cookies"})
            QDir(home + QLatin1Char('/') + QLatin1String(folder)).removeRecursively();
    }
    // The place where the default search looks for Chrome, as the DefaultFolders test confirms.
    QString chromeFolder() const { return home + QStringLiteral("/.config/google-chrome"); }

    QString home;
};

// Comparing the joined list fixes the order of allCases() as well as each raw value and title. The
// raw values are what the settings store, so changing one would make saved choices unreadable.
TEST(YouTubeSessionSourceTest, CasesRawValuesAndTitles)
{
    QStringList raw;
    for (const YouTubeSessionSource source : YouTubeSessionSource::allCases())
        raw << source.rawValue() + QLatin1Char('=') + source.title();
    EXPECT_EQ(raw, (QStringList{QStringLiteral("none=Off \u2014 no browser session"),
                                QStringLiteral("chrome=Google Chrome"), QStringLiteral("safari=Safari"),
                                QStringLiteral("firefox=Firefox"), QStringLiteral("edge=Microsoft Edge"),
                                QStringLiteral("brave=Brave"), QStringLiteral("file=Cookies file\u2026")}));
    EXPECT_EQ(YouTubeSessionSource::fromRawValue(QStringLiteral("brave")),
              YouTubeSessionSource(YouTubeSessionSource::brave));
    // The lookup is exact, so a different case finds nothing.
    EXPECT_EQ(YouTubeSessionSource::fromRawValue(QStringLiteral("Chrome")), std::nullopt);
    EXPECT_EQ(YouTubeSessionSource::fromRawValue(QString()), std::nullopt);
    EXPECT_EQ(YouTubeSessionSource(YouTubeSessionSource::edge).id(), QStringLiteral("edge"));
}

TEST(YouTubeSessionContextHostTest, HostTest)
{
    // Subdomains of youtube.com and youtube-nocookie.com count, and upper case in the host does
    // not matter.
    const char* youtube[] = {"https://youtube.com/watch?v=x",
                             "https://WWW.YouTube.COM/watch?v=x",
                             "https://m.youtube.com/shorts/x",
                             "https://music.youtube.com/",
                             "https://youtu.be/x",
                             "https://www.youtube-nocookie.com/embed/x",
                             "https://youtube-nocookie.com/embed/x"};
    const char* other[] = {"https://notyoutube.com/x",        "https://youtube.com.example.org/x",
                           "https://youtu.be.example.org/",   "https://www.youtu.be/x",
                           "file:///home/a/youtube.com",      "youtube.com/watch?v=x",
                           "https://example.org/youtube.com", "https://xyoutube-nocookie.com/"};
    for (const char* link : youtube)
        EXPECT_TRUE(YouTubeSessionContext::isYouTube(QUrl(QString::fromLatin1(link)))) << link;
    for (const char* link : other)
        EXPECT_FALSE(YouTubeSessionContext::isYouTube(QUrl(QString::fromLatin1(link)))) << link;
}

TEST_F(SessionContextTest, SelectedSource)
{
    // With fresh settings nothing is stored, which counts as no source.
    EXPECT_FALSE(YouTubeSessionContext::hasSelectedSource());
    struct Case {
        const char* stored;
        bool selected;
    };
    // A source is selected when the stored text is exactly a known raw value other than "none";
    // "Firefox" fails by its capital letter and "opera" is unknown. "file" counts although no
    // cookies file has been chosen, so true does not mean that make() will succeed.
    for (const Case c : {Case{"none", false}, Case{"file", true}, Case{"safari", true}, Case{"firefox", true},
                         Case{"Firefox", false}, Case{"opera", false}, Case{"", false}}) {
        settings().setValue(platform::settingskeys::youtubeSessionSource, QString::fromLatin1(c.stored));
        EXPECT_EQ(YouTubeSessionContext::hasSelectedSource(), c.selected) << c.stored;
    }
}

TEST_F(SessionContextTest, NoSessionWithoutUseOrForOtherSites)
{
    // A cookies-file source with no file would throw if the settings were read.
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("file"));
    // The second argument says whether a session is wanted at all. With false, not even a YouTube
    // link leads to a look at the source.
    EXPECT_TRUE(YouTubeSessionContext::make(kVideo, false).arguments.isEmpty());
    EXPECT_TRUE(YouTubeSessionContext::make(QUrl(QStringLiteral("https://example.org/v")), true).arguments.isEmpty());

    // Unknown values behave like "none": no error, no arguments, and neither a temporary folder
    // nor browser access is held.
    for (const char* source : {"none", "opera", "CHROME"}) {
        settings().setValue(platform::settingskeys::youtubeSessionSource, QString::fromLatin1(source));
        YouTubeSessionContext context = YouTubeSessionContext::make(kVideo, true);
        EXPECT_TRUE(context.arguments.isEmpty()) << source;
        EXPECT_EQ(context.temporaryDirectory(), std::nullopt);
        EXPECT_EQ(context.browserAccess(), nullptr);
    }
    settings().remove(platform::settingskeys::youtubeSessionSource);
    EXPECT_TRUE(YouTubeSessionContext::make(kVideo, true).arguments.isEmpty());
}

TEST_F(SessionContextTest, SafariIsAlwaysBare)
{
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("safari"));
    // For other browsers the profile folder follows the name after a colon. Here it is left out,
    // and since this folder is not checked either, its absence causes no error.
    settings().setValue(platform::settingskeys::youtubeBrowserProfile, QStringLiteral("/some/folder"));
    EXPECT_EQ(YouTubeSessionContext::make(kVideo, true).arguments,
              (QStringList{QStringLiteral("--cookies-from-browser"), QStringLiteral("safari")}));
}

TEST_F(SessionContextTest, CookiesFileIsCopiedPrivatelyForOneRun)
{
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("file"));
    // No path has been stored yet. That case has a message of its own, apart from kBadCookieFile
    // for a file that was chosen but refused.
    EXPECT_EQ(sessionMessage([] { YouTubeSessionContext::make(kVideo, true); }),
              QStringLiteral("Choose a cookies file in Settings \u2192 YouTube sign-in, then try again."));

    // Starts with an accepted header line, as the file has to pass validation before it is copied.
    const QByteArray content = "# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t0\tSID\tsecret\n";
    const QString path = home + QStringLiteral("/cookies/my cookies.txt");
    writeFile(path, content);
    settings().setValue(platform::settingskeys::youtubeCookieFile, path);

    YouTubeSessionContext context = YouTubeSessionContext::make(kVideo, true);
    ASSERT_EQ(context.arguments.size(), 2);
    EXPECT_EQ(context.arguments.at(0), QStringLiteral("--cookies"));
    // The argument names the copy, so whatever the run does to its cookies file does not reach the
    // one the user chose.
    const QString copy = context.arguments.at(1);
    ASSERT_TRUE(context.temporaryDirectory().has_value());
    const QString folder = *context.temporaryDirectory();
    EXPECT_EQ(copy, folder + QStringLiteral("/session.txt"));
    // The folder name ends in an upper-case UUID, with groups of 8, 4, 4, 4 and 12 hexadecimal
    // digits. The closing "$" makes this folder the last part of the path.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("/VantleSession-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(folder)
                    .hasMatch())
        << folder.toStdString();
    // The folder and the copy are open to their owner only, as the file holds sign-in cookies.
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(copy), 0600);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), content);

    // Each run has its own folder.
    YouTubeSessionContext second = YouTubeSessionContext::make(kVideo, true);
    // Separate folders mean that cleaning up after one run cannot remove the cookies another run
    // is still using.
    EXPECT_NE(second.temporaryDirectory(), context.temporaryDirectory());

    context.cleanUp();
    EXPECT_FALSE(QFileInfo::exists(folder));
    context.cleanUp(); // harmless
    second.cleanUp();
    // The path is still reported after cleanUp(), though the folder is gone; the dereference here
    // relies on that.
    EXPECT_FALSE(QFileInfo::exists(*second.temporaryDirectory()));
    EXPECT_TRUE(QFileInfo::exists(path)); // the user's file stays
}

// The first line, without its line break, must be exactly one of two headers, and the whole file
// must be UTF-8.
TEST_F(SessionContextTest, CookiesFileFirstLineRule)
{
    struct Case {
        const char* name;
        QByteArray content;
        bool accepted;
    };
    // "# HTTP Cookie File\r\nline" passes because the "\r\n" is not part of the first line,
    // whereas a space at either end is. The last row has a correct header and is refused for the
    // bytes after it. The browser database row gives its length of 20 because it contains zero
    // bytes; without the length the array would end after the 15 characters of "SQLite format 3".
    const Case cases[] = {
        {"Netscape header", "# Netscape HTTP Cookie File\nline", true},
        {"short header, CRLF", "# HTTP Cookie File\r\nline", true},
        {"header only, no line break", "# Netscape HTTP Cookie File", true},
        {"leading space", " # Netscape HTTP Cookie File\n", false},
        {"trailing space", "# Netscape HTTP Cookie File \n", false},
        {"other case", "# netscape http cookie file\n", false},
        {"empty", "", false},
        {"browser database", QByteArray("SQLite format 3\0\x10\x00\x01\x01", 20), false},
        {"not UTF-8", "# Netscape HTTP Cookie File\n\xff\xfe bad", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row overwrites the same file, so after the loop it holds the content of the last
        // row. The make() call further down uses that file and expects a refusal, so the last row
        // must remain one that is not accepted.
        const QString path = home + QStringLiteral("/cookies/rule.txt");
        writeFile(path, c.content);
        if (c.accepted) {
            // Accepted content comes back byte for byte, with its "\r\n" untouched.
            EXPECT_EQ(YouTubeSessionContext::validatedCookieData(path), c.content);
        } else {
            EXPECT_EQ(sessionMessage([&] { YouTubeSessionContext::validatedCookieData(path); }), kBadCookieFile);
        }
    }
    EXPECT_EQ(
        sessionMessage([&] { YouTubeSessionContext::validatedCookieData(home + QStringLiteral("/cookies/none.txt")); }),
        kBadCookieFile);
    // The path exists but is a folder, so it cannot be read as a file.
    EXPECT_EQ(sessionMessage([&] { YouTubeSessionContext::validatedCookieData(home + QStringLiteral("/cookies")); }),
              kBadCookieFile);

    // Through make(), a refused file leaves no private folder behind (in a temporary location of its own, as
    // other tests make session folders at the same time).
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("file"));
    settings().setValue(platform::settingskeys::youtubeCookieFile, home + QStringLiteral("/cookies/rule.txt"));
    // Created before TMPDIR changes, so it lies in the usual temporary location and is removed
    // with its contents at the end of the test.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // A null result means the variable was not set, which is different from being set to nothing.
    // The end of the test uses this to unset it or to put the old value back.
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // Qt takes its temporary path from TMPDIR on Unix, so a session folder made by make() would
    // appear inside this empty one.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    EXPECT_EQ(sessionMessage([] { YouTubeSessionContext::make(kVideo, true); }), kBadCookieFile);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
}

TEST_F(SessionContextTest, ChromePicksTheNewestProfile)
{
    // The cookie database may lie directly in a profile folder or in its Network subfolder; this
    // test has one of each.
    writeFile(chromeFolder() + QStringLiteral("/Default/Cookies"), "old");
    writeFile(chromeFolder() + QStringLiteral("/Profile 2/Network/Cookies"), "new");
    writeFile(chromeFolder() + QStringLiteral("/System Profile/Cookies"), "ignored name");
    writeFile(chromeFolder() + QStringLiteral("/.Profile 9/Cookies"), "hidden");
    // The two folders that must be passed over get the latest time, 1'800'000'000. A search that
    // went by date alone would pick one of them instead of "Profile 2" with 1'700'000'000.
    setModificationTime(chromeFolder() + QStringLiteral("/Default/Cookies"), 1'600'000'000);
    setModificationTime(chromeFolder() + QStringLiteral("/Profile 2/Network/Cookies"), 1'700'000'000);
    setModificationTime(chromeFolder() + QStringLiteral("/System Profile/Cookies"), 1'800'000'000);
    setModificationTime(chromeFolder() + QStringLiteral("/.Profile 9/Cookies"), 1'800'000'000);

    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("chrome"));
    // A profile of nothing but white space counts as not chosen, so the default Chrome folder is
    // searched.
    settings().setValue(platform::settingskeys::youtubeBrowserProfile, QStringLiteral("  \n"));
    YouTubeSessionContext context = YouTubeSessionContext::make(kVideo, true);
    // The argument names the profile folder itself, even though the database was found one level
    // deeper in Network.
    EXPECT_EQ(context.arguments,
              (QStringList{QStringLiteral("--cookies-from-browser"),
                           QStringLiteral("chrome:") + chromeFolder() + QStringLiteral("/Profile 2")}));
    ASSERT_NE(context.browserAccess(), nullptr);
    EXPECT_EQ(context.browserAccess()->profileURL, chromeFolder() + QStringLiteral("/Profile 2"));
    EXPECT_EQ(context.temporaryDirectory(), std::nullopt);

    // Newer again: Default wins.
    setModificationTime(chromeFolder() + QStringLiteral("/Default/Cookies"), 1'750'000'000);
    // Default now has 1'750'000'000 against 1'700'000'000 for "Profile 2", so the choice follows
    // the database times at each call and is not remembered.
    EXPECT_EQ(BrowserSessionAccess::locateProfile(chromeFolder(), YouTubeSessionSource::chrome),
              chromeFolder() + QStringLiteral("/Default"));

    // A profile name means that folder inside the data folder; "~/" means the home folder.
    settings().setValue(platform::settingskeys::youtubeBrowserProfile, QStringLiteral("Profile 2"));
    EXPECT_EQ(YouTubeSessionContext::make(kVideo, true).arguments.at(1),
              QStringLiteral("chrome:") + chromeFolder() + QStringLiteral("/Profile 2"));
    // The closing slash is dropped in the result below, and the path points straight at a profile
    // instead of at the folder holding all of them.
    settings().setValue(platform::settingskeys::youtubeBrowserProfile,
                        QStringLiteral("~/.config/google-chrome/Default/"));
    EXPECT_EQ(YouTubeSessionContext::make(kVideo, true).arguments.at(1),
              QStringLiteral("chrome:") + chromeFolder() + QStringLiteral("/Default"));
}

TEST_F(SessionContextTest, EqualDatesKeepTheFirstCandidate)
{
    writeFile(chromeFolder() + QStringLiteral("/Cookies"), "top");
    writeFile(chromeFolder() + QStringLiteral("/Default/Cookies"), "default");
    // Both databases get the same second. The searched folder is itself a candidate and comes
    // before its subfolders, and a later candidate has to be strictly newer to replace it.
    setModificationTime(chromeFolder() + QStringLiteral("/Cookies"), 1'700'000'000);
    setModificationTime(chromeFolder() + QStringLiteral("/Default/Cookies"), 1'700'000'000);
    // The slash at the end of the argument does not appear in the result. The source is Brave
    // while the folder is Chrome's: the folder passed in is the one searched, and both browsers
    // share the same layout.
    EXPECT_EQ(BrowserSessionAccess::locateProfile(chromeFolder() + QStringLiteral("/"), YouTubeSessionSource::brave),
              chromeFolder());
}

TEST_F(SessionContextTest, FirefoxSearchesEverySubfolder)
{
    const QString firefox = home + QStringLiteral("/.mozilla/firefox");
    // Lies beside the profiles and names none of them, so the result can only come from looking
    // into the subfolders.
    writeFile(firefox + QStringLiteral("/profiles.ini"), "[General]\n");
    // Firefox profile folders have free names, so unlike with Chrome there is no pattern to filter
    // by. What counts is that cookies.sqlite is inside; the folder below, with only places.sqlite,
    // is no candidate.
    writeFile(firefox + QStringLiteral("/x1y2.default-release/cookies.sqlite"), "db");
    writeFile(firefox + QStringLiteral("/abcd.other/places.sqlite"), "no cookies");
    EXPECT_EQ(BrowserSessionAccess::defaultDirectory(YouTubeSessionSource::firefox), firefox);
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("firefox"));
    EXPECT_EQ(YouTubeSessionContext::make(kVideo, true).arguments.at(1),
              QStringLiteral("firefox:") + firefox + QStringLiteral("/x1y2.default-release"));
}

TEST_F(SessionContextTest, DefaultFolders)
{
    EXPECT_EQ(BrowserSessionAccess::defaultDirectory(YouTubeSessionSource::chrome), chromeFolder());
    EXPECT_EQ(BrowserSessionAccess::defaultDirectory(YouTubeSessionSource::edge),
              home + QStringLiteral("/.config/microsoft-edge"));
    EXPECT_EQ(BrowserSessionAccess::defaultDirectory(YouTubeSessionSource::brave),
              home + QStringLiteral("/.config/BraveSoftware/Brave-Browser"));
    // These sources have no profile folder to search, so the answer is empty and not an error.
    for (const auto source : {YouTubeSessionSource::none, YouTubeSessionSource::safari, YouTubeSessionSource::file})
        EXPECT_EQ(BrowserSessionAccess::defaultDirectory(source), std::nullopt);
    // Opening a source without a profile folder still gives a usable object. The path handed in is
    // ignored, and no error arises from it.
    const auto access = BrowserSessionAccess::open(YouTubeSessionSource::file, QStringLiteral("/x"));
    EXPECT_EQ(access->profileURL, std::nullopt);
}

// Goes through the failures in the order the search meets them: no folder, no database in it, a
// folder that cannot be read, and a database that cannot be examined.
TEST_F(SessionContextTest, BrowserFolderFailures)
{
    // No profile is stored, so the default Edge folder is used, and it does not exist yet.
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("edge"));
    const QString edge = home + QStringLiteral("/.config/microsoft-edge");
    EXPECT_EQ(sessionMessage([] { YouTubeSessionContext::make(kVideo, true); }),
              QStringLiteral("The Microsoft Edge profile folder doesn\u2019t exist. Open that browser once, then use "
                             "Choose browser folder in Settings \u2192 YouTube sign-in.\nFolder: ") +
                  edge);

    // With an empty profile in place the folder exists, and the search gets one step further, to
    // the message about a missing database.
    QDir().mkpath(edge + QStringLiteral("/Default"));
    EXPECT_EQ(sessionMessage([] { YouTubeSessionContext::make(kVideo, true); }),
              QStringLiteral("No Microsoft Edge cookie database was found in this folder. Sign in to YouTube in a "
                             "regular browser window, then choose that profile folder in Settings \u2192 YouTube "
                             "sign-in. Private or Guest windows cannot supply a saved session.\nFolder: ") +
                  edge);

    // A folder that cannot be read (a link pointing at itself: ELOOP, also for root).
    const QString looped = home + QStringLiteral("/.config/looped");
    // The link needs its parent folder .config, which the mkpath call above has already made.
    ASSERT_EQ(::symlink(QFile::encodeName(looped).constData(), QFile::encodeName(looped).constData()), 0);
    settings().setValue(platform::settingskeys::youtubeBrowserProfile, looped);
    // The error number is added from ELOOP and not written out, as its value differs between
    // systems.
    EXPECT_EQ(sessionMessage([] { YouTubeSessionContext::make(kVideo, true); }),
              QStringLiteral("Vantle cannot read the Microsoft Edge profile folder. Choose it using Choose browser "
                             "folder in Settings \u2192 YouTube sign-in. If the system still blocks access, review "
                             "Privacy & Security or use an exported cookies.txt file.\nFolder: ") +
                  looped + QStringLiteral("\nDetails: POSIX ") + QString::number(ELOOP));

    // A profile whose cookie database cannot be looked at: that error, not "none found".
    const QString network = edge + QStringLiteral("/Default/Network");
    // Looking for Default/Network/Cookies now fails with ELOOP, whereas Default/Cookies is simply
    // absent. An error of the first sort must not be mistaken for the second.
    ASSERT_EQ(::symlink(QFile::encodeName(network).constData(), QFile::encodeName(network).constData()), 0);
    // locateProfile() is called directly and throws std::system_error, which sessionMessage() does
    // not catch, so this check needs a try block of its own.
    try {
        BrowserSessionAccess::locateProfile(edge, YouTubeSessionSource::edge);
        ADD_FAILURE() << "expected a system error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ELOOP);
    }
    // ... unless another profile has one.
    writeFile(edge + QStringLiteral("/Profile 1/Cookies"), "db");
    // The looping link is still there. The search therefore has to go on past the error and raise
    // it only if no profile turns up.
    EXPECT_EQ(BrowserSessionAccess::locateProfile(edge, YouTubeSessionSource::edge),
              edge + QStringLiteral("/Profile 1"));
}

TEST_F(SessionContextTest, SavedFolderIsUsedForItsExactPath)
{
    // The folder the user chose is remembered by path ("bookmark" data) under the path it was made for.
    const QString chosen = home + QStringLiteral("/cookies/chosen-profile");
    writeFile(chosen + QStringLiteral("/Cookies"), "db");
    // Never created on disk, so a successful result can only come from the saved folder.
    const QString requested = home + QStringLiteral("/cookies/requested");
    settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("brave"));
    settings().setValue(platform::settingskeys::youtubeBrowserProfile, requested);
    // The saved folder applies only while this path equals the requested profile, so the two
    // settings must be changed together.
    settings().setValue(platform::settingskeys::youtubeProfileBookmarkPath, requested);
    settings().setValue(platform::settingskeys::youtubeProfileBookmark, chosen.toUtf8());
    // The argument names the saved folder, not the requested path.
    EXPECT_EQ(YouTubeSessionContext::make(kVideo, true).arguments.at(1), QStringLiteral("brave:") + chosen);

    // Saved for another path: not used.
    settings().setValue(platform::settingskeys::youtubeProfileBookmarkPath, requested + QStringLiteral("-other"));
    // Compares only the beginning, which is enough to tell this error from the one about expired
    // access.
    EXPECT_TRUE(sessionMessage([] {
                    YouTubeSessionContext::make(kVideo, true);
                }).startsWith(QStringLiteral("The Brave profile folder doesn\u2019t exist.")));

    // The saved folder is gone: access has expired.
    settings().setValue(platform::settingskeys::youtubeProfileBookmarkPath, requested);
    // The saved path matches again but its folder is gone. The requested folder does not exist
    // either, yet the message is the one about expired access, so the saved folder is considered
    // first.
    QDir(chosen).removeRecursively();
    EXPECT_EQ(sessionMessage([] { YouTubeSessionContext::make(kVideo, true); }),
              QStringLiteral("Access to your saved browser folder has expired. In Settings \u2192 YouTube sign-in, "
                             "click Choose browser folder and select it again."));
}

} // namespace
