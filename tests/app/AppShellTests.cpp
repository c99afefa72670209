/*
 * Drives the application shell through the widgets, menu actions and settings that a user's run
 * goes through, and checks what then shows. Some tests build a whole VantleApp from testOptions(),
 * whose fake engine answers link analyses; others build a bare ContentView over its own model,
 * transcript workspace and update controller. The settings store, theme, accessibility settings
 * and logo path are shared by the whole process, so the fixture resets them around each test, and
 * a test must put its settings in place before it builds the application that reads them. Work
 * that finishes through the event loop is awaited with waitUntil.
 */
#include "app/AppResources.h"
#include "app/AppUpdateController.h"
#include "app/ContentView.h"
#include "app/DetailPanelFrame.h"
#include "app/OnboardingView.h"
#include "app/PageFrame.h"
#include "app/PlaceholderPage.h"
#include "app/Sidebar.h"
#include "app/VantleApp.h"
#include "model/AppModel.h"
#include "platform/SettingsStore.h"
#include "quickdownload/ClipboardNotchController.h"
#include "tools/VideoToolsModel.h"
#include "tools/VideoToolsWorkspace.h"
#include "transcript/TranscriptWorkspace.h"
#include "ui/AccessibilitySettings.h"
#include "ui/PrimaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include "AccessibleElements.h"
#include "FileState.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include "FakeMediaEngine.h"
#include "tools/ToolRunModel.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUuid>

#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using vantle::test::TestEnvironment;
using vantle::test::waitUntil;

namespace {

// The link analysis cannot reach a real site offline: the engine answers every link with a fixed video.
VideoInfo sampleVideo()
{
    VideoInfo info;
    // The title holds markup, so a page that shows the analysed video meets text that looks like
    // HTML.
    info.title = QStringLiteral("A <b>sample</b> video");
    info.site = QStringLiteral("Website");
    return info;
}

VantleApp::Options testOptions()
{
    VantleApp::Options options;
    // Only the engine is replaced; the other dependencies keep the values they have by default.
    AppModel::Dependencies deps;
    deps.engine = vantle::test::FakeMediaEngine::answeringAnalyses(sampleVideo());
    options.modelDependencies = deps;
    return options;
}

// Gives each test fresh settings and reduced motion, and puts the shared theme, logo and
// accessibility state back afterwards. Both hooks are needed because that state outlives the
// widgets a test builds.
class AppShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fresh settings hold no finished onboarding, so a VantleApp built without further
        // preparation opens on the onboarding page. Tests that want the main content at once store
        // hasCompletedOnboarding first.
        TestEnvironment::useFreshSettings();
        AccessibilitySettings::shared().clearForced();
        // Many checks follow a click or a page change directly, without waiting, so reduced motion
        // is forced rather than leaving them to depend on how long a transition takes.
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    }
    void TearDown() override
    {
        // The reset is done here and not at the end of a test body, because a failed ASSERT
        // returns from the body early and would leave its changes to the next test.
        AccessibilitySettings::shared().clearForced();
        appresources::setLogoPathForTesting(QStringLiteral(":/VantleLogo.png"));
        Theme::shared().setDark(false);
    }
    static bool onboardingCompleted()
    {
        // A missing key reads as false, so fresh settings count as onboarding not yet done.
        return platform::SettingsStore::shared().value(QStringLiteral("hasCompletedOnboarding"), false).toBool();
    }
    static void select(ContentView* view, const WorkspacePage& page)
    {
        // Goes through the list's selection model, as a click on the row would, so the view has to
        // follow the sidebar. Tests that call setSection() go the other way. ClearAndSelect drops
        // the former row, which leaves one row selected.
        QListView* list = view->sidebar()->list();
        const QModelIndex index = list->model()->index(view->sidebar()->rowOf(page), 0);
        list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
};

} // namespace

TEST_F(AppShellTest, OnboardingShowsUntilGetStartedAndReturnsFromTheHelpMenu)
{
    VantleApp app(testOptions());
    app.show();
    EXPECT_EQ(app.window()->objectName(), QStringLiteral("main"));
    EXPECT_EQ(app.window()->windowTitle(), QStringLiteral("Vantle"));
    EXPECT_EQ(app.window()->minimumSize(), QSize(940, 610));
    // Onboarding and main content take turns: while one is shown, the accessor of the other
    // returns null. The checks below rely on this to tell which one is up.
    ASSERT_NE(app.onboarding(), nullptr);
    EXPECT_EQ(app.contentView(), nullptr);

    // Return presses "Get started".
    QTest::keyClick(app.onboarding(), Qt::Key_Return);
    EXPECT_TRUE(onboardingCompleted());
    ASSERT_NE(app.contentView(), nullptr);
    EXPECT_EQ(app.contentView()->section(), WorkspacePage::download());

    // Work in the main content: a tool page, and something in the shared model.
    ContentView* first = app.contentView();
    // A QPointer becomes null when its object is destroyed, which is how the test learns that the
    // old content is gone. The plain pointer "first" dangles from then on and must not be used
    // after the welcome action.
    QPointer<VideoToolsWorkspace> firstTools = first->videoTools();
    first->setSection(WorkspacePage::forTool(VideoTool::gif));
    AppModel* model = app.model();
    model->analysis()->setLinkText(QStringLiteral("https://example.com/clip"));

    // "Welcome to Vantle" brings onboarding back and drops the main content with its tool models.
    app.welcomeAction()->trigger();
    EXPECT_FALSE(onboardingCompleted());
    ASSERT_NE(app.onboarding(), nullptr);
    // Waits instead of checking at once, since the old content may be deleted by the event loop
    // and not inside trigger().
    ASSERT_TRUE(waitUntil([&] { return firstTools.isNull(); }, 10000));

    app.onboarding()->continueButton()->click();
    ASSERT_NE(app.contentView(), nullptr);
    // The earlier content was left on the GIF page, so starting on the download page shows that
    // this is new content and not the old one brought back.
    EXPECT_EQ(app.contentView()->section(), WorkspacePage::download());
    EXPECT_NE(app.contentView()->videoTools(), nullptr);
    // The application's models carry on.
    EXPECT_EQ(app.model(), model);
    EXPECT_EQ(app.model()->analysis()->linkText(), QStringLiteral("https://example.com/clip"));

    // The next run starts straight in the main content.
    VantleApp second(testOptions());
    // The second application is built while the first still lives. It takes its starting page from
    // the shared settings store, where the click on "Get started" set the flag again.
    EXPECT_NE(second.contentView(), nullptr);
    EXPECT_EQ(second.onboarding(), nullptr);
}

TEST_F(AppShellTest, MenusOfferUpdatesAndWelcomeButNoNewWindow)
{
    VantleApp app(testOptions());
    QStringList items;
    // Gathers the texts of all menus into one list, so the test does not depend on which menu
    // holds an item. Every entry of the menu bar must own a menu, because menu() is used without a
    // null check; submenus are not descended into.
    for (QAction* menu : app.menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions())
            items << item->text();
    }
    EXPECT_TRUE(items.contains(QStringLiteral("Check for Updates…")));
    EXPECT_TRUE(items.contains(QStringLiteral("Welcome to Vantle")));
    EXPECT_FALSE(items.contains(QStringLiteral("New Window")));
    // This build has no update feed: the item stays greyed out.
    QCoreApplication::processEvents();
    // Checked after the pending events have run, so an item that queued start-up work had enabled
    // would be noticed.
    EXPECT_FALSE(app.checkForUpdatesAction()->isEnabled());
}

TEST_F(AppShellTest, StartupTaskStartsTheClipboardWatcherOnce)
{
    VantleApp app(testOptions());
    // Building the application does not start the watcher; showing it does, and perhaps only later
    // from the event loop, hence the wait after show().
    EXPECT_FALSE(app.notch()->isStarted());
    app.show();
    ASSERT_TRUE(waitUntil([&] { return app.notch()->isStarted(); }, 10000));
    app.window()->hide();
    app.show(); // shown again: the watcher is not started a second time
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.notch()->isStarted());
}

// A start removes, away from the window's thread, what a copy that ended suddenly left: a temporary folder no
// process holds and a hidden output its run had noted. The user's own files and folders stay.
TEST_F(AppShellTest, StartingRemovesWhatACopyThatEndedSuddenlyLeft)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString temporary = root.filePath(QStringLiteral("tmp"));
    const QString downloads = root.filePath(QStringLiteral("Downloads"));
    const QString notes = root.filePath(QStringLiteral("state/Vantle/unfinished"));
    // The clean-up must tell its own leftovers from the user's files by name. Here the leftovers
    // carry an upper-case UUID without braces, while "VantleTools-kept" and ".Vantle-notes.webm"
    // share the prefix but have no UUID, and have to stay.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString leftFolder = temporary + QStringLiteral("/VantleTools-") + uuid;
    const QString leftOutput = downloads + QStringLiteral("/.Vantle-") + uuid + QStringLiteral(".webm");
    const QString userHidden = downloads + QStringLiteral("/.Vantle-notes.webm");
    const QString userFolder = temporary + QStringLiteral("/VantleTools-kept");
    for (const QString& folder : {leftFolder, downloads, notes, userFolder})
        ASSERT_TRUE(QDir().mkpath(folder));
    // Reports success only when the file opened and every byte was accepted. The file is closed
    // when the lambda returns, so the test itself does not keep the lock file open.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The ended copy's lock file, which nobody holds any more, and its note of the hidden output.
    ASSERT_TRUE(write(leftFolder + QStringLiteral("/.lock"), {}));
    ASSERT_TRUE(write(leftFolder + QStringLiteral("/result.mp4"), "result"));
    ASSERT_TRUE(write(leftOutput, "partial"));
    ASSERT_TRUE(write(userHidden, "mine"));
    // The note is one line of JSON that gives the hidden output's full path and a time in
    // milliseconds. The time is set 60000 ms, one minute, before now, so the note comes from the
    // past when the application starts.
    ASSERT_TRUE(write(notes + QLatin1Char('/') + uuid + QStringLiteral(".entry"),
                      QStringLiteral("{\"path\":\"%1\",\"since\":%2}\n")
                          .arg(leftOutput)
                          .arg(QDateTime::currentMSecsSinceEpoch() - 60000)
                          .toUtf8()));

    const QByteArray oldTemporary = qgetenv("TMPDIR");
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    // The variables belong to the whole process, so they are put back even when the test returns
    // early. Locals are destroyed in reverse order: the application goes first, then the variables
    // are restored, then the temporary root is removed, so the application never outlives the
    // folders it was pointed at.
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", oldTemporary);
        qputenv("XDG_STATE_HOME", oldState);
    });
    // Both variables must be set before the application is built, because building it is what
    // starts the clean-up; this test never shows the window.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath(QStringLiteral("state"))));
    VantleApp app(testOptions());
    // The removal runs on another thread, so both leftovers are awaited together, for up to 20
    // seconds.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(leftFolder) && !QFileInfo::exists(leftOutput); }, 20000));
    EXPECT_TRUE(QDir(notes).isEmpty());
    EXPECT_TRUE(QFileInfo(userFolder).isDir());
    // Comparing the whole listing shows that the user's file stayed and that nothing else was
    // left. QDir::Hidden is needed because names that start with a dot are otherwise passed over.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".Vantle-notes.webm")});
}

TEST_F(AppShellTest, MissingLogoFallsBackToTheSymbolAndTheNameAlone)
{
    appresources::setLogoPathForTesting(QStringLiteral("/nonexistent/VantleLogo.png"));
    // The logo is optional: a path that cannot be loaded gives no value, and the views have to
    // manage without it.
    EXPECT_FALSE(appresources::logo().has_value());
    OnboardingView onboarding([] {});
    onboarding.resize(900, 640);
    const QImage tile = onboarding.logoTile()->grab().toImage();
    // grab() returns device pixels, so the size is divided by the pixel ratio: at a ratio of 2, an
    // image of 192 by 192 gives the expected 96 by 96.
    EXPECT_EQ(tile.size() / tile.devicePixelRatio(), QSize(96, 96));
    // The symbol is drawn in the primary colour inside the tile; the corners stay empty.
    int inked = 0;
    // Looks at the square from 16 to 79 in both directions, 64 * 64 = 4096 pixels, and counts
    // those that are not fully transparent and are darker than grey 100. More than 200, about a
    // twentieth, must be dark, which a blank tile cannot reach. The test relies on the light
    // theme, where the primary colour is dark.
    for (int y = 16; y < 80; ++y)
        for (int x = 16; x < 80; ++x)
            inked += qAlpha(tile.pixel(x, y)) > 0 && qGray(tile.pixel(x, y)) < 100;
    EXPECT_GT(inked, 200);

    AppModel model;
    TranscriptWorkspace transcript;
    AppUpdateController updates;
    ContentView view(&model, &transcript, &updates);
    EXPECT_EQ(view.sidebar()->footerLogo(), nullptr);
    EXPECT_EQ(view.sidebar()->footerName()->text(), QStringLiteral("Vantle"));

    appresources::setLogoPathForTesting(QStringLiteral(":/VantleLogo.png"));
    ASSERT_TRUE(appresources::logo().has_value());
    // A second view is built for the restored logo; the test does not ask the first one to pick it
    // up.
    ContentView withLogo(&model, &transcript, &updates);
    EXPECT_NE(withLogo.sidebar()->footerLogo(), nullptr);
}

TEST_F(AppShellTest, SidebarRowsShowTheirPageAndDetailPanel)
{
    // ContentView is given pointers to these three objects, so they are declared before it and
    // destroyed after it. Keep this order in each test that builds a bare view.
    AppModel model;
    TranscriptWorkspace transcript;
    AppUpdateController updates;
    ContentView view(&model, &transcript, &updates);
    view.resize(1100, 700);
    view.show();

    // The five fixed pages are listed by hand and the tools come from allCases(), so a new tool is
    // covered without a change here.
    QList<WorkspacePage> pages{WorkspacePage::download(), WorkspacePage::transcript(), WorkspacePage::converter(),
                               WorkspacePage::recipes(), WorkspacePage::settings()};
    for (VideoTool tool : videotool::allCases())
        pages << WorkspacePage::forTool(tool);
    for (const WorkspacePage& page : pages) {
        SCOPED_TRACE(page.key().toStdString());
        select(&view, page);
        EXPECT_EQ(view.section(), page);
        // Pages and detail panels are found by object name, a prefix followed by the page's key:
        // the recipes page has "page:recipes" beside "detail:recipes".
        EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("page:") + page.key());
        EXPECT_EQ(view.currentDetail()->objectName(), QStringLiteral("detail:") + page.key());
    }
    // The loop ended on the last tool, so this checks a tool's panel: it is not a DetailPanelFrame
    // and the cast gives null. The converter's panel below is one.
    EXPECT_EQ(qobject_cast<DetailPanelFrame*>(view.currentDetail()), nullptr);
    select(&view, WorkspacePage::converter());
    EXPECT_EQ(qobject_cast<DetailPanelFrame*>(view.currentDetail())->title(), QStringLiteral("Output Format"));
    EXPECT_TRUE(view.converterOptionsPanel()->isBarVisible());
    select(&view, WorkspacePage::recipes());
    EXPECT_EQ(view.currentDetail()->objectName(), QStringLiteral("detail:recipes"));
    bool hasHint = false;
    for (QLabel* label : view.currentDetail()->findChildren<QLabel*>())
        hasHint |= label->text() == QStringLiteral("Made for your workflow");
    EXPECT_TRUE(hasHint);

    // No row selected shows the download page and the quality panel.
    view.sidebar()->list()->selectionModel()->clearSelection();
    // The section is empty here and not "download". Falling back to the download page affects only
    // what is shown, so callers of section() must cope with no value.
    EXPECT_FALSE(view.section().has_value());
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("page:download"));
    EXPECT_EQ(view.currentDetail(), view.qualityPanel());
    EXPECT_EQ(view.qualityPanel()->title(), QStringLiteral("Quality"));

    // Sidebar texts and order.
    const QStandardItemModel* rows = view.sidebar()->model();
    EXPECT_EQ(rows->item(0)->text(), QStringLiteral("Download Videos"));
    EXPECT_EQ(rows->item(1)->text(), QStringLiteral("YouTube Video to Text"));
    EXPECT_EQ(rows->item(2)->text(), QStringLiteral("Convert Video"));
    EXPECT_EQ(rows->item(3)->text(), QStringLiteral("Recipes"));
    // The heading is a row of the model too, directly above the first tool. Row numbers therefore
    // do not match the list of pages, and rows are looked up with rowOf().
    EXPECT_EQ(rows->item(view.sidebar()->rowOf(WorkspacePage::forTool(VideoTool::compress)) - 1)->text(),
              QStringLiteral("VIDEO TOOLS"));
    EXPECT_EQ(view.sidebar()->rowOf(WorkspacePage::settings()), rows->rowCount() - 1);
    EXPECT_FALSE(view.otherWorkIsRunning());
    // Every sidebar symbol can be drawn.
    for (const WorkspacePage& page : pages)
        EXPECT_TRUE(symbols::codepoint(page.symbol()).has_value()) << qPrintable(page.symbol());
}

TEST_F(AppShellTest, SidebarAnnouncesOnlyNamedRowsToAssistiveTechnology)
{
    AppModel model;
    TranscriptWorkspace transcript;
    AppUpdateController updates;
    ContentView view(&model, &transcript, &updates);
    view.resize(1100, 700);
    view.show();

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.sidebar()->list());
    ASSERT_NE(list, nullptr);
    QStringList announced;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        ASSERT_NE(child, nullptr);
        // Only children with the list item role count as announced; a child with another role is
        // passed over, and the count below would show it if a named row were among them.
        if (child->role() == QAccessible::ListItem)
            announced << child->text(QAccessible::Name);
    }
    // The four pages, the tools heading, the ten tools and the settings page: no blank spacer items.
    EXPECT_EQ(announced.size(), 4 + 1 + static_cast<int>(videotool::allCases().size()) + 1)
        << qPrintable(announced.join(u'|'));
    for (const QString& name : announced)
        EXPECT_FALSE(name.trimmed().isEmpty()) << qPrintable(announced.join(u'|'));
    EXPECT_EQ(announced.first(), QStringLiteral("Download Videos"));
    EXPECT_EQ(announced.last(),
              view.sidebar()->model()->item(view.sidebar()->rowOf(WorkspacePage::settings()))->text());
    // The room above the tools heading and the settings row is still there.
    const QRect recipes = view.sidebar()->list()->visualRect(
        view.sidebar()->model()->index(view.sidebar()->rowOf(WorkspacePage::recipes()), 0));
    const QRect heading = view.sidebar()->list()->visualRect(
        view.sidebar()->model()->index(view.sidebar()->rowOf(WorkspacePage::forTool(VideoTool::compress)) - 1, 0));
    // QRect::bottom() is top + height - 1, so a row that follows without a gap starts at bottom()
    // + 1: a row with top 100 and height 30 ends at 129 and the next starts at 130. The room above
    // the heading is thus part of the heading's own height, at least 40, and not an item between
    // the two rows.
    EXPECT_EQ(heading.top(), recipes.bottom() + 1);
    EXPECT_GE(heading.height(), 40);
}

TEST_F(AppShellTest, AssistiveTechnologyMeetsNoSymbolCharactersOnAnyPage)
{
    VantleApp app(testOptions());
    app.window()->resize(1100, 760);
    app.show();
    // What a screen reader presents of the window: no icon-font character in any text, no symbol drawn
    // beside a text as an element of its own, and every button named.
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        int elements = 0;
        // The walk starts at the window, so it covers the sidebar, the page and the detail panel
        // together, each time check() runs.
        vantle::test::forEachPresentedElement(app.window(), [&](QAccessibleInterface* element) {
            ++elements;
            const QString described = vantle::test::describe(element);
            // An icon character could reach a screen reader through any of these three texts, so a
            // clean name alone is not enough.
            for (QAccessible::Text text : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                EXPECT_FALSE(vantle::test::hasPrivateUseCharacter(element->text(text))) << qPrintable(described);
            EXPECT_EQ(qobject_cast<SymbolView*>(element->object()), nullptr) << qPrintable(described);
            if (element->role() == QAccessible::Button || element->role() == QAccessible::ButtonMenu) {
                EXPECT_FALSE(element->text(QAccessible::Name).trimmed().isEmpty()) << qPrintable(described);
            }
        });
        // Guards against a walk that finds next to nothing, in which case the checks above would
        // pass without having looked at anything.
        EXPECT_GT(elements, 10);
    };
    ASSERT_NE(app.onboarding(), nullptr);
    check("onboarding");
    app.onboarding()->continueButton()->click();
    ContentView* view = app.contentView();
    ASSERT_NE(view, nullptr);

    QList<WorkspacePage> pages{WorkspacePage::download(), WorkspacePage::transcript(), WorkspacePage::converter(),
                               WorkspacePage::recipes(), WorkspacePage::settings()};
    for (VideoTool tool : videotool::allCases())
        pages << WorkspacePage::forTool(tool);
    for (const WorkspacePage& page : pages) {
        view->setSection(page);
        // Lets the page change settle before the walk, so that the walk meets the new page's
        // elements.
        QCoreApplication::processEvents();
        // The buffer behind qPrintable() lives until the end of this statement, which is long
        // enough because check() uses the pointer only while it runs.
        check(qPrintable(page.title()));
    }

    // The download page with an analysed video.
    view->setSection(WorkspacePage::download());
    app.model()->analysis()->setLinkText(QStringLiteral("https://example.com/clip"));
    app.model()->analysis()->analyze(false);
    // The analysis answers through the event loop. Elements that appear only with a video are not
    // there on the first pass over the download page, which is why it is checked a second time.
    ASSERT_TRUE(waitUntil([&] { return app.model()->analysis()->video().has_value(); }, 10000));
    QCoreApplication::processEvents();
    check("analysed video");
}

TEST_F(AppShellTest, SidebarRowsShowProcessingWhileTheirToolRuns)
{
    AppModel model;
    TranscriptWorkspace transcript;
    AppUpdateController updates;
    ContentView view(&model, &transcript, &updates);
    view.resize(1100, 700);
    view.show();
    Sidebar* sidebar = view.sidebar();
    QWidget* viewport = sidebar->list()->viewport();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sidebar->list());
    ASSERT_NE(list, nullptr);
    const auto description = [&](VideoTool tool) {
        QAccessibleInterface* row = list->child(sidebar->rowOf(WorkspacePage::forTool(tool)));
        return row ? row->text(QAccessible::Description) : QStringLiteral("<none>");
    };
    // The dot is drawn in the primary colour on the sidebar's light material.
    const auto dotIsDrawn = [&](VideoTool tool) {
        // The grabbed image is in device pixels while the dot's rectangle is in widget
        // coordinates, so the centre is scaled: at a ratio of 2, point (10, 20) is read at (20,
        // 40). A grey value below 120 counts as the dot; the bare sidebar is lighter.
        const QImage image = viewport->grab().toImage();
        const QPoint centre = sidebar->runningDotRect(tool).center();
        return qGray(image.pixel(centre * image.devicePixelRatio())) < 120;
    };

    // Two tools run at once through stand-in runners that only keep their completion.
    QMap<VideoTool, VideoToolsService::CompletedCallback> completions;
    const QList<VideoTool> running{VideoTool::speed, VideoTool::removeAudio};
    for (VideoTool tool : running) {
        VideoToolsModel* tools = view.videoTools()->model(tool);
        // The runner starts no process. It stores its completion and returns, so the run stays in
        // progress until the test calls that completion; this lets the test decide when, in which
        // order and how each run ends.
        tools->setRunner([&completions, tool](const VideoToolRequest&, QObject*, VideoToolsService::LaunchedCallback,
                                              VideoToolsService::ProgressCallback,
                                              VideoToolsService::CompletedCallback completed) {
            completions.insert(tool, std::move(completed));
        });
        // The input has to be there before start(). The check below prints the run's error if the
        // run did not begin.
        tools->setInputs({QStringLiteral("/videos/clip.mp4")});
        tools->start();
        ASSERT_TRUE(tools->run()->isRunning()) << tools->run()->error().toStdString();
    }
    // A loop of its own, after both tools have started, so that the two dots are seen at the same
    // time and one run does not take over the other's.
    for (VideoTool tool : running) {
        SCOPED_TRACE(videotool::title(tool).toStdString());
        EXPECT_TRUE(sidebar->showsRunningDot(tool));
        EXPECT_TRUE(dotIsDrawn(tool));
        EXPECT_EQ(description(tool), QStringLiteral("Processing"));
    }
    EXPECT_FALSE(sidebar->showsRunningDot(VideoTool::gif));
    // An idle tool still has a place for its dot, so the same pixel can be read there and must be
    // light.
    EXPECT_FALSE(dotIsDrawn(VideoTool::gif));
    EXPECT_EQ(description(VideoTool::gif), QString());

    // The dot's help text.
    const QPoint dot = sidebar->runningDotRect(VideoTool::speed).center();
    // A help event carries the position twice, in the viewport's coordinates and on the screen. It
    // goes to the viewport because that is where an item view receives mouse and help events.
    QHelpEvent help(QEvent::ToolTip, dot, viewport->mapToGlobal(dot));
    QCoreApplication::sendEvent(viewport, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Processing"));
    // The tooltip belongs to the whole application, so it is taken down before the test goes on.
    QToolTip::hideText();

    // Runs that end while another page is shown take their dot with them, whether they succeed or fail.
    select(&view, WorkspacePage::settings());
    // A result with an output path and a null exception pointer stands for success. The dot must
    // be gone directly after the call, with no events run in between.
    completions.value(VideoTool::speed)(VideoToolResult{{QStringLiteral("/videos/clip - Speed.mp4")}, nullptr});
    EXPECT_FALSE(sidebar->showsRunningDot(VideoTool::speed));
    EXPECT_FALSE(dotIsDrawn(VideoTool::speed));
    EXPECT_EQ(description(VideoTool::speed), QString());
    EXPECT_TRUE(dotIsDrawn(VideoTool::removeAudio));
    // The failing run carries an exception and no outputs. It ends second, so the checks above
    // could also show that ending one run leaves the other's dot alone.
    completions.value(VideoTool::removeAudio)(
        VideoToolResult{{}, std::make_exception_ptr(std::runtime_error("ffmpeg failed"))});
    EXPECT_FALSE(dotIsDrawn(VideoTool::removeAudio));
    EXPECT_EQ(description(VideoTool::removeAudio), QString());
}

TEST_F(AppShellTest, PagesPlugInThroughFactoriesAndSetPage)
{
    AppModel model;
    TranscriptWorkspace transcript;
    AppUpdateController updates;
    PageFactories factories;
    int made = 0;
    // Plain labels are enough as pages, since their text tells which factory made them. The
    // counter shows when the page is made: it is already 1 after construction, before any section
    // is chosen.
    factories.download = [&](ContentView&) {
        ++made;
        return new QLabel(QStringLiteral("download page"));
    };
    factories.toolOptions = [](ContentView&, VideoTool tool) { return new QLabel(videotool::title(tool)); };
    ContentView view(&model, &transcript, &updates, factories);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(qobject_cast<QLabel*>(view.currentPage())->text(), QStringLiteral("download page"));
    view.setSection(WorkspacePage::forTool(VideoTool::merge));
    EXPECT_EQ(qobject_cast<QLabel*>(view.currentDetail())->text(), QStringLiteral("Merge Videos"));
    // Puts a ready widget in place of the settings page, for which no factory was given, and does
    // so before that page is first opened.
    view.setPage(WorkspacePage::settings(), new QLabel(QStringLiteral("settings page")));
    view.setSection(WorkspacePage::settings());
    EXPECT_EQ(qobject_cast<QLabel*>(view.currentPage())->text(), QStringLiteral("settings page"));
    view.setSection(WorkspacePage::download());
    EXPECT_EQ(made, 1); // made once, kept while the view lives
}

TEST_F(AppShellTest, DownloaderRequestsAfterListeningStartsReturnToDownload)
{
    AppModel model;
    model.requestDownloader(); // present before the view listens: not a request for it
    TranscriptWorkspace transcript;
    AppUpdateController updates;
    ContentView view(&model, &transcript, &updates);
    view.setSection(WorkspacePage::settings());
    // Gives a request that had been queued before the view existed the chance to arrive; the view
    // must still be on the settings page afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.section(), WorkspacePage::settings());

    model.requestDownloader();
    // No events are run after the request, so the view has to react within the call itself. Page,
    // detail panel and sidebar selection must all move together.
    EXPECT_EQ(view.section(), WorkspacePage::download());
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("page:download"));
    EXPECT_EQ(view.currentDetail(), view.qualityPanel());
    EXPECT_EQ(view.sidebar()->selection(), WorkspacePage::download());
    model.requestDownloader(); // twice in a row: stays on download
    EXPECT_EQ(view.section(), WorkspacePage::download());

    view.setSection(WorkspacePage::forTool(VideoTool::speed));
    model.requestDownloader();
    EXPECT_EQ(view.section(), WorkspacePage::download());
}

// The settings folder on a nearly full disk: a run that changes nothing leaves the file as it was; a run
// whose changes cannot be saved keeps them for itself, leaves the file as it was and says so once.
TEST_F(AppShellTest, SettingsThatCannotBeSavedAreKeptForTheRunAndReportedOnce)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::SmallDisk disk(512 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString folder = disk.path() + QStringLiteral("/config/Vantle");
    const QString file = folder + QStringLiteral("/settings.dat");
    platform::SettingsStore::useFile(file);
    // Declared after the disk, so it runs first and moves the shared store off the small disk
    // before that disk goes away. The applications built below are destroyed earlier still.
    const auto restoreSettings = qScopeGuard([] { TestEnvironment::useFreshSettings(); });
    auto& store = platform::SettingsStore::shared();
    QList<DownloadRecipe> recipes;
    for (const char* name : {"Small & light", "Podcasts", "Lectures"}) {
        DownloadRecipe recipe;
        recipe.name = QString::fromUtf8(name);
        recipe.folderPath = TestEnvironment::home();
        recipes << recipe;
    }
    // With onboarding marked as done, contentView() exists from the start, and the code below uses
    // it without a check.
    store.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    store.setValue(QStringLiteral("downloadRecipes.v1"), RecipeStore::encode(recipes));
    store.setValue(QStringLiteral("defaultDownloadRecipe"), uuidText(recipes[1].id));
    store.setValue(QStringLiteral("downloadDirectory"), TestEnvironment::home());
    // These 12000 bytes exceed the 4096 left free below, so the disk has no room for a second copy
    // of the values next to the first.
    store.setValue(QStringLiteral("youtubeProfileBookmark"), QByteArray(12000, 'b'));
    const auto state = [&] { return vantle::test::fileState(file); };
    // Taken while there is still room, as the reference for the later comparisons: the file must
    // keep this state through both runs.
    const auto before = state();
    ASSERT_TRUE(disk.leaveFree(4096));

    // findChildren() also returns boxes that are closed but not yet deleted, so only the visible
    // ones count as shown.
    const auto notices = [](VantleApp& app) {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : app.window()->findChildren<QMessageBox*>()) {
            if (box->isVisible())
                shown << box;
        }
        return shown;
    };
    {
        // The inner scope ends this application before the comparison, so anything it writes while
        // shutting down is covered as well.
        VantleApp app(testOptions());
        app.show();
        app.contentView()->setSection(WorkspacePage::recipes());
        vantle::test::processEventsFor(50);
        EXPECT_EQ(app.model()->recipeSelection()->recipes(), recipes);
        EXPECT_TRUE(notices(app).isEmpty());
    }
    EXPECT_EQ(state(), before);

    // Now nothing at all is free. The second run is quiet at first too, since the notice is due to
    // a change that fails to be saved and not to the full disk as such.
    ASSERT_TRUE(disk.leaveFree(0));
    VantleApp app(testOptions());
    app.show();
    app.contentView()->setSection(WorkspacePage::recipes());
    vantle::test::processEventsFor(50);
    EXPECT_TRUE(notices(app).isEmpty());
    DownloadRecipe added;
    added.name = QStringLiteral("Fourth");
    added.folderPath = TestEnvironment::home();
    app.model()->recipeSelection()->saveRecipe(added);
    // The first change brings up the notice, which may come from the event loop, so it is awaited
    // before the count is checked.
    ASSERT_TRUE(waitUntil([&] { return !notices(app).isEmpty(); }, 10000));
    ASSERT_EQ(notices(app).size(), 1);
    QPointer<QMessageBox> box = notices(app).first();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Settings cannot be saved"));
    // The text contains a folder path. As plain text, characters such as < and & in it are shown
    // as they are and not read as markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("Settings cannot be saved\n\nVantle cannot save its settings: the disk is "
                                          "full, there is no space left in \u201c%1\u201d. Changes made now are kept "
                                          "until Vantle quits. Free some space to keep them.")
                               .arg(folder));
    box->buttons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return box.isNull(); }, 10000));

    // More changes that cannot be saved: kept for the run, and nothing more is said.
    app.model()->recipeSelection()->deleteRecipe(recipes[0]);
    app.model()->recipeSelection()->setDefaultRecipeID(added.id);
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    vantle::test::processEventsFor(50);
    EXPECT_TRUE(notices(app).isEmpty());
    // The changes live in memory: the first recipe is gone, and the new one follows the two that
    // remain, in the order of saving.
    EXPECT_EQ(app.model()->recipeSelection()->recipes(), (QList<DownloadRecipe>{recipes[1], recipes[2], added}));
    EXPECT_EQ(app.model()->recipeSelection()->defaultRecipeID(), added.id);
    EXPECT_TRUE(Theme::shared().isDark());
    // All four changes were refused by the disk, yet the file is as it was before the first run; a
    // partly written store would show here.
    EXPECT_EQ(state(), before);
}

TEST_F(AppShellTest, OpenDownloaderRestoresTheWindowOnTheDownloadPage)
{
    // Must be stored before the application is built, because that is when it chooses between
    // onboarding and the main content.
    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    VantleApp app(testOptions());
    app.show();
    app.contentView()->setSection(WorkspacePage::recipes());
    app.window()->showMinimized();
    // One call has to undo two things: the window is minimised and another page is open.
    app.openDownloader();
    EXPECT_FALSE(app.window()->isMinimized());
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_EQ(app.contentView()->section(), WorkspacePage::download());
}

TEST_F(AppShellTest, ColumnsKeepTheirWidthLimits)
{
    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    VantleApp app(testOptions());
    QSplitter* splitter = app.contentView()->splitter();
    app.show();
    auto drag = [&](int handle, int dx) {
        // QSplitter's handle 1 lies between the sidebar and the page, handle 2 between the page
        // and the detail column. A positive dx thus widens the sidebar on handle 1, while on
        // handle 2 a negative dx widens the detail column.
        QSplitterHandle* h = splitter->handle(handle);
        const QPoint start = h->rect().center();
        // Moves in ten steps, for a dx of 400 at 40, 80 and so on up to 400. The positions are
        // relative to the handle, which shifts during the drag, so the checks look at limits and
        // not at exact widths.
        QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(h, start + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
    };
    // Tries the smallest window allowed and a very wide one, since the columns compete for room in
    // the first and have plenty in the second.
    for (const QSize windowSize : {QSize(940, 610), QSize(2200, 900)}) {
        app.window()->resize(windowSize);
        vantle::test::processEventsFor(50);
        // Drag the sidebar wider and the detail column wider than they may go, then both narrower.
        drag(1, 400);
        drag(2, -900);
        QList<int> sizes = splitter->sizes();
        SCOPED_TRACE(testing::Message() << windowSize.width() << ": " << sizes[0] << " " << sizes[1] << " "
                                        << sizes[2]);
        // In the 940 wide window the two upper limits, 225 + 350 = 575, would leave 365 for the
        // page, less than its 400. So both side columns cannot reach their limit there, and they
        // are checked only as upper bounds.
        EXPECT_LE(sizes[0], 225);
        EXPECT_GE(sizes[1], 400);
        EXPECT_LE(sizes[2], 350);
        drag(1, -400);
        drag(2, 900);
        sizes = splitter->sizes();
        // The lower limits add up to 175 + 400 + 245 = 820 and fit into 940, so all three can hold
        // at either size. The trace printed on a failure here still shows the sizes after the
        // first pair of drags.
        EXPECT_GE(sizes[0], 175);
        EXPECT_GE(sizes[1], 400);
        EXPECT_GE(sizes[2], 245);
    }
    // Asks for less than the window's minimum; Qt then holds the window at 940 by 610.
    app.window()->resize(600, 400);
    vantle::test::processEventsFor(50);
    EXPECT_GE(app.window()->width(), 940);
    EXPECT_GE(app.window()->height(), 610);
}

TEST_F(AppShellTest, QualityBarShowsOnlyWithAnAnalysedVideo)
{
    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    VantleApp app(testOptions());
    DetailPanelFrame* quality = app.contentView()->qualityPanel();
    EXPECT_FALSE(quality->isBarVisible());
    app.model()->analysis()->setLinkText(QStringLiteral("https://example.com/watch/1"));
    app.model()->analysis()->analyze(false);
    ASSERT_TRUE(waitUntil([&] { return app.model()->analysis()->video().has_value(); }, 30000));
    EXPECT_TRUE(quality->isBarVisible());
    // Analysing an empty link clears the former video, and with it the reason for the bar.
    app.model()->analysis()->setLinkText(QString());
    app.model()->analysis()->analyze(false);
    ASSERT_TRUE(waitUntil([&] { return !app.model()->analysis()->video().has_value(); }, 30000));
    EXPECT_FALSE(quality->isBarVisible());
}

TEST_F(AppShellTest, AppearanceSettingSwitchesTheSchemeAtOnce)
{
    VantleApp app(testOptions());
    EXPECT_FALSE(Theme::shared().isDark()); // first run: light
    // Only the exact text "dark" turns the dark scheme on; an empty value, other capitals and
    // unknown names give light. "dark" comes a second time after "Dark", so the rejected value is
    // shown not to block a later switch.
    for (const auto& [value, dark] : std::initializer_list<std::pair<const char*, bool>>{
             {"dark", true}, {"light", false}, {"", false}, {"Dark", false}, {"dark", true}, {"sepia", false}}) {
        platform::SettingsStore::shared().setValue(QStringLiteral("appearance"), QString::fromLatin1(value));
        // Checked with no events run since setValue(), so the theme has to follow within the call.
        EXPECT_EQ(Theme::shared().isDark(), dark) << value;
    }
}

TEST_F(AppShellTest, UnreadableSettingsAreKeptAndReportedOnceAfterStartUp)
{
    // An earlier run's store, with its first bytes overwritten since.
    const QString file = TestEnvironment::settingsFile();
    auto& store = platform::SettingsStore::shared();
    store.setValue(QStringLiteral("hasCompletedOnboarding"), true);
    store.setValue(QStringLiteral("downloadDirectory"), TestEnvironment::home());
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    // Moves the store to another file, so the damage below is done behind its back. The path was
    // read before this call because the store's file changes with it.
    TestEnvironment::useFreshSettings();
    QByteArray damaged;
    {
        QFile stored(file);
        // ReadWrite does not truncate: the eight bytes replace the start of the file and the rest
        // stays, so the file exists and has content but cannot be read as settings.
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        stored.write(QByteArray(8, '\0'));
        ASSERT_TRUE(stored.seek(0));
        // Keeps the damaged bytes for the comparison at the end. The file is closed at the end of
        // this scope, before the store opens it.
        damaged = stored.readAll();
    }
    platform::SettingsStore::useFile(file);

    VantleApp app(testOptions());
    // The damaged file said that onboarding was done and the scheme was dark. Onboarding and a
    // light theme show that neither value got through.
    EXPECT_NE(app.onboarding(), nullptr); // default settings
    EXPECT_FALSE(Theme::shared().isDark());
    const auto notices = [&] {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : app.window()->findChildren<QMessageBox*>()) {
            if (box->isVisible())
                shown << box;
        }
        return shown;
    };
    EXPECT_TRUE(notices().isEmpty()); // not before start-up
    app.show();
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }, 10000));

    const QFileInfo info(file);
    const QStringList kept =
        info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::Hidden);
    // The part of the name after ".unreadable-" is left open, so the copy is found by pattern;
    // exactly one may exist.
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    const QString keptPath = info.dir().absoluteFilePath(kept.first());

    ASSERT_EQ(notices().size(), 1);
    QPointer<QMessageBox> box = notices().first();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Settings could not be read"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("Settings could not be read\n\nVantle could not read its settings and "
                                          "started with default settings. The unreadable file was kept as %1.")
                               .arg(keptPath));
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("OK"));
    box->buttons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return box.isNull(); }, 10000));

    // Shown again, the window says nothing more.
    app.window()->hide();
    app.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(notices().isEmpty());

    // "Get started" starts a new store and leaves the kept copy as it was.
    ASSERT_NE(app.onboarding(), nullptr);
    // This writes to the store for the first time since the failed reading, and so is the moment
    // at which the kept copy could be overwritten.
    app.onboarding()->continueButton()->click();
    EXPECT_TRUE(onboardingCompleted());
    QFile keptFile(keptPath);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    // Compares the bytes and not just the existence: the kept copy must be the damaged file
    // unchanged.
    EXPECT_EQ(keptFile.readAll(), damaged);

    // The next run reads the new store and has nothing to report.
    platform::SettingsStore::useFile(file);
    // The store was just pointed at its file again, so this application starts from what is on
    // disk, as a new process would, and not from values still in memory.
    VantleApp next(testOptions());
    next.show();
    QCoreApplication::processEvents();
    EXPECT_NE(next.contentView(), nullptr);
    // Counts hidden boxes too, which is stricter than notices(): no message box may even have been
    // made.
    EXPECT_TRUE(next.window()->findChildren<QMessageBox*>().isEmpty());
}
