/*
 * Checks the permissions card in two ways: tables for the static badge functions, then a real,
 * shown widget on a model with a fake engine. The widget tests write settings or start work, act
 * through a click or a public method, and let settle() run the queued refreshes before they read a
 * label or badge. Work that ends on another thread is awaited with waitUntil first, and a further
 * settle() follows, because the end of the work and the redrawn text arrive separately. The view
 * borrows the model and status, so a test makes its view after them and drops it before they are
 * replaced.
 */
#include "SignInTestSupport.h"
#include "views/signin/PermissionsSettingsView.h"
#include "views/signin/YouTubeSessionSettings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using Badge = PermissionsSettingsView::Badge;
using BadgeState = PermissionsSettingsView::BadgeState;
using State = YouTubeConnectionStatus::State;
using signintest::SignInFixture;

namespace {

// The expected sentences are written out here instead of being read from the view, so a changed
// wording fails the tests that compare it.
const QString kBusy = QStringLiteral("Finish or cancel active work before resetting permissions.");
// This is the message after a successful reset, not after a failed one: the stored sign-in is
// gone, and the text adds that the system had nothing more to reset.
const QString kUnsupported =
    QStringLiteral("This system has no per-app privacy permissions to reset. Saved browser access was cleared.");
const QString kNotWritable = QStringLiteral("Vantle couldn\u2019t write to this folder. Choose it again or check the "
                                            "folder\u2019s permissions. The drive may also be unavailable or full.");

TEST(PermissionBadgesTest, FolderBadgeFollowsTheProbe)
{
    // The access value has three states: nullopt means no result yet, while true and false are
    // answers of a finished probe. That is why "Not checked" and "Needs access" are different
    // rows.
    struct Case {
        bool checking;
        std::optional<bool> access;
        Badge badge;
    };
    const Case cases[] = {
        {false, std::nullopt, {QStringLiteral("Not checked"), BadgeState::neutral}},
        {true, std::nullopt, {QStringLiteral("Checking"), BadgeState::neutral}},
        {false, true, {QStringLiteral("Writable"), BadgeState::available}},
        {false, false, {QStringLiteral("Needs access"), BadgeState::attention}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermissionsSettingsView::folderBadge(c.checking, c.access), c.badge) << c.badge.title.toStdString();
}

TEST(PermissionBadgesTest, SignInBadgeFollowsSourceFileAndLastCheck)
{
    struct Case {
        const char* source;
        const char* cookieFile;
        State state;
        Badge badge;
    };
    // Rows are chosen where two inputs compete. Source "none" gives "Off" even with a connected
    // state. Source "file" with an empty path gives "Not selected", but needsAttention still turns
    // that badge to attention. The "netscape" row has an empty path too and passes, so the path
    // matters for "file" alone among these rows.
    const Case cases[] = {
        {"none", "", State::connected, {QStringLiteral("Off"), BadgeState::neutral}},
        {"file", "", State::notChecked, {QStringLiteral("Not selected"), BadgeState::neutral}},
        {"file", "", State::needsAttention, {QStringLiteral("Not selected"), BadgeState::attention}},
        {"file", "/c.txt", State::connected, {QStringLiteral("Last check passed"), BadgeState::available}},
        {"chrome", "", State::notChecked, {QStringLiteral("Not checked"), BadgeState::neutral}},
        {"chrome", "", State::checking, {QStringLiteral("Checking"), BadgeState::neutral}},
        {"firefox", "", State::needsAttention, {QStringLiteral("Needs attention"), BadgeState::attention}},
        {"netscape", "", State::connected, {QStringLiteral("Last check passed"), BadgeState::available}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "/" + c.cookieFile);
        EXPECT_EQ(
            PermissionsSettingsView::signInBadge(QString::fromUtf8(c.source), QString::fromUtf8(c.cookieFile), c.state),
            c.badge);
    }
}

class PermissionsSettingsViewTest : public SignInFixture {
protected:
    // Both callbacks capture the fixture, not a copy of its values, so a test can set otherWork
    // after the view exists and the view sees it at its next question.
    std::unique_ptr<PermissionsSettingsView> makeView()
    {
        auto view = std::make_unique<PermissionsSettingsView>(
            model.get(), *status, [this] { return otherWork; }, [this] { ++configureCalls; });
        view->resize(560, 700);
        view->show();
        // The refreshes queued by construction and showing run here, so that tests start from a
        // card that is up to date.
        settle();
        return view;
    }

    // Badges are read through their accessible name, which also covers what a screen reader is
    // told. A missing badge is reported by child() and gives an empty string here, so the test
    // goes on instead of crashing.
    QString badgeText(PermissionsSettingsView* view, const char* name)
    {
        auto* badge = child<QWidget>(view, name);
        return badge ? badge->accessibleName() : QString();
    }
    QString message(PermissionsSettingsView* view) { return child<QLabel>(view, "permissionsMessage")->text(); }

    // Fills the keys that a reset has to clear, including a browser folder and a cookies file
    // together, so that one reset can be checked against both kinds of sign-in. The success is
    // recorded last, so that it belongs to the choice just written.
    void storeSignIn()
    {
        settings().setValue(QStringLiteral("youtubeSessionSource"), QStringLiteral("chrome"));
        settings().setValue(QStringLiteral("youtubeBrowserProfile"), QStringLiteral("/home/me/.config/google-chrome"));
        settings().setValue(QStringLiteral("youtubeProfileBookmark"), QByteArray("/home/me/.config/google-chrome"));
        settings().setValue(QStringLiteral("youtubeProfileBookmarkPath"),
                            QStringLiteral("/home/me/.config/google-chrome"));
        settings().setValue(QStringLiteral("youtubeCookieFile"), QStringLiteral("/home/me/cookies.txt"));
        markConnected(); // also remembers the success ("youtubeLastConnected", "youtubeCheckedConfiguration")
    }

    bool otherWork = false;
    // Counts calls of the view's second callback, which the "manageYouTubeSignIn" button triggers.
    int configureCalls = 0;
};

// Every entry starts one kind of work and then tries the reset at both of its gates: the button,
// which must not open the confirmation, and resetPermissions() itself, which must refuse with the
// busy message and leave the stored sign-in alone.
TEST_F(PermissionsSettingsViewTest, EachKindOfActiveWorkBlocksTheReset)
{
    const QString file = m_dir.filePath(QStringLiteral("clip.webm"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at once. Its
    // content does not matter, because the fake engine answers the inspection with the info below.
    QFile(file).open(QIODevice::WriteOnly);
    ConversionMediaInfo info;
    info.containerFormats = {QStringLiteral("webm")};
    info.videoCodec = QStringLiteral("vp9");
    info.audioCodec = QStringLiteral("opus");
    info.duration = 2.0;
    info.fileSize = 4096;

    // The lambdas capture by reference, so they use the engine, model and status that are current
    // when they run. The loop replaces these three before it calls start().
    const std::vector<std::pair<const char*, std::function<void()>>> conditions = {
        {"analysis",
         [&] {
             model->analysis()->setLinkText(queuetest::youtubeLink().toString());
             model->analysis()->analyze(); // its answer waits in the event queue
         }},
        {"converter inspection", [&] { model->converter()->prepareConversion(QUrl::fromLocalFile(file)); }},
        {"conversion",
         [&] {
             // The count before the call is the index of the inspection about to start. With a
             // fresh engine it is 0, so the test waits for a count of 1 and answers inspection 0.
             const int index = engine->inspectionCount();
             model->converter()->prepareConversion(QUrl::fromLocalFile(file));
             // An ASSERT inside a lambda leaves the lambda, not the test. The hasActiveWork()
             // assertion in the loop is what stops the test if the work did not start.
             ASSERT_TRUE(engine->waitForInspections(index + 1));
             engine->answerInspection(index, info);
             ASSERT_TRUE(
                 vantle::test::waitUntil([&] { return !model->converter()->isInspectingConverterFile(); }, 20000));
             model->converter()->startConversion();
             ASSERT_EQ(model->converter()->converterStatus(), ConversionStatus::converting);
         }},
        {"session check", [&] { status->begin(QUuid::createUuid(), YouTubeConnectionStatus::configurationID()); }},
        {"other work", [&] { otherWork = true; }},
        {"queued download",
         [&] {
             // The folder is the test's own temporary directory.
             ASSERT_TRUE(model->queue()->enqueueQuickDownload(queuetest::youtubeVideo(), queuetest::youtubeLink(),
                                                              QStringLiteral("22"), false, RecipeOptions(),
                                                              QUrl::fromLocalFile(m_dir.path()), std::nullopt));
         }},
    };
    for (const auto& [name, start] : conditions) {
        SCOPED_TRACE(name);
        // A fresh model and status per condition, so one condition's work does not hide another's.
        engine->releaseAll();
        // Workers finish and their queued answers are delivered while the old model still exists;
        // after that it can be replaced.
        platform::WorkerPool::waitForDone(20000);
        settle();
        engine = queuetest::FakeMediaEngine::answeringAnalyses();
        model = std::make_unique<AppModel>(AppModel::Dependencies{engine, clock});
        status = std::make_unique<YouTubeConnectionStatus>();
        // The assignment above destroyed the status that was installed as the shared one, so the
        // new one is installed before anything else uses it.
        YouTubeConnectionStatus::setSharedForTesting(status.get());
        otherWork = false;
        storeSignIn();
        auto view = makeView();
        start();
        // Without this check the refusals below could pass for the wrong reason, with no work
        // running at all.
        ASSERT_TRUE(view->hasActiveWork());

        QTest::mouseClick(child<QWidget>(view.get(), "resetPermissions"), Qt::LeftButton);
        EXPECT_EQ(view->resetConfirmation(), nullptr);
        // The confirmed path checks again (work may have started while the dialog was up).
        view->resetPermissions();
        settle();
        EXPECT_EQ(message(view.get()), kBusy);
        EXPECT_FALSE(view->isResetting());
        // The source would read "none" and the bookmark would be missing if the refused reset had
        // cleared anything.
        EXPECT_EQ(settings().value(QStringLiteral("youtubeSessionSource")).toString(), QStringLiteral("chrome"));
        EXPECT_TRUE(settings().contains(QStringLiteral("youtubeProfileBookmark")));
    }
    // The last round's work may still be held by the engine, and TearDown waits for the workers,
    // so it is let go here.
    engine->releaseAll();
}

TEST_F(PermissionsSettingsViewTest, ConfirmedResetClearsTheSignInAndSaysWhatThisSystemCannotReset)
{
    storeSignIn();
    auto view = makeView();
    // The settings page also shows the sign-in settings, which react to the cleared source.
    YouTubeSessionSettings signIn(model.get(), *status, true, std::nullopt, [] {});
    EXPECT_EQ(badgeText(view.get(), "signInBadge"), QStringLiteral("Last check passed"));
    EXPECT_EQ(badgeText(view.get(), "keyringBadge"), QStringLiteral("System managed"));

    QTest::mouseClick(child<QWidget>(view.get(), "resetPermissions"), Qt::LeftButton);
    // The box can be fetched right after the click, so the dialog is opened without blocking the
    // caller. A nested dialog loop would keep mouseClick() from returning.
    QMessageBox* box = view->resetConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Reset Vantle\u2019s permissions?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("This disconnects Vantle\u2019s saved browser or cookies file. Your files, Recipes, and "
                             "preferences are kept. Keyring approvals are managed by your desktop."));
    auto* confirm = box->findChild<QPushButton*>(QStringLiteral("confirmReset"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // Asked before any event is processed: the reset counts as running from within the click and
    // ends later, which the wait below covers.
    EXPECT_TRUE(view->isResetting());
    settle();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isResetting(); }, 20000));
    settle();
    EXPECT_EQ(message(view.get()), kUnsupported);
    // These keys must be absent, not just empty, which is why contains() is used. The source is
    // the exception: it is written as "none".
    for (const char* key : {"youtubeProfileBookmark", "youtubeProfileBookmarkPath", "youtubeBrowserProfile",
                            "youtubeCookieFile", "youtubeLastConnected", "youtubeCheckedConfiguration"})
        EXPECT_FALSE(settings().contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(settings().value(QStringLiteral("youtubeSessionSource")).toString(), QStringLiteral("none"));
    EXPECT_EQ(status->state(), State::notChecked);
    EXPECT_EQ(badgeText(view.get(), "signInBadge"), QStringLiteral("Off"));
    EXPECT_EQ(child<QLabel>(view.get(), "signInRowTitle")->text(), QStringLiteral("Browser access"));
    EXPECT_EQ(child<QLabel>(view.get(), "signInRowDetail")->text(),
              QStringLiteral("Optional. Connect only when YouTube needs it."));

    // Cancel leaves everything as it was.
    storeSignIn();
    // Calls the request directly this time. The sign-in was stored again first, so a reset that
    // ran in spite of Cancel would show as "none".
    view->requestReset();
    ASSERT_NE(view->resetConfirmation(), nullptr);
    view->resetConfirmation()->findChild<QPushButton*>(QStringLiteral("cancelReset"))->click();
    settle();
    EXPECT_EQ(settings().value(QStringLiteral("youtubeSessionSource")).toString(), QStringLiteral("chrome"));
}

TEST_F(PermissionsSettingsViewTest, FolderProbeShowsWritableOrNeedsAccess)
{
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(m_dir.path()));
    auto view = makeView();
    // Making and showing the view does not probe the folder; the result appears after the button
    // is pressed.
    EXPECT_EQ(badgeText(view.get(), "folderBadge"), QStringLiteral("Not checked"));
    QTest::mouseClick(child<QWidget>(view.get(), "checkFolderAccess"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isChecking(); }, 20000));
    settle();
    EXPECT_EQ(badgeText(view.get(), "folderBadge"), QStringLiteral("Writable"));
    EXPECT_FALSE(child<QLabel>(view.get(), "permissionsMessage")->isVisibleTo(view.get()));
    // The probe must leave no file of its own behind. QDir::Hidden is needed because names that
    // start with a dot are otherwise left out of the list, and the check would pass without
    // looking at them.
    EXPECT_TRUE(
        QDir(m_dir.path()).entryList({QStringLiteral(".vantle-access-*")}, QDir::Hidden | QDir::Files).isEmpty());

    // Coming back to the application forgets the result.
    view->applicationBecameActive();
    settle();
    EXPECT_EQ(badgeText(view.get(), "folderBadge"), QStringLiteral("Not checked"));

    // The folder "gone" is not created, so the probe has to answer false.
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone"))));
    view->checkFolder();
    EXPECT_TRUE(view->isChecking());
    view->applicationBecameActive(); // a probe runs: left alone
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isChecking(); }, 20000));
    settle();
    EXPECT_EQ(badgeText(view.get(), "folderBadge"), QStringLiteral("Needs access"));
    EXPECT_EQ(message(view.get()), kNotWritable);
}

TEST_F(PermissionsSettingsViewTest, ProbeOfAFolderChangedMeanwhileIsDropped)
{
    // The first folder would give "Needs access" and a message. If that late answer were applied
    // to the second, writable folder, the three expectations after the wait would fail.
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone"))));
    auto view = makeView();
    view->checkFolder();
    // The probe's answer waits in the event queue while the folder changes.
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(m_dir.path()));
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isChecking(); }, 20000));
    settle();
    EXPECT_EQ(view->folderAccess(), std::nullopt);
    EXPECT_EQ(badgeText(view.get(), "folderBadge"), QStringLiteral("Not checked"));
    EXPECT_FALSE(view->message());

    // "Choose folder…" cancelled still forgets a result.
    view->checkFolder();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return !view->isChecking(); }, 20000));
    ASSERT_EQ(view->folderAccess(), true);
    // An empty nextFolder makes the fake desktop answer as a cancelled panel. The access was true
    // just before, so nullopt shows that the result was forgotten.
    desktop->nextFolder.reset();
    QTest::mouseClick(child<QWidget>(view.get(), "chooseDownloadFolder"), Qt::LeftButton);
    settle();
    EXPECT_EQ(view->folderAccess(), std::nullopt);
}

TEST_F(PermissionsSettingsViewTest, PrivacySettingsOpenTheDesktopPanelOrExplain)
{
    auto view = makeView();
    // The PATH of the test holds no settings panel… unless the machine has one in /usr/bin.
    const bool machineHasPanel = !QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")).isEmpty() ||
                                 !QStandardPaths::findExecutable(QStringLiteral("systemsettings")).isEmpty();
    // The explanation can be seen only when no panel is found, so this half is left out on a
    // machine that has one.
    if (!machineHasPanel) {
        QTest::mouseClick(child<QWidget>(view.get(), "privacySettings"), Qt::LeftButton);
        settle();
        EXPECT_EQ(message(view.get()),
                  QStringLiteral("Open your desktop\u2019s privacy settings to manage Vantle\u2019s access."));
    }
    // The script lies in the tools folder, which comes before /usr/bin in the test's PATH, so it
    // is found even where a real panel is installed.
    tools.addShellScript(QStringLiteral("gnome-control-center"), tools.logArguments());
    view->applicationBecameActive();
    QTest::mouseClick(child<QWidget>(view.get(), "privacySettings"), Qt::LeftButton);
    // The whole log is compared, so a further argument or a second start would fail as well.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return tools.argumentLog() == "privacy\n--\n"; }, 20000));

    QTest::mouseClick(child<QWidget>(view.get(), "manageYouTubeSignIn"), Qt::LeftButton);
    EXPECT_EQ(configureCalls, 1);
}

} // namespace
