// The trim tool in a real window under Xvfb with the real player and the real ffmpeg: choose a clip in
// "Trim & Split", move the playhead on the timeline, set in and out from it, run, and find an output of
// the selected length in the chosen folder.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"

#include "app/ContentView.h"
#include "app/Sidebar.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "engine/ffmpeg/ConversionService.h"
#include "pages/MainWindowPages.h"
#include "platform/DesktopServices.h"
#include "platform/SettingsStore.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "tools/VideoToolsWorkspace.h"
#include "ui/AccessibilitySettings.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "views/tools/EditorPreviewPanel.h"
#include "views/tools/EditorRangeControls.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/EditorTimelineStrip.h"
#include "views/tools/ToolActivityCard.h"
#include "views/tools/ToolsEmptyState.h"
#include "views/tools/VideoEditorPanel.h"
#include "views/tools/VideoToolsView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using vantle::test::waitUntil;

namespace {

// The file and folder panels answer with the test's clip and output folder, as a person would choose them.
class ChosenPanels final : public platform::DesktopServices {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override { return folder; }
    std::optional<QString> chooseFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QStringList> chooseFiles(const QString&, bool) override { return files; }
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }

    std::optional<QStringList> files;
    std::optional<QString> folder;
};

void clickOn(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 20000))
        << qPrintable(button->text()) << (button->isVisible() ? " is disabled" : " is hidden");
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Clicks the timeline's strip where it shows the given time.
void clickTimelineAt(EditorTimelineStrip* strip, double seconds, double duration)
{
    const double x = strip->toWidget(seconds / duration * strip->stripWidth());
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(int(x + 0.5), strip->height() / 2));
}

} // namespace

TEST(ToolsTrimEndToEndTest, TrimsTheChosenRangeInARealWindow)
{
    vantle::test::TestEnvironment::useFreshSettings();
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    QTemporaryDir outputs;
    ASSERT_TRUE(outputs.isValid());

    // A 6 s clip with a key frame every frame, so the player lands on the exact time asked.
    const QString clip = editortest::make(
        QStringLiteral("trim-window-6s.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=320x180:rate=25:duration=6"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-g"),
         QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});

    auto panels = std::make_shared<ChosenPanels>();
    panels->files = QStringList{clip};
    panels->folder = outputs.path();
    platform::DesktopServices::setShared(panels);
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());
    mainwindowpages::installAsDefault();
    {
        VantleApp app;
        app.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window(), 20000));
        ContentView* content = app.contentView();
        ASSERT_NE(content, nullptr);

        // Trim & Split in the sidebar.
        Sidebar* sidebar = content->sidebar();
        const QModelIndex row =
            sidebar->model()->index(sidebar->rowOf(WorkspacePage::forTool(VideoTool::trimSplit)), 0);
        QListView* list = sidebar->list();
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row).center());
        VideoToolsView* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            page = app.window()->findChild<VideoToolsView*>();
            return page && page->isVisible();
        }));
        VideoToolsModel& model = page->model();
        ASSERT_EQ(model.selected(), VideoTool::trimSplit);

        // Choose the clip and the output folder through the panels.
        clickOn(page->emptyState()->chooseButton());
        ASSERT_EQ(model.inputs(), QStringList{clip});
        clickOn(app.window()->findChild<QPushButton*>(QStringLiteral("changeFolder")));
        ASSERT_EQ(model.outputDirectory(), outputs.path());

        // The preview loads in the real player.
        VideoEditorModel& editor = *model.editor();
        ASSERT_TRUE(
            waitUntil([&] { return page->editorPanel() && editor.canPlay() && editor.duration() > 5.9; }, 60000))
            << "preview error: " << qPrintable(editor.previewError());
        EditorRangeControls* range = nullptr;
        EditorTimeline* timeline = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            range = page->editorPanel()->rangeControls();
            timeline = page->editorPanel()->preview()->timeline();
            return range && range->isVisible() && timeline && timeline->isVisible();
        }));
        page->scrollArea()->ensureWidgetVisible(range);

        // In at about 1.5 s, out at about 4 s, each from the playhead moved on the timeline.
        clickTimelineAt(timeline->strip(), 1.5, editor.duration());
        ASSERT_TRUE(waitUntil([&] { return qAbs(editor.time() - 1.5) < 0.15; })) << editor.time();
        clickOn(range->setInButton());
        const double in = model.editing()->rangeStart();
        EXPECT_NEAR(in, 1.5, 0.15);
        clickTimelineAt(timeline->strip(), 4.0, editor.duration());
        ASSERT_TRUE(waitUntil([&] { return qAbs(editor.time() - 4.0) < 0.15; })) << editor.time();
        clickOn(range->setOutButton());
        const double out = model.editing()->rangeEnd();
        EXPECT_NEAR(out, 4.0, 0.15);

        // Run, as the options column's button says.
        auto* run = app.window()->findChild<QPushButton*>(QStringLiteral("runButton"));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->text(), QStringLiteral("Trim video"));
        clickOn(run);
        ASSERT_TRUE(waitUntil(
            [&] {
                return !model.run()->isRunning() &&
                       (!model.run()->results().isEmpty() || !model.run()->error().isEmpty());
            },
            120000));
        ASSERT_TRUE(model.run()->error().isEmpty()) << qPrintable(model.run()->error());
        ASSERT_EQ(model.run()->results().size(), 1);
        const QString output = model.run()->results().first();
        EXPECT_EQ(QFileInfo(output).absolutePath(), QDir(outputs.path()).absolutePath());
        EXPECT_TRUE(QFileInfo::exists(output));
        EXPECT_TRUE(QFileInfo::exists(clip)) << "the original stays";

        // The page shows the result, and the output has the selected length.
        ASSERT_TRUE(waitUntil([&] { return page->activityCard() && page->activityCard()->isVisible(); }));
        EXPECT_EQ(page->activityCard()->resultsTitle()->text(), QStringLiteral("Ready"));
        const ConversionMediaInfo info = ConversionService::inspect(output);
        ASSERT_TRUE(info.duration.has_value());
        EXPECT_NEAR(*info.duration, out - in, 0.1);

        // The window as the user sees it now, for a person to look at.
        QDir().mkpath(QStringLiteral(VANTLE_SCREENSHOT_DIR));
        app.window()->grab().save(QStringLiteral(VANTLE_SCREENSHOT_DIR "/tools-trim-window.png"));
    }
    platform::DesktopServices::setShared(nullptr);
    AccessibilitySettings::shared().clearForced();
}

// A GUI application that ends with _Exit once every test has run and the test environment is gone, so
// LeakSanitizer does not check for leaks at exit. The real player loads the system's sound back ends
// through GStreamer; without a sound device or server they leave allocations behind in modules without
// names or frame information, which no suppression can name, and their threads winding down now and then
// crash LeakSanitizer's thread tracer (as in the backend's own tests). Our code's leaks stay caught by the
// page, tool and editor tests, which run without the real player.
int main(int argc, char** argv)
{
    const int result =
        vantle::test::runTestMain(argc, argv, [](int& count, char** values) -> std::unique_ptr<QCoreApplication> {
            return std::make_unique<QApplication>(count, values);
        });
    std::fflush(nullptr);
    std::_Exit(result);
}
