// The editor preview panel offscreen over a real editor model with a fake player, and the playback
// options each tool asks of the preview.
#include "EditorTestMedia.h"
#include "FakePlayerEditorTest.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "ui/GlassSurface.h"
#include "ui/SecondaryButton.h"
#include "views/tools/EditorCropOverlay.h"
#include "views/tools/EditorErrorOverlay.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorLoadingOverlay.h"
#include "views/tools/EditorPlaybackOptions.h"
#include "views/tools/EditorPlayerArea.h"
#include "views/tools/EditorPlayerView.h"
#include "views/tools/EditorPreviewPanel.h"
#include "views/tools/EditorRangeHandle.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/EditorTimelineStrip.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace editortest;
using vantle::test::waitUntil;
using Loop = VideoEditorModel::LoopRange;

namespace {

// Feeds the function plain values, with no player or panel, so each row isolates one rule for
// looping, muting or rate.
TEST(EditorPlaybackOptions, PerTool)
{
    // Stands for a range field that could not be read. Comparisons with NaN are false, so a check
    // written as "start is not below end" must not let it through as a loop.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        VideoTool tool;
        bool selectsRange, loopSelection;
        // Several rows pass a speed of 1.5, yet only the speed tool expects 1.5 back; the others
        // must preview at 1.0. The end is limited to the duration: 2 to 50 on a 10 s clip loops 2
        // to 10, while 10 to 50 shrinks to nothing and gives no loop.
        double speed, duration, start, end;
        // The expected values are, in order, the loop range, muted and the rate.
        EditorPlaybackOptions options;
    } cases[] = {
        {"compress", VideoTool::compress, false, true, 1.5, 10, 2, 8, {std::nullopt, false, 1.0}},
        {"speed plays at its speed", VideoTool::speed, false, true, 1.5, 10, 2, 8, {std::nullopt, false, 1.5}},
        {"remove audio is muted", VideoTool::removeAudio, false, true, 1.5, 10, 2, 8, {std::nullopt, true, 1.0}},
        {"gif loops muted", VideoTool::gif, true, true, 1.5, 10, 2, 8, {Loop{2, 8}, true, 1.0}},
        {"trim loops the range", VideoTool::trimSplit, true, true, 1, 10, 2, 8, {Loop{2, 8}, false, 1.0}},
        {"loop switched off", VideoTool::trimSplit, true, false, 1, 10, 2, 8, {std::nullopt, false, 1.0}},
        {"split modes do not loop", VideoTool::trimSplit, false, true, 1, 10, 2, 8, {std::nullopt, false, 1.0}},
        {"end past the length loops to the end", VideoTool::gif, true, true, 1, 10, 2, 50, {Loop{2, 10}, true, 1.0}},
        {"start at the length gives no loop", VideoTool::gif, true, true, 1, 10, 10, 50, {std::nullopt, true, 1.0}},
        {"inverted range", VideoTool::gif, true, true, 1, 10, 8, 2, {std::nullopt, true, 1.0}},
        {"unreadable range", VideoTool::gif, true, true, 1, 10, nan, 5, {std::nullopt, true, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editorPlaybackOptions(c.tool, c.selectsRange, c.loopSelection, c.speed, c.duration, c.start, c.end),
                  c.options);
    }
    // The GIF tool selects a range whatever the trim mode, while the trim tool does so only in
    // trimClip.
    EXPECT_TRUE(editorSelectsRange(VideoTool::gif, TrimMode::splitAtMarkers));
    EXPECT_TRUE(editorSelectsRange(VideoTool::trimSplit, TrimMode::trimClip));
    EXPECT_FALSE(editorSelectsRange(VideoTool::trimSplit, TrimMode::splitAtMarkers));
    EXPECT_FALSE(editorSelectsRange(VideoTool::cropResize, TrimMode::trimClip));
}

// Puts a real panel over the base fixture's editor, whose fake player lets a test choose the
// reported duration and size.
class EditorPanelTest : public editortest::FakePlayerEditorTest {
protected:
    void SetUp() override
    {
        // Runs first because the panel is bound to the editor right after it.
        FakePlayerEditorTest::SetUp();
        panel = std::make_unique<EditorPreviewPanel>(*editor);
        panel->resize(700, 700);
        // A child widget reports isVisible() only when its ancestors are shown, so the visibility
        // checks depend on this.
        panel->show();
    }
    // Releases the panel while the editor it refers to still exists.
    void TearDown() override { panel.reset(); }

    // Hides the base method of the same name, fixes the clip and refreshes at once, so tests can
    // read the widgets without waiting.
    void loadPlayable(double duration)
    {
        FakePlayerEditorTest::loadPlayable(lumaClip25(), duration);
        panel->refreshNow();
    }

    std::unique_ptr<EditorPreviewPanel> panel;
};

TEST_F(EditorPanelTest, WithoutAFileTheTransportIsDisabledAndThereIsNoTimeline)
{
    panel->refreshNow();
    // The panel is made active and focused so that a missing focus cannot be why the space bar is
    // ignored.
    QApplication::setActiveWindow(panel.get());
    panel->setFocus();
    EXPECT_EQ(panel->caption()->text(), QStringLiteral("SOURCE PREVIEW"));
    EXPECT_FALSE(panel->transport()->isEnabled());
    EXPECT_EQ(panel->timeText(), QStringLiteral("00:00.00 / 00:00.00"));
    EXPECT_EQ(panel->timeline(), nullptr);
    // The space bar does nothing while the transport is disabled.
    QTest::keyClick(panel.get(), Qt::Key_Space);
    EXPECT_FALSE(editor->isPlaying());
}

TEST_F(EditorPanelTest, TransportPlaysStepsAndShowsTheTime)
{
    // Created before loading, so the count of one covers the timeline built for the new file.
    QSignalSpy timelines(panel.get(), &EditorPreviewPanel::timelineChanged);
    loadPlayable(90);
    EXPECT_TRUE(panel->transport()->isEnabled());
    ASSERT_NE(panel->timeline(), nullptr);
    EXPECT_EQ(timelines.count(), 1);
    EXPECT_TRUE(panel->timeline()->isVisible());

    // The owner updates loop, mute and rate right before the toggle.
    bool playingWhenAsked = true;
    // The slot runs directly during the click and records the state before the toggle. The flag
    // starts as true, so a signal that never came would fail the check too.
    QObject::connect(panel.get(), &EditorPreviewPanel::aboutToTogglePlayback, panel.get(),
                     [&] { playingWhenAsked = editor->isPlaying(); });
    QTest::mouseClick(panel->playButton(), Qt::LeftButton);
    EXPECT_FALSE(playingWhenAsked);
    EXPECT_TRUE(editor->isPlaying());
    // The button's symbol is read after a refresh, which carries the editor's state into the
    // widgets.
    panel->refreshNow();
    EXPECT_EQ(panel->playButton()->symbol(), QStringLiteral("pause.fill"));
    QApplication::setActiveWindow(panel.get());
    panel->setFocus();
    QTest::keyClick(panel.get(), Qt::Key_Space);
    EXPECT_FALSE(editor->isPlaying());

    // At 25 frames per second one step is 0.04 s, so the target is 5.24. The 0.03 tolerance
    // rejects both no step (5.20) and two steps (5.28).
    editor->seek(5.2, false);
    QTest::mouseClick(panel->nextFrameButton(), Qt::LeftButton);
    panel->refreshNow();
    EXPECT_NEAR(editor->time(), 5.2 + 1 / 25.0, 0.03);
    // Built from the editor's actual time because the step is only checked within a tolerance; 90
    // s reads as 01:30.00.
    EXPECT_EQ(panel->timeText(), editorgeometry::editorTime(editor->time()) + QStringLiteral(" / 01:30.00"));
    QTest::mouseClick(panel->previousFrameButton(), Qt::LeftButton);
    EXPECT_NEAR(editor->time(), 5.2, 0.02);
}

TEST_F(EditorPanelTest, HidingThePanelPausesThePreview)
{
    loadPlayable(10);
    editor->togglePlayback();
    // Without this the test would pass on a preview that had never started.
    ASSERT_TRUE(editor->isPlaying());
    panel->hide();
    EXPECT_FALSE(editor->isPlaying());
}

TEST_F(EditorPanelTest, RangeModeRebuildsTheTimelineWithHandles)
{
    loadPlayable(10);
    EXPECT_EQ(panel->timeline()->strip()->startHandle(), nullptr);
    // Created after loading, so it counts only the rebuild caused by the mode change.
    QSignalSpy timelines(panel.get(), &EditorPreviewPanel::timelineChanged);
    panel->setSelectsRange(true);
    ASSERT_EQ(timelines.count(), 1);
    // The timeline is fetched from the panel again because a rebuild may have replaced the earlier
    // object.
    ASSERT_NE(panel->timeline(), nullptr);
    EXPECT_NE(panel->timeline()->strip()->startHandle(), nullptr);
    EXPECT_EQ(panel->timeline()->hintText(), QStringLiteral("Drag handles to select a range"));
    // Unloading removes the timeline.
    editor->clear();
    panel->refreshNow();
    EXPECT_EQ(panel->timeline(), nullptr);
}

TEST_F(EditorPanelTest, CropOverlayShowsOnlyWhileThePreviewPlays)
{
    // Enabled before any file is loaded: the overlay exists at once but stays hidden until there
    // is a picture to crop.
    panel->setCropEnabled(true);
    ASSERT_NE(panel->cropOverlay(), nullptr);
    EXPECT_FALSE(panel->cropOverlay()->isVisible());
    editor->load(fullHdClip());
    player->finishLoading(0.4, true, QSize(1920, 1080));
    // The editor can still be loading after the fake player has reported its result, so the test
    // waits for the editor itself.
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    panel->refreshNow();
    EXPECT_TRUE(panel->cropOverlay()->isVisible());
    // The overlay must cover exactly the player view, or the crop frame would not line up with the
    // picture.
    EXPECT_EQ(panel->cropOverlay()->geometry(), panel->playerArea()->playerView()->geometry());
    panel->setCropEnabled(false);
    // Switching crop off removes the overlay instead of hiding it, and the player area must drop
    // its pointer to it as well.
    EXPECT_EQ(panel->cropOverlay(), nullptr);
    EXPECT_EQ(panel->playerArea()->pictureLayer(), nullptr);
}

} // namespace
