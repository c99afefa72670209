// The sign-in choice as the model publishes it: the stored values, one change signal per value and only
// for a real change, the resets a new source brings, and the checks of a chosen file or folder.
#include "model/YouTubeSignInModel.h"
#include "ModelTestSupport.h"
#include "engine/signin/YouTubeConnectionStatus.h"

#include <QDir>
#include <QFile>

namespace {

using modeltest::waitUntil;
using State = YouTubeConnectionStatus::State;

// The tests read and write these stored entries directly, so a change can arrive without passing
// through the model's setters, as one made elsewhere would.
const QString sourceKey = QStringLiteral("youtubeSessionSource");
const QString profileKey = QStringLiteral("youtubeBrowserProfile");
const QString cookieFileKey = QStringLiteral("youtubeCookieFile");
const QString bookmarkKey = QStringLiteral("youtubeProfileBookmark");
const QString bookmarkPathKey = QStringLiteral("youtubeProfileBookmarkPath");

// Each test gets its own settings and its own connection status, so a reset caused by the model
// can be read from `status` without touching the real shared one.
class YouTubeSignInModelTest : public modeltest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Must come before a test builds its model, so that the model's resets land on this
        // fixture's status.
        YouTubeConnectionStatus::setSharedForTesting(&status);
    }
    void TearDown() override
    {
        SettingsFixture::TearDown();
        // The status is a member of the fixture and dies with it, so the shared pointer must be
        // taken back before that.
        YouTubeConnectionStatus::setSharedForTesting(nullptr);
    }

    // Plays a whole successful check: begin and finish carry the same id and configuration, and no
    // error is passed. Starting from connected makes a later notChecked proof of a reset, because
    // a fresh status could be notChecked anyway.
    void markConnected()
    {
        const QUuid id = QUuid::createUuid();
        const QString configuration = YouTubeConnectionStatus::configurationID();
        status.begin(id, configuration);
        status.finish(id, configuration, std::nullopt);
        ASSERT_EQ(status.state(), State::connected);
    }

    // Creates the parent folders too, so a nested name such as "chrome-data/Default/Cookies"
    // works. The file closes when the function returns, so its content is written out before a
    // check reads it.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    YouTubeConnectionStatus status;
};

// Counts each change signal of the model.
struct Signals {
    // The spies start with the construction, so whatever the model sent before that is not
    // counted.
    explicit Signals(YouTubeSignInModel& model)
        : source(&model, &YouTubeSignInModel::sourceChanged), profile(&model, &YouTubeSignInModel::profileChanged),
          cookieFile(&model, &YouTubeSignInModel::cookieFileChanged), error(&model, &YouTubeSignInModel::errorChanged)
    {
    }
    // The order must match `Case::signalCounts`. The error spy is left out, since the table does
    // not cover messages.
    std::vector<int> counts() const { return {int(source.count()), int(profile.count()), int(cookieFile.count())}; }
    void clear()
    {
        source.clear();
        profile.clear();
        cookieFile.clear();
        error.clear();
    }
    QSignalSpy source, profile, cookieFile, error;
};

TEST_F(YouTubeSignInModelTest, PublishesTheStoredChoiceAndEachRealChangeOnce)
{
    // Stored before the model exists, so the getters below show what it picks up at its start
    // rather than a reaction to a change.
    settings().setValue(sourceKey, QStringLiteral("chrome"));
    settings().setValue(profileKey, QStringLiteral("Profile 1"));
    settings().setValue(cookieFileKey, QStringLiteral("/home/me/cookies.txt"));
    YouTubeSignInModel model;
    EXPECT_EQ(model.sourceText(), QStringLiteral("chrome"));
    EXPECT_EQ(model.source(), YouTubeSessionSource::chrome);
    EXPECT_EQ(model.profile(), QStringLiteral("Profile 1"));
    EXPECT_EQ(model.cookieFile(), QStringLiteral("/home/me/cookies.txt"));
    EXPECT_FALSE(model.error());

    // Writes by the model and by anything else alike; {source, profile, cookie file} signals after each.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::vector<int> signalCounts;
        bool resetsConnection;
    };
    // The cases share one model and run in this order, each starting from what the last one left.
    // "Profile 2" must be set before the switch to firefox for that switch to count {1, 1, 0}.
    // When the source is then removed, the profile is already empty, so the count is {1, 0, 0}.
    // The last case writes "none" over an absent source, which reads the same and sends nothing.
    const Case cases[] = {
        {"same source again", [&] { settings().setValue(sourceKey, QStringLiteral("chrome")); }, {0, 0, 0}, false},
        {"same profile again", [&] { model.setProfile(QStringLiteral("Profile 1")); }, {0, 0, 0}, false},
        {"profile", [&] { model.setProfile(QStringLiteral("Profile 2")); }, {0, 1, 0}, true},
        {"cookie file elsewhere",
         [&] { settings().setValue(cookieFileKey, QStringLiteral("/tmp/c.txt")); },
         {0, 0, 1},
         true},
        // A new source forgets the profile of the old one.
        {"source", [&] { model.setSource(QStringLiteral("firefox")); }, {1, 1, 0}, true},
        {"source removed elsewhere", [&] { settings().remove(sourceKey); }, {1, 0, 0}, true},
        {"missing source written as none", [&] { model.setSource(QStringLiteral("none")); }, {0, 0, 0}, false},
    };
    Signals spy(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connected anew for each case, because the case before may have reset it. The spies are
        // cleared last, so they count the write alone.
        markConnected();
        spy.clear();
        c.write();
        EXPECT_EQ(spy.counts(), c.signalCounts);
        // Comparing the two booleans also checks the cases that must leave the connection
        // standing.
        EXPECT_EQ(status.state() == State::notChecked, c.resetsConnection);
    }
    EXPECT_EQ(model.sourceText(), QStringLiteral("none"));
    EXPECT_EQ(model.source(), YouTubeSessionSource::none);
    EXPECT_EQ(model.profile(), QString());
    EXPECT_EQ(model.cookieFile(), QStringLiteral("/tmp/c.txt")); // kept for a later switch back

    // Unknown stored text is published as it is and counts as no sign-in.
    settings().setValue(sourceKey, QStringLiteral("Chrome"));
    // Case matters: "chrome" above was a known source, "Chrome" is not.
    EXPECT_EQ(model.sourceText(), QStringLiteral("Chrome"));
    EXPECT_EQ(model.source(), YouTubeSessionSource::none);
}

TEST_F(YouTubeSignInModelTest, NewSourceForgetsTheSavedFolderAndTheMessage)
{
    settings().setValue(sourceKey, QStringLiteral("chrome"));
    settings().setValue(profileKey, QStringLiteral("/home/me/.config/google-chrome"));
    settings().setValue(bookmarkKey, QByteArray("/home/me/.config/google-chrome"));
    settings().setValue(bookmarkPathKey, QStringLiteral("/home/me/.config/google-chrome"));
    YouTubeSignInModel model;
    // Set before the spy is attached, so the count of 0 below belongs to the repeated message
    // alone.
    model.setError(QStringLiteral("Google Chrome could not be found."));
    QSignalSpy errors(&model, &YouTubeSignInModel::errorChanged);
    model.setError(QStringLiteral("Google Chrome could not be found."));
    EXPECT_EQ(errors.count(), 0);

    model.disconnectBrowser();
    // The source is written as "none", while the two saved folder entries below must be gone
    // altogether.
    EXPECT_EQ(settings().value(sourceKey).toString(), QStringLiteral("none"));
    EXPECT_EQ(settings().value(profileKey).toString(), QString());
    EXPECT_FALSE(settings().contains(bookmarkKey));
    EXPECT_FALSE(settings().contains(bookmarkPathKey));
    EXPECT_FALSE(model.error());
    // The one signal is for the message going from a text to nothing.
    EXPECT_EQ(errors.count(), 1);
}

TEST_F(YouTubeSignInModelTest, ChosenFileOrFolderIsStoredOnlyWhenItPassesItsCheck)
{
    settings().setValue(sourceKey, QStringLiteral("file"));
    YouTubeSignInModel model;
    const QString good = writeFile(QStringLiteral("good.txt"), "# Netscape HTTP Cookie File\n");
    // The explicit length keeps the zero byte at the end: 15 characters and the zero make 16.
    // Without it the array would stop before the zero.
    const QString bad = writeFile(QStringLiteral("bad.txt"), QByteArray("SQLite format 3\0", 16));

    model.useCookieFile(bad);
    // The check runs on a worker, so its result has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return model.error().has_value(); }));
    EXPECT_EQ(*model.error(), QStringLiteral("Choose a readable cookies.txt file exported in Netscape format. "
                                             "Browser database files cannot be imported directly."));
    EXPECT_FALSE(settings().contains(cookieFileKey));

    // Connected only after the rejected file, so the notChecked below comes from accepting the
    // good one.
    markConnected();
    model.useCookieFile(good);
    ASSERT_TRUE(waitUntil([&] { return model.cookieFile() == good; }));
    EXPECT_FALSE(model.error());
    EXPECT_EQ(settings().value(cookieFileKey).toString(), good);
    EXPECT_EQ(status.state(), State::notChecked);

    // A browser folder with a cookie database is stored as itself, with the saved folder.
    settings().setValue(sourceKey, QStringLiteral("chrome"));
    const QString root = m_dir.filePath(QStringLiteral("chrome-data"));
    // The content is no real database; a file at this place is enough for the folder to pass.
    writeFile(QStringLiteral("chrome-data/Default/Cookies"), "db");
    // This folder is never created. The message was empty after the good file, so the one awaited
    // next belongs to this check.
    model.useBrowserFolder(QDir::cleanPath(m_dir.filePath(QStringLiteral("nothing-here"))));
    ASSERT_TRUE(waitUntil([&] { return model.error().has_value(); }));
    EXPECT_FALSE(settings().contains(bookmarkKey));
    model.useBrowserFolder(root);
    ASSERT_TRUE(waitUntil([&] { return model.profile() == root; }));
    EXPECT_FALSE(model.error());
    EXPECT_EQ(settings().value(bookmarkPathKey).toString(), root);
    // In this test the saved folder is simply the path as UTF-8 bytes.
    EXPECT_EQ(settings().value(bookmarkKey).toByteArray(), root.toUtf8());
}

TEST_F(YouTubeSignInModelTest, AnswerOfACheckStartedBeforeASourceChangeIsDropped)
{
    settings().setValue(sourceKey, QStringLiteral("file"));
    YouTubeSignInModel model;
    const QString good = writeFile(QStringLiteral("good.txt"), "# Netscape HTTP Cookie File\n");
    const QString bad = writeFile(QStringLiteral("bad.txt"), "");
    // The answers reach the model through the main thread, which this test holds until both checks ran.
    model.useCookieFile(good);
    // One check would store a path and the other would set a message, so the two expectations at
    // the end cover both kinds of late answer.
    model.useCookieFile(bad);
    model.setSource(QStringLiteral("none"));
    platform::WorkerPool::waitForDone(30000);
    // Waiting for the workers is not enough, as their answers are still queued for this thread.
    // Without the drain the expectations would hold before any answer had a chance to do harm.
    modeltest::drainMainThread();
    EXPECT_FALSE(settings().contains(cookieFileKey));
    EXPECT_FALSE(model.error());
}

// A check without a chosen sign-in ends without running yt-dlp; the model is busy until the worker's answer
// is back on the main thread, and a press meanwhile starts nothing.
TEST_F(YouTubeSignInModelTest, ConnectionCheckIsOneRunAtATime)
{
    // No source is stored, which is what lets the check end early.
    YouTubeSignInModel model;
    QSignalSpy checking(&model, &YouTubeSignInModel::isCheckingChanged);
    const QUrl link(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"));
    model.checkConnection(link);
    EXPECT_TRUE(model.isChecking());
    model.checkConnection(link);
    platform::WorkerPool::waitForDone(30000);
    // The worker has finished, but its answer waits for this thread, so the model still counts as
    // busy. The single signal shows that the second press changed nothing.
    EXPECT_TRUE(model.isChecking());
    EXPECT_EQ(checking.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !model.isChecking(); }));
    // One signal for becoming busy and one for becoming free.
    EXPECT_EQ(checking.count(), 2);
    EXPECT_EQ(status.state(), State::notChecked);
}

} // namespace
