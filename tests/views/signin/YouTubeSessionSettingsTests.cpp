/*
 * Tests the YouTube sign-in card as a real widget on a model with a fake engine. Input comes from
 * clicks, from direct writes to the settings store, from the fake desktop's file and folder
 * panels, and from shell scripts that stand in for gio and yt-dlp. Results are read from three
 * places: the stored keys, the connection status, and child widgets found by object name. Stored
 * values and the status can be read at once after a write, while labels need settle() first, and
 * work in the background needs waitUntil before that.
 */
#include "AccessibleElements.h"
#include "SignInTestSupport.h"
#include "engine/common/DownloadError.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "views/signin/YouTubeSessionSettings.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utime.h>

using State = YouTubeConnectionStatus::State;
using signintest::SignInFixture;

namespace {

const QString kSourceKey = QStringLiteral("youtubeSessionSource");
const QString kProfileKey = QStringLiteral("youtubeBrowserProfile");
const QString kCookieKey = QStringLiteral("youtubeCookieFile");
const QString kBookmarkKey = QStringLiteral("youtubeProfileBookmark");
const QString kBookmarkPathKey = QStringLiteral("youtubeProfileBookmarkPath");
// This one sentence is expected for every rejected file, whatever was wrong with it.
const QString kInvalidCookies = QStringLiteral("Choose a readable cookies.txt file exported in Netscape format. "
                                               "Browser database files cannot be imported directly.");

class YouTubeSessionSettingsTest : public SignInFixture {
protected:
    // Without a link the view depends on the link in the model's analysis. With one it acts as the
    // transcript sheet's card, which changes the return button's text and what that button does.
    std::unique_ptr<YouTubeSessionSettings> makeView(std::optional<QUrl> checkLink = std::nullopt)
    {
        auto view = std::make_unique<YouTubeSessionSettings>(model.get(), *status, true, std::move(checkLink),
                                                             [this] { ++returns; });
        view->resize(560, 900);
        view->show();
        settle();
        return view;
    }

    void store(const QString& key, const QVariant& value) { settings().setValue(key, value); }
    QString stored(const QString& key) { return settings().value(key).toString(); }

    // Creates the parent folders too, so a name such as "chrome-data/Default/Cookies" works. The
    // file is closed when the function returns, so its content is complete before the caller uses
    // the path.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // A desktop file for the browser in the test's XDG data folder.
    void installDesktopFile(const QString& id)
    {
        // SetUp points XDG_DATA_HOME at the "data" folder below the tools folder, and desktop
        // files are looked up in its "applications" folder.
        const QString path = tools.folder() + QStringLiteral("/data/applications/") + id;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Browser\nExec=browser %u\n");
    }

    bool visible(QWidget* view, const char* name)
    {
        // The widget has to exist even when it is expected to be hidden, since child() reports a
        // missing one. isVisibleTo() asks whether it would show along with the view, so the state
        // of the window itself does not matter.
        QWidget* w = child<QWidget>(view, name);
        return w && w->isVisibleTo(view);
    }
    QString textOf(QWidget* view, const char* name)
    {
        if (auto* label = child<QLabel>(view, name))
            return label->text();
        return {};
    }

    // Counts how often a view asked its host to go back. Views made in the same test share it, so
    // the count goes on from one view to the next.
    int returns = 0;
};

// ---- What each source shows ----

TEST_F(YouTubeSessionSettingsTest, EachSourceShowsItsSection)
{
    // One row gives the stored text and what the card must show for it. The columns are separate
    // because the sections do not go together: Safari has the browser section and the check button
    // but no folder row.
    struct Case {
        const char* stored;
        bool fileSection;
        bool browserSection;
        bool folderRow;
        bool checkButton;
        const char* stateText;
        const char* pickerText; // "" = no row selected
    };
    const Case cases[] = {
        {"none", false, false, false, false, "Not connected", "Off \u2014 no browser session"},
        {"chrome", false, true, true, true, "Not checked", "Google Chrome"},
        {"firefox", false, true, true, true, "Not checked", "Firefox"},
        {"safari", false, true, false, true, "Not checked", ""}, // kept when stored, not offered
        {"file", true, false, false, true, "Not checked", "Cookies file\u2026"},
        {"Chrome", false, false, false, false, "Not connected", ""}, // unknown text counts as none
        {"", false, false, false, false, "Not connected", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Stored before the view is made, so this covers the state at construction. Changes under
        // a live view are covered by the tests further down.
        store(kSourceKey, QString::fromUtf8(c.stored));
        auto view = makeView();
        EXPECT_EQ(visible(view.get(), "cookieFileName"), c.fileSection);
        EXPECT_EQ(visible(view.get(), "signInToYouTube"), c.browserSection);
        EXPECT_EQ(visible(view.get(), "chooseBrowserFolder"), c.folderRow);
        EXPECT_EQ(visible(view.get(), "checkConnection"), c.checkButton);
        EXPECT_EQ(textOf(view.get(), "connectionState"), QString::fromUtf8(c.stateText));
        auto* picker = child<QComboBox>(view.get(), "sourcePicker");
        // A combo box with no row selected has an empty current text, which is how the rows with
        // "" are matched.
        EXPECT_EQ(picker->currentText(), QString::fromUtf8(c.pickerText));
        EXPECT_EQ(picker->findData(QStringLiteral("safari")), -1);
        // No link anywhere: the check is off and the hint says why.
        EXPECT_FALSE(child<QWidget>(view.get(), "checkConnection")->isEnabled());
        // Neither the view nor the model has a link here, so the hint must appear exactly where
        // the check button does.
        EXPECT_EQ(visible(view.get(), "noCheckLinkHint"), c.checkButton);
    }
}

TEST_F(YouTubeSessionSettingsTest, CookiesFileRowAndReturnButtonFollowTheStoredFile)
{
    store(kSourceKey, QStringLiteral("file"));
    auto view = makeView();
    EXPECT_EQ(textOf(view.get(), "cookieFileName"), QStringLiteral("No cookies file selected"));
    EXPECT_FALSE(visible(view.get(), "removeCookieFile"));
    EXPECT_FALSE(visible(view.get(), "fileReturnButton"));

    // Written to the store directly, not through the card, so the view has to notice the change by
    // itself. The label shows the file name without its folders.
    store(kCookieKey, QStringLiteral("/home/me/exports/youtube.txt"));
    settle();
    EXPECT_EQ(textOf(view.get(), "cookieFileName"), QStringLiteral("youtube.txt"));
    EXPECT_TRUE(visible(view.get(), "fileReturnButton"));

    // A browser and back: the stored path stays.
    store(kSourceKey, QStringLiteral("brave"));
    store(kSourceKey, QStringLiteral("file"));
    settle();
    EXPECT_EQ(textOf(view.get(), "cookieFileName"), QStringLiteral("youtube.txt"));

    // Remove: no file, no source.
    markConnected();
    // A success was recorded just before, so the return to notChecked at the end is a visible
    // effect of the removal.
    QTest::mouseClick(child<QWidget>(view.get(), "removeCookieFile"), Qt::LeftButton);
    settle();
    // A missing key and an empty value both read as an empty string here, so either form of
    // removal is accepted.
    EXPECT_EQ(stored(kCookieKey), QString());
    EXPECT_EQ(stored(kSourceKey), QStringLiteral("none"));
    EXPECT_FALSE(visible(view.get(), "cookieFileName"));
    EXPECT_EQ(status->state(), State::notChecked);
}

// ---- Resets after a change of the sign-in choice ----

TEST_F(YouTubeSessionSettingsTest, EveryChangeOfTheChoiceSendsTheStatusBackToNotChecked)
{
    store(kSourceKey, QStringLiteral("chrome"));
    auto view = makeView();
    auto* picker = child<QComboBox>(view.get(), "sourcePicker");
    auto* field = child<QLineEdit>(view.get(), "profileField");

    // The entries run in order on one view, and each leaves its value stored for the next. The
    // last one writes a cookies path while the source is "edge", and it still counts as a change
    // of the choice.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"picker", [&] { picker->activated(picker->findData(QStringLiteral("firefox"))); }},
        {"typed profile", [&] { QTest::keyClick(field, Qt::Key_P); }},
        {"profile written elsewhere", [&] { store(kProfileKey, QStringLiteral("Profile 3")); }},
        {"source written elsewhere", [&] { store(kSourceKey, QStringLiteral("edge")); }},
        {"cookies file written elsewhere", [&] { store(kCookieKey, QStringLiteral("/tmp/other.txt")); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Puts the status back to connected each round; otherwise a change that did nothing would
        // pass because of the round before.
        markConnected();
        change();
        // Read before settle(): the status must drop together with the change, so no old success
        // can be seen in between. The label may follow with the queued refresh.
        EXPECT_EQ(status->state(), State::notChecked);
        EXPECT_FALSE(status->detail().has_value());
        EXPECT_FALSE(status->checkedAt().has_value());
        settle();
        EXPECT_EQ(textOf(view.get(), "connectionState"), QStringLiteral("Not checked"));
    }
    EXPECT_EQ(stored(kSourceKey), QStringLiteral("edge"));

    // Writing the same value again is no change.
    markConnected();
    // The status would be lost if the store or the view took a repeated write for a change.
    store(kSourceKey, QStringLiteral("edge"));
    store(kProfileKey, stored(kProfileKey));
    EXPECT_EQ(status->state(), State::connected);
}

TEST_F(YouTubeSessionSettingsTest, ProfileSetThroughAccessibilityIsStoredAndStoredProfilesAreNotWrittenBack)
{
    store(kSourceKey, QStringLiteral("chrome"));
    auto view = makeView();
    // The profile field belongs to the advanced part, so that part is opened first; the assertion
    // below makes sure that the field can be seen.
    QTest::mouseClick(child<QToolButton>(view.get(), "advancedToggle"), Qt::LeftButton);
    auto* field = child<QLineEdit>(view.get(), "profileField");
    ASSERT_TRUE(field->isVisibleTo(view.get()));

    // Dictation and automation set the whole text without a key press.
    markConnected();
    ASSERT_TRUE(vantle::test::setTextThroughAccessibility(field, QStringLiteral("Profile 2")));
    settle();
    EXPECT_EQ(stored(kProfileKey), QStringLiteral("Profile 2"));
    EXPECT_EQ(textOf(view.get(), "browserProfile"), QStringLiteral("Browser profile: Profile 2"));
    EXPECT_EQ(status->state(), State::notChecked);

    // A profile stored elsewhere shows in the field, and the field does not store it a second time.
    int profileWrites = 0;
    // Counts announced writes of the profile key; other keys add 0.
    const QMetaObject::Connection counting =
        QObject::connect(&settings(), &platform::SettingsStore::valueChanged,
                         [&](const QString& key) { profileWrites += key == kProfileKey; });
    store(kProfileKey, QStringLiteral("Profile 3"));
    settle();
    // The lambda refers to a local counter, while the settings store outlives this test, so the
    // connection has to end here.
    QObject::disconnect(counting);
    EXPECT_EQ(field->text(), QStringLiteral("Profile 3"));
    // The one write is the test's own. A second would mean that the field had stored the text it
    // was just given.
    EXPECT_EQ(profileWrites, 1);
}

// Fills all that belongs to a browser choice, adds two short-lived messages, and then disconnects.
// The folder, its bookmark and the messages must go, while the cookies file path must stay.
TEST_F(YouTubeSessionSettingsTest, SourceChangeForgetsTheFolderProfileAndMessages)
{
    store(kSourceKey, QStringLiteral("chrome"));
    store(kProfileKey, QStringLiteral("/home/me/.config/google-chrome"));
    store(kBookmarkKey, QByteArray("/home/me/.config/google-chrome"));
    store(kBookmarkPathKey, QStringLiteral("/home/me/.config/google-chrome"));
    store(kCookieKey, QStringLiteral("/home/me/cookies.txt"));
    auto view = makeView();
    // The stored profile is a whole path, and the label shows its last part.
    EXPECT_EQ(textOf(view.get(), "browserProfile"), QStringLiteral("Browser profile: google-chrome"));
    view->copyLink();
    view->openYouTube(); // Chrome is not installed here: an error line
    settle();
    // Both messages must be there before the disconnect, or their absence afterwards would prove
    // nothing.
    ASSERT_TRUE(view->error());
    EXPECT_TRUE(view->copiedLink());

    QTest::mouseClick(child<QWidget>(view.get(), "disconnectBrowser"), Qt::LeftButton);
    settle();
    EXPECT_EQ(stored(kSourceKey), QStringLiteral("none"));
    EXPECT_EQ(stored(kProfileKey), QString());
    // The bookmark keys must be gone, while the profile above may also be stored as an empty text.
    EXPECT_FALSE(settings().contains(kBookmarkKey));
    EXPECT_FALSE(settings().contains(kBookmarkPathKey));
    EXPECT_EQ(stored(kCookieKey), QStringLiteral("/home/me/cookies.txt")); // kept for a later switch back
    EXPECT_FALSE(view->error());
    EXPECT_FALSE(view->copiedLink());
    EXPECT_FALSE(visible(view.get(), "signInError"));
}

// ---- Cookies file ----

TEST_F(YouTubeSessionSettingsTest, CookiesFileIsCheckedByItsFirstLine)
{
    struct Case {
        const char* name;
        QByteArray content;
        bool accepted;
    };
    // The header must match to the letter: a blank before or after it, or other capitals, is
    // refused, while a CRLF line end is accepted. The "not-utf8" row has a good first line and bad
    // bytes after it, so more than the header is looked at. The SQLite row gives its length of 16
    // because the text has 15 characters and a zero byte, and without a length QByteArray would
    // stop at the zero.
    const Case cases[] = {
        {"netscape-lf", "# Netscape HTTP Cookie File\n.youtube.com\tTRUE\t/\tTRUE\t0\tA\tB\n", true},
        {"netscape-crlf", "# Netscape HTTP Cookie File\r\n.youtube.com\tTRUE\t/\tTRUE\t0\tA\tB\r\n", true},
        {"short-header", "# HTTP Cookie File", true},
        {"leading-blank", " # Netscape HTTP Cookie File\n", false},
        {"trailing-blank", "# Netscape HTTP Cookie File \n", false},
        {"other-case", "# netscape http cookie file\n", false},
        {"blank-first-line", "\n# Netscape HTTP Cookie File\n", false},
        {"empty", "", false},
        {"not-utf8", "# Netscape HTTP Cookie File\n\xff\xfe\xfd\n", false},
        {"sqlite", QByteArray("SQLite format 3\0", 16), false},
    };
    store(kSourceKey, QStringLiteral("file"));
    auto view = makeView();
    const QString previous = QStringLiteral("/home/me/previous.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round from a known path, so a refusal can be seen as "still the previous
        // file" and an acceptance as the new one.
        store(kCookieKey, previous);
        const QString path = writeFile(QString::fromLatin1(c.name) + QStringLiteral(".txt"), c.content);
        desktop->nextFile = path;
        view->chooseFile();
        // Waits for either outcome, so a wrong one fails in the checks below and not by running
        // out of time. This works only if no error is left from the round before, which is why the
        // loop ends with a change of source.
        ASSERT_TRUE(
            vantle::test::waitUntil([&] { return stored(kCookieKey) == path || view->error().has_value(); }, 20000));
        settle();
        if (c.accepted) {
            EXPECT_EQ(stored(kCookieKey), path);
            EXPECT_FALSE(view->error());
        } else {
            EXPECT_EQ(stored(kCookieKey), previous);
            EXPECT_EQ(view->error(), kInvalidCookies);
            EXPECT_EQ(textOf(view.get(), "signInError"), kInvalidCookies);
        }
        // Clear the line for the next case through a valid choice's path: a source round trip.
        store(kSourceKey, QStringLiteral("none"));
        store(kSourceKey, QStringLiteral("file"));
    }
    // The panel says what to choose and its button what the choice does.
    EXPECT_EQ(desktop->filePanelMessages.first(),
              QStringLiteral("Choose a YouTube cookies.txt file in Netscape format."));
    // The fake desktop keeps a list of what the panels were given; the first entry comes from the
    // first round of the loop.
    EXPECT_EQ(desktop->filePanelPrompts.first(), QStringLiteral("Use cookies file"));

    // A cancelled panel changes nothing.
    store(kCookieKey, previous);
    // With no file set, the fake desktop answers as a cancelled panel. The previous path was
    // stored again above, so any write would show.
    desktop->nextFile.reset();
    view->chooseFile();
    settle();
    EXPECT_EQ(stored(kCookieKey), previous);
    EXPECT_FALSE(view->error());
}

// ---- Browser folder ----

TEST_F(YouTubeSessionSettingsTest, ChosenBrowserFolderIsVerifiedAndStoredAsItself)
{
    store(kSourceKey, QStringLiteral("chrome"));
    auto view = makeView();

    // A Chrome data folder with two profiles of different ages.
    const QString root = m_dir.filePath(QStringLiteral("chrome-data"));
    const QString older = writeFile(QStringLiteral("chrome-data/Default/Cookies"), "old");
    const QString newer = writeFile(QStringLiteral("chrome-data/Profile 2/Network/Cookies"), "new");
    // The two fields are the access and modification times. A date in 2020 makes the Default
    // profile clearly older than "Profile 2", whose file was written a moment ago, without relying
    // on the file system's time resolution.
    utimbuf times{1'600'000'000, 1'600'000'000};
    ASSERT_EQ(::utime(QFile::encodeName(older).constData(), &times), 0);
    Q_UNUSED(newer);

    // A folder without any cookie database: the engine's message, nothing stored.
    const QString empty = m_dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    desktop->nextFolder = empty;
    view->chooseBrowserFolder();
    // The folder is examined in the background, so the test waits for the error before it checks
    // that nothing was stored.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return view->error().has_value(); }, 20000));
    EXPECT_FALSE(settings().contains(kBookmarkKey));
    EXPECT_EQ(stored(kProfileKey), QString());

    markConnected();
    // The slash at the end is deliberate: the stored values are compared with the path without it.
    desktop->nextFolder = root + QStringLiteral("/");
    view->chooseBrowserFolder();
    // The profile was empty until now, as checked above, so any text in it means that the choice
    // was taken.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !stored(kProfileKey).isEmpty(); }, 20000));
    settle();
    EXPECT_EQ(stored(kProfileKey), root); // the chosen folder, not the profile found in it
    EXPECT_EQ(stored(kBookmarkPathKey), root);
    EXPECT_EQ(settings().value(kBookmarkKey).toByteArray(), root.toUtf8());
    // toByteArray() above would convert a string as well, so the stored type is checked on its
    // own.
    EXPECT_EQ(settings().value(kBookmarkKey).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(status->state(), State::notChecked);
    // The message about the empty folder must not outlive a good choice.
    EXPECT_FALSE(view->error());
    EXPECT_EQ(textOf(view.get(), "browserProfile"), QStringLiteral("Browser profile: chrome-data"));

    // The panel names the browser in its guidance and its button what the choice does.
    EXPECT_EQ(desktop->folderPanelMessages.first(),
              QStringLiteral("Select your Google Chrome folder or the profile you use for YouTube (for example "
                             "Default or Profile 1)."));
    EXPECT_EQ(desktop->folderPanelPrompts.first(), QStringLiteral("Use browser folder"));

    // The panel opens in (or above) Chrome's own data folder, inside the hidden ~/.config.
    ASSERT_FALSE(desktop->folderPanelStarts.isEmpty());
    // The start depends on which folders exist, so a prefix is accepted. With the home path
    // removed, an empty text, "/.config" and "/.config/google-chrome" all pass, while another
    // folder below home does not.
    EXPECT_TRUE(desktop->folderPanelStarts.first().startsWith(QDir::homePath()));
    EXPECT_TRUE(QStringLiteral("/.config/google-chrome")
                    .startsWith(desktop->folderPanelStarts.first().mid(QDir::homePath().size())))
        << desktop->folderPanelStarts.first().toStdString();
}

// ---- Opening the sign-in page ----

TEST_F(YouTubeSessionSettingsTest, MissingBrowserIsNamedAndNothingStarts)
{
    // This test installs no desktop file for the chosen browser, unlike the tests below.
    store(kSourceKey, QStringLiteral("edge"));
    auto view = makeView();
    QTest::mouseClick(child<QWidget>(view.get(), "signInToYouTube"), Qt::LeftButton);
    settle();
    // No wait is needed, because the search fails before any process is started.
    EXPECT_FALSE(view->isOpening());
    EXPECT_EQ(textOf(view.get(), "signInError"),
              QStringLiteral("Microsoft Edge could not be found. Choose an installed browser, or copy the link and "
                             "open it yourself."));
}

TEST_F(YouTubeSessionSettingsTest, OpenedBrowserIsAnnouncedAndFailureExplained)
{
    store(kSourceKey, QStringLiteral("chrome"));
    installDesktopFile(QStringLiteral("google-chrome.desktop"));
    // The tools folder is first in PATH, so this script runs in place of a real gio and writes its
    // arguments to a log.
    tools.addShellScript(QStringLiteral("gio"), tools.logArguments());
    auto view = makeView();
    view->openYouTube();
    settle();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isOpening(); }, 20000));
    settle();
    EXPECT_TRUE(view->browserOpened());
    EXPECT_TRUE(visible(view.get(), "browserOpenedText"));
    EXPECT_EQ(textOf(view.get(), "browserOpenedText"),
              QStringLiteral("YouTube opened in Google Chrome. Return here when you\u2019re ready."));
    // Looks for the address as one whole argument at the end of a line, and leaves the other
    // arguments of the call open.
    EXPECT_TRUE(tools.argumentLog().contains("https://www.youtube.com/signin\n"));

    // gio fails and there is no executable to fall back to.
    tools.addShellScript(QStringLiteral("gio"), "exit 4\n");
    view->openYouTube();
    settle();
    // The notice of the first, successful attempt must be withdrawn when a new one begins.
    EXPECT_FALSE(view->browserOpened());
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isOpening(); }, 20000));
    settle();
    ASSERT_TRUE(view->error());
    // Only the start is compared, because the message goes on after this text.
    EXPECT_TRUE(view->error()->startsWith(QStringLiteral(
        "Couldn\u2019t open Google Chrome. Use Copy link to open YouTube in that browser, then return and retry. ")))
        << view->error()->toStdString();
}

TEST_F(YouTubeSessionSettingsTest, SourceChangeWhileOpeningDropsTheLateResult)
{
    store(kSourceKey, QStringLiteral("chrome"));
    installDesktopFile(QStringLiteral("google-chrome.desktop"));
    const QString release = tools.folder() + QStringLiteral("/release");
    // The script loops until the release file exists, so the test decides when the opening ends.
    // It then ends with 1, a failure, because a late failure would leave a visible error.
    tools.addShellScript(QStringLiteral("gio"),
                         "while [ ! -f '" + QFile::encodeName(release) + "' ]; do sleep 0.05; done\nexit 1\n");
    auto view = makeView();
    view->openYouTube();
    settle();
    EXPECT_TRUE(view->isOpening());
    // While a browser is being opened, both buttons are off, so neither a second start nor a
    // return can come in between.
    auto* signIn = child<PrimaryButton>(view.get(), "signInToYouTube");
    EXPECT_EQ(signIn->text(), QStringLiteral("Opening browser\u2026"));
    EXPECT_FALSE(signIn->isEnabled());
    EXPECT_FALSE(child<QWidget>(view.get(), "returnButton")->isEnabled());

    // The source changes before the script is let go, so its result belongs to a browser that is
    // no longer chosen.
    store(kSourceKey, QStringLiteral("firefox"));
    QFile marker(release);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isOpening(); }, 20000));
    settle();
    // Neither result may show, but the button must work again: the late answer is dropped, yet it
    // still ends the opening state.
    EXPECT_FALSE(view->error());
    EXPECT_FALSE(view->browserOpened());
    EXPECT_TRUE(signIn->isEnabled());
    EXPECT_EQ(signIn->text(), QStringLiteral("Sign in to YouTube"));
}

TEST_F(YouTubeSessionSettingsTest, CopyLinkPutsTheSignInAddressOnTheClipboard)
{
    // Copying needs no installed browser, so none is set up here.
    store(kSourceKey, QStringLiteral("brave"));
    auto view = makeView();
    QTest::mouseClick(child<QWidget>(view.get(), "copySignInLink"), Qt::LeftButton);
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://www.youtube.com/signin"));
    EXPECT_EQ(child<SecondaryButton>(view.get(), "copySignInLink")->text(), QStringLiteral("Link copied"));
}

// ---- Return button ----

TEST_F(YouTubeSessionSettingsTest, ReturnButtonRetriesOnlyWithoutAHostLink)
{
    // An analysis that needed a sign-in.
    engine->setAnalysisResult(VideoInfo(), std::make_exception_ptr(DownloadError::sessionRequired(
                                               QStringLiteral("YouTube needs a signed-in browser session."))));
    model->analysis()->setLinkText(queuetest::youtubeLink().toString());
    model->analysis()->analyze();
    // The analysis has to have failed before a view is made, since that failure is what leaves a
    // retry pending.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return model->analysis()->analysisNeedsSession(); }, 20000));
    store(kSourceKey, QStringLiteral("firefox"));

    {
        // The view with its own link lives in this block, so it is gone before the second one is
        // made and cannot react to what follows.
        auto transcript = makeView(QUrl(QStringLiteral("https://youtu.be/abcdefghijk")));
        auto* back = child<SecondaryButton>(transcript.get(), "returnButton");
        EXPECT_EQ(back->text(), QStringLiteral("Back to transcript"));
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_EQ(returns, 1);
        settle();
        // The count is still 1 from the analysis that started the test: the click went back to the
        // host and did nothing more.
        EXPECT_EQ(engine->analysisCount(), 1); // no retry from the transcript sheet
        EXPECT_EQ(transcript->checkLink(), QUrl(QStringLiteral("https://youtu.be/abcdefghijk")));
    }

    auto settingsHost = makeView();
    auto* back = child<SecondaryButton>(settingsHost.get(), "returnButton");
    EXPECT_EQ(back->text(), QStringLiteral("I\u2019ve signed in \u2014 retry"));
    QTest::mouseClick(back, Qt::LeftButton);
    // This is the second return in the test, after the one from the transcript view.
    EXPECT_EQ(returns, 2);
    ASSERT_TRUE(vantle::test::waitUntil([&] { return engine->analysisCount() == 2; }, 20000));
    // The retry fails the same way as the first analysis. It must be over before the engine's
    // answer is changed and the next analysis starts.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !model->analysis()->isAnalyzing(); }, 20000));

    // Nothing pending any more once the analysis stops needing the sign-in.
    engine->setAnalysisResult(queuetest::youtubeVideo());
    model->analysis()->analyze(true);
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !model->hasPendingYouTubeRetry(); }, 20000));
    settle();
    EXPECT_EQ(back->text(), QStringLiteral("Back to downloads"));
}

// The button needs both conditions. No source is stored in the whole test, so the first check
// shows that this alone is not enough, and the second shows it after a failed analysis.
TEST_F(YouTubeSessionSettingsTest, RetryWithoutSignInShowsOnlyWithNoSourceAndAPendingRetry)
{
    auto view = makeView();
    EXPECT_FALSE(visible(view.get(), "retryWithoutSignIn"));
    engine->setAnalysisResult(VideoInfo(), std::make_exception_ptr(DownloadError::sessionRequired(
                                               QStringLiteral("YouTube needs a signed-in browser session."))));
    model->analysis()->setLinkText(queuetest::youtubeLink().toString());
    model->analysis()->analyze();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return model->analysis()->analysisNeedsSession(); }, 20000));
    settle();
    EXPECT_TRUE(visible(view.get(), "retryWithoutSignIn"));
    QTest::mouseClick(child<QWidget>(view.get(), "retryWithoutSignIn"), Qt::LeftButton);
    EXPECT_EQ(returns, 1);
    // The first analysis made the count 1, so 2 means that the click started exactly one retry.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return engine->analysisCount() == 2; }, 20000));
}

// ---- Connection check ----

// YouTube's answers cannot be had offline: a stand-in yt-dlp in ~/.local/bin (first in the tool search)
// waits for the test's signal, then answers as a signed-in YouTube would.
TEST_F(YouTubeSessionSettingsTest, CheckConnectionRunsOnceAndUpdatesTheCard)
{
    const QString bin = vantle::test::TestEnvironment::home() + QStringLiteral("/.local/bin");
    QDir().mkpath(bin);
    const QString release = tools.folder() + QStringLiteral("/release");
    const QString script = tools.addShellScript(
        QStringLiteral("yt-dlp"),
        tools.logArguments() + "while [ ! -f '" + QFile::encodeName(release) +
            "' ]; do sleep 0.05; done\n"
            R"(echo '{"id": "abcdefghijk", "title": "Signed in", "extractor_key": "Youtube", "formats": [{"format_id": "18", "ext": "mp4", "vcodec": "avc1.42001E", "acodec": "mp4a.40.2", "height": 360}]}')"
            "\n");
    // Creating a link fails if the name is taken, so a link left by an earlier run is removed
    // first.
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
    ASSERT_TRUE(QFile::link(script, bin + QStringLiteral("/yt-dlp")));
    const QString cookies = writeFile(QStringLiteral("cookies.txt"), "# Netscape HTTP Cookie File\n");
    store(kSourceKey, QStringLiteral("file"));
    store(kCookieKey, cookies);
    // The link is put in the model, not handed to the view, so this also shows that the card takes
    // it from there.
    model->analysis()->setLinkText(queuetest::youtubeLink().toString());

    auto view = makeView();
    auto* check = child<SecondaryButton>(view.get(), "checkConnection");
    ASSERT_TRUE(check->isEnabled());
    EXPECT_FALSE(visible(view.get(), "noCheckLinkHint"));
    QTest::mouseClick(check, Qt::LeftButton);
    // Called directly because it arrives before the refresh that turns the button off; the view
    // itself has to ignore it.
    view->checkConnection(); // a second press before the first has been drawn
    settle();
    EXPECT_FALSE(check->isEnabled());
    // The script is still waiting for the release file, so this state holds until the test has
    // looked at the card.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return status->state() == State::checking; }, 20000));
    settle();
    EXPECT_EQ(textOf(view.get(), "connectionState"), QStringLiteral("Checking\u2026"));

    QFile marker(release);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isChecking(); }, 30000));
    settle();
    EXPECT_EQ(status->state(), State::connected);
    EXPECT_EQ(textOf(view.get(), "connectionState"), QStringLiteral("Connected"));
    EXPECT_EQ(textOf(view.get(), "connectionDetail"), status->detailText());
    EXPECT_TRUE(textOf(view.get(), "connectionCheckedAt").startsWith(QStringLiteral("Last checked: ")));
    EXPECT_TRUE(check->isEnabled());
    // The link is counted as a whole argument in the log, so a second run would give 2.
    const int runs = static_cast<int>(tools.argumentLog().count(queuetest::youtubeLink().toString().toUtf8() + "\n"));
    EXPECT_EQ(runs, 1);
    // The home folder is shared by the tests of this process, so the link must not stay for one
    // that expects no such tool.
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
}

TEST_F(YouTubeSessionSettingsTest, CheckWithoutLinkOrSourceDoesNothing)
{
    store(kSourceKey, QStringLiteral("chrome"));
    auto view = makeView();
    // The button is off without a link, so the method is called directly to reach its own guard.
    view->checkConnection();
    settle();
    EXPECT_FALSE(view->isChecking());
    EXPECT_EQ(status->state(), State::notChecked);
}

} // namespace

namespace {

// YouTube's refusal cannot be had offline: a stand-in yt-dlp answers with its sign-in text.
TEST_F(YouTubeSessionSettingsTest, FailedCheckShowsNeedsAttentionInTheCardNotTheErrorLine)
{
    const QString bin = vantle::test::TestEnvironment::home() + QStringLiteral("/.local/bin");
    QDir().mkpath(bin);
    // The refusal goes to the error output with exit code 1, which is how yt-dlp reports a failed
    // run.
    const QString script = tools.addShellScript(
        QStringLiteral("yt-dlp"), "echo \"ERROR: [youtube] abcdefghijk: Sign in to confirm you're not a bot. Use "
                                  "--cookies-from-browser or --cookies for the authentication.\" >&2\nexit 1\n");
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
    ASSERT_TRUE(QFile::link(script, bin + QStringLiteral("/yt-dlp")));
    store(kSourceKey, QStringLiteral("file"));
    store(kCookieKey, writeFile(QStringLiteral("cookies.txt"), "# Netscape HTTP Cookie File\n"));

    // The link is given to the view this time, so the model's analysis stays empty.
    auto view = makeView(queuetest::youtubeLink());
    view->checkConnection();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return status->state() == State::needsAttention; }, 30000));
    // The status changes and the view finishes as two separate steps, so both are awaited before
    // the card is read.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isChecking(); }, 30000));
    settle();
    EXPECT_EQ(textOf(view.get(), "connectionState"), QStringLiteral("Needs attention"));
    EXPECT_FALSE(status->detailText().isEmpty());
    EXPECT_EQ(textOf(view.get(), "connectionDetail"), status->detailText());
    // A failed check is told by the status and its detail; the card's error line has to stay empty
    // and hidden.
    EXPECT_FALSE(view->error());
    EXPECT_FALSE(visible(view.get(), "signInError"));
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
}

} // namespace
