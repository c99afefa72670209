// The editor panel bound to each tool, offscreen over a real tools model and its real editor with a
// fake player: the merge header button, the range and split controls, the clip order (buttons and drag
// and drop), the crop overlay, and the loop, mute and rate the preview is given.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "platform/MainThread.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/SecondaryButton.h"
#include "views/tools/ClipOrderView.h"
#include "views/tools/EditorClipThumbnail.h"
#include "views/tools/EditorClipTile.h"
#include "views/tools/EditorCropOverlay.h"
#include "views/tools/EditorHorizontalStrip.h"
#include "views/tools/EditorMarkerChip.h"
#include "views/tools/EditorPreviewPanel.h"
#include "views/tools/EditorRangeControls.h"
#include "views/tools/EditorSplitControls.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/EditorTimelineStrip.h"
#include "views/tools/VideoEditorPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace editortest;
using vantle::test::waitUntil;
using Loop = VideoEditorModel::LoopRange;

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPointF from, QPointF to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Drops text on a widget the way a drag that ends over it does; true when the drop was taken.
bool dropText(QWidget* target, const QMimeData& data)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QStringList pathsOf(const QList<EditorClipTile*>& tiles)
{
    QStringList paths;
    for (EditorClipTile* tile : tiles)
        paths << tile->path();
    return paths;
}

class EditorPanelBlocksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AccessibilitySettings::shared().clearForced();
        panel.reset();
        model.reset();
        ASSERT_TRUE(platform::WorkerPool::waitForDone(30000));
        QCoreApplication::sendPostedEvents();
    }

    void make(VideoTool tool)
    {
        panel.reset();
        model = std::make_unique<VideoToolsModel>(tool);
        // The run never starts a child: the test only needs the page to be running.
        model->setRunner([](const VideoToolRequest&, QObject*, VideoToolsService::LaunchedCallback,
                            VideoToolsService::ProgressCallback, VideoToolsService::CompletedCallback) {});
        model->setInspector([](const QString&) -> ConversionMediaInfo { throw std::runtime_error("no probe"); });
        model->editor()->setPlayerFactory([this] {
            auto made = std::make_unique<FakePlayer>();
            player = made.get();
            return made;
        });
        panel = std::make_unique<VideoEditorPanel>(*model);
        panel->resize(760, 1100);
        panel->show();
        panel->refreshNow();
    }

    // Chooses the files and lets the player open the one the editor loads with the given length.
    void choose(const QStringList& files, double duration, QSize picture = {})
    {
        model->setInputs(files);
        ASSERT_NE(player, nullptr);
        player->finishLoading(duration, true, picture);
        ASSERT_TRUE(waitUntil([&] { return !model->editor()->isLoading(); }, 20000));
        ASSERT_TRUE(model->editor()->canPlay());
        panel->refreshNow();
    }

    void startRun()
    {
        model->start();
        ASSERT_TRUE(model->run()->isRunning()) << model->run()->error().toStdString();
        panel->refreshNow();
    }

    VideoEditorModel& editor() { return *model->editor(); }

    std::unique_ptr<VideoToolsModel> model;
    FakePlayer* player = nullptr;
    std::unique_ptr<VideoEditorPanel> panel;
};

// ---- which blocks each tool gets

TEST_F(EditorPanelBlocksTest, EachToolGetsItsBlocksOnceThereIsALength)
{
    const struct {
        VideoTool tool;
        bool header, range, split, hint, clips;
    } cases[] = {
        {VideoTool::compress, false, false, false, false, false},
        {VideoTool::trimSplit, false, true, true, false, false},
        {VideoTool::gif, false, true, false, false, false},
        {VideoTool::cropResize, false, false, false, true, false},
        {VideoTool::merge, true, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(videotool::title(c.tool).toStdString());
        make(c.tool);
        auto shown = [](QWidget* w) { return w != nullptr && w->isVisible(); };
        // Nothing to play yet: only the merge tool's clip order shows under the transport.
        EXPECT_EQ(panel->preview()->timeline(), nullptr);
        EXPECT_FALSE(shown(panel->rangeControls()));
        EXPECT_FALSE(shown(panel->splitControls()));
        EXPECT_FALSE(shown(panel->cropHint()));
        EXPECT_EQ(shown(panel->clipOrder()), c.clips);
        EXPECT_EQ(shown(panel->sequenceButton()), c.header);

        choose({lumaClip25()}, 10);
        ASSERT_NE(panel->preview()->timeline(), nullptr);
        EXPECT_EQ(panel->preview()->timeline()->selectsRange(), c.range);
        EXPECT_EQ(shown(panel->rangeControls()), c.range);
        EXPECT_EQ(shown(panel->splitControls()), c.split);
        EXPECT_EQ(shown(panel->cropHint()), c.hint);
        EXPECT_EQ(shown(panel->clipOrder()), c.clips);
        if (c.hint) {
            EXPECT_EQ(panel->cropHint()->text(),
                      QStringLiteral("Drag the frame to reposition. Drag its corner or use Zoom to adjust the crop."));
        }
        TearDown();
    }
}

// ---- loop, mute and rate

TEST_F(EditorPanelBlocksTest, LoopMuteAndRateReachThePlayer)
{
    const struct {
        VideoTool tool;
        std::optional<Loop> loop;
        bool muted;
        double rate;
    } cases[] = {
        {VideoTool::compress, std::nullopt, false, 1.0},   {VideoTool::speed, std::nullopt, false, 1.5},
        {VideoTool::removeAudio, std::nullopt, true, 1.0}, {VideoTool::gif, Loop{0, 5}, true, 1.0},
        {VideoTool::trimSplit, Loop{0, 10}, false, 1.0},   {VideoTool::cropResize, std::nullopt, false, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(videotool::title(c.tool).toStdString());
        make(c.tool);
        choose({lumaClip25()}, 10);
        EXPECT_EQ(editor().loopRange(), c.loop);
        EXPECT_EQ(player->muted, c.muted);
        QTest::mouseClick(panel->preview()->playButton(), Qt::LeftButton);
        ASSERT_TRUE(editor().isPlaying());
        EXPECT_DOUBLE_EQ(player->lastRate, c.rate);
        TearDown();
    }
}

TEST_F(EditorPanelBlocksTest, PlaybackOptionsFollowTheirSettingsAtOnce)
{
    make(VideoTool::speed);
    choose({lumaClip25()}, 10);
    QTest::mouseClick(panel->preview()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(editor().isPlaying());
    model->options()->setSpeed(2.0);
    EXPECT_DOUBLE_EQ(player->lastRate, 2.0); // changed while playing

    make(VideoTool::trimSplit);
    choose({lumaClip25()}, 10);
    model->editing()->setStartText(QStringLiteral("2"));
    model->editing()->setEndText(QStringLiteral("50")); // past the end: loops up to the end of the file
    EXPECT_EQ(editor().loopRange(), (Loop{2, 10}));
    model->options()->setTrimMode(TrimMode::splitAtMarkers);
    EXPECT_EQ(editor().loopRange(), std::nullopt);
    model->options()->setTrimMode(TrimMode::trimClip);
    EXPECT_EQ(editor().loopRange(), (Loop{2, 10}));
    // Unchecking "Loop selection" clears the loop at once; checking it sets it again.
    panel->rangeControls()->loopSwitch()->click();
    EXPECT_FALSE(panel->loopSelection());
    EXPECT_EQ(editor().loopRange(), std::nullopt);
    panel->rangeControls()->loopSwitch()->click();
    EXPECT_EQ(editor().loopRange(), (Loop{2, 10}));
    model->editing()->setStartText(QStringLiteral("10")); // a start at the end loops nothing
    EXPECT_EQ(editor().loopRange(), std::nullopt);
}

// ---- range controls

TEST_F(EditorPanelBlocksTest, RangeControlsSetInAndOutFromThePlayhead)
{
    make(VideoTool::gif);
    choose({lumaClip25()}, 12.5);
    EditorRangeControls* range = panel->rangeControls();
    EXPECT_TRUE(range->isEnabled());
    EXPECT_EQ(range->inText(), QStringLiteral("IN  00:00.00"));
    EXPECT_EQ(range->lengthText(), QStringLiteral("5.00s selected"));
    EXPECT_EQ(range->outText(), QStringLiteral("OUT  00:05.00"));

    editor().seek(2, false);
    QTest::mouseClick(range->setInButton(), Qt::LeftButton);
    editor().seek(4.5, false);
    QTest::mouseClick(range->setOutButton(), Qt::LeftButton);
    EXPECT_EQ(model->editing()->startText(), QStringLiteral("2.000"));
    EXPECT_EQ(model->editing()->endText(), QStringLiteral("4.500"));
    panel->refreshNow();
    EXPECT_EQ(range->inText(), QStringLiteral("IN  00:02.00"));
    EXPECT_EQ(range->lengthText(), QStringLiteral("2.50s selected"));
    EXPECT_EQ(range->outText(), QStringLiteral("OUT  00:04.50"));
    EXPECT_EQ(editor().loopRange(), (Loop{2, 4.5}));

    // An out point before the in point is kept 0.05 s after it (the model clamps).
    editor().seek(1, false);
    QTest::mouseClick(range->setOutButton(), Qt::LeftButton);
    EXPECT_EQ(model->editing()->endText(), QStringLiteral("2.050"));
    // Typed texts show at once; an inverted range reads as nothing selected.
    model->editing()->setStartText(QStringLiteral("3"));
    model->editing()->setEndText(QStringLiteral("3"));
    panel->refreshNow();
    EXPECT_EQ(range->lengthText(), QStringLiteral("0.00s selected"));

    // The timeline's handles write the model too, and the player shows the clamped value.
    model->editing()->setEndText(QStringLiteral("8"));
    Q_EMIT panel->preview()->timeline()->rangeEndRequested(30);
    EXPECT_EQ(model->editing()->endText(), QStringLiteral("12.500"));
    EXPECT_DOUBLE_EQ(editor().time(), 12.5);

    startRun();
    EXPECT_FALSE(range->isEnabled());
    Q_EMIT panel->preview()->timeline()->rangeStartRequested(1);
    EXPECT_EQ(model->editing()->startText(), QStringLiteral("3"));
}

// ---- split controls

TEST_F(EditorPanelBlocksTest, SplitChipsAreAddedAtThePlayheadAndRemoved)
{
    make(VideoTool::trimSplit);
    choose({lumaClip25()}, 10);
    EditorSplitControls* split = panel->splitControls();
    EXPECT_TRUE(split->chips().isEmpty());
    EXPECT_FALSE(split->exportsCaption()->isVisible());
    EXPECT_FALSE(split->clearButton()->isVisible());

    // Never within 0.05 s of either end.
    for (double at : {0.0, 0.05, 9.95}) {
        editor().seek(at, false);
        panel->refreshNow();
        EXPECT_FALSE(split->splitButton()->isEnabled()) << at;
    }
    editor().seek(3, false);
    panel->refreshNow();
    ASSERT_TRUE(split->splitButton()->isEnabled());
    QTest::mouseClick(split->splitButton(), Qt::LeftButton);
    EXPECT_EQ(model->options()->trimMode(), TrimMode::splitAtMarkers);
    editor().seek(1.5, false);
    QTest::mouseClick(split->splitButton(), Qt::LeftButton);
    EXPECT_EQ(model->editing()->splitTimes(), (QList<double>{1.5, 3}));

    // The range controls go; the chips, in order, and the caption come; the timeline marks both.
    panel->refreshNow();
    EXPECT_FALSE(panel->rangeControls()->isVisible());
    ASSERT_EQ(split->chips().size(), 2);
    EXPECT_EQ(split->chips()[0]->timeButton()->text(), QStringLiteral("00:01.50"));
    EXPECT_EQ(split->chips()[1]->timeButton()->text(), QStringLiteral("00:03.00"));
    EXPECT_TRUE(split->chips()[0]->isVisible());
    EXPECT_EQ(split->exportsCaption()->text(), QStringLiteral("Exports 3 separate clips from the full video."));
    EXPECT_TRUE(split->clearButton()->isVisible());
    EXPECT_EQ(panel->preview()->timeline()->strip()->markers(), (QList<double>{1.5, 3}));

    // A chip's time pauses and shows its frame without playing on.
    editor().togglePlayback();
    ASSERT_TRUE(editor().isPlaying());
    QTest::mouseClick(split->chips()[1]->timeButton(), Qt::LeftButton);
    EXPECT_FALSE(editor().isPlaying());
    EXPECT_DOUBLE_EQ(editor().time(), 3);

    // Removing one keeps the other chip as it was.
    EditorMarkerChip* kept = split->chips()[0];
    QTest::mouseClick(split->chips()[1]->removeButton(), Qt::LeftButton);
    EXPECT_EQ(model->editing()->splitTimes(), QList<double>{1.5});
    panel->refreshNow();
    ASSERT_EQ(split->chips().size(), 1);
    EXPECT_EQ(split->chips()[0], kept);
    EXPECT_EQ(split->exportsCaption()->text(), QStringLiteral("Exports 2 separate clips from the full video."));

    // While running: no marker changes, but the chips still show their frames.
    startRun();
    EXPECT_FALSE(split->splitButton()->isEnabled());
    EXPECT_FALSE(split->clearButton()->isEnabled());
    EXPECT_FALSE(kept->removeButton()->isEnabled());
    EXPECT_TRUE(kept->timeButton()->isEnabled());
}

TEST_F(EditorPanelBlocksTest, ClearingMarkersLeavesOneClipToExport)
{
    make(VideoTool::trimSplit);
    choose({lumaClip25()}, 10);
    model->options()->setTrimMode(TrimMode::splitAtMarkers);
    model->editing()->setSplitTimes({2, 4, 6});
    panel->refreshNow();
    QTest::mouseClick(panel->splitControls()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(model->editing()->splitTimes().isEmpty());
    panel->refreshNow();
    EXPECT_TRUE(panel->splitControls()->chips().isEmpty());
    EXPECT_FALSE(panel->splitControls()->clearButton()->isVisible());
    EXPECT_EQ(panel->splitControls()->exportsCaption()->text(),
              QStringLiteral("Exports 1 separate clips from the full video."));

    // "Split into parts" marks the part boundaries, without chips.
    model->options()->setTrimMode(TrimMode::splitIntoParts);
    model->options()->setSegmentText(QStringLiteral("4"));
    panel->refreshNow();
    EXPECT_EQ(panel->preview()->timeline()->strip()->markers(), (QList<double>{4, 8}));
    EXPECT_FALSE(panel->splitControls()->exportsCaption()->isVisible());
}

// ---- crop

TEST_F(EditorPanelBlocksTest, CropOverlayWritesTheModelAndIsInertWhileRunning)
{
    make(VideoTool::cropResize);
    choose({fullHdClip()}, 0.4, QSize(1920, 1080));
    EditorCropOverlay* crop = panel->preview()->cropOverlay();
    ASSERT_NE(crop, nullptr);
    ASSERT_TRUE(crop->isVisible());
    model->options()->setCanvas(OutputCanvas::portrait1080);
    model->editing()->setCropX(0.5);
    panel->refreshNow();
    // A vertical window on the wide picture: narrower than the overlay and centred.
    const QRectF window = crop->windowRect();
    EXPECT_NEAR(window.height() / window.width(), 1920.0 / 1080.0, 0.01);
    EXPECT_NEAR(window.center().x(), crop->width() / 2.0, 1);

    // Dragging the window far right puts it at the right edge.
    drag(crop, window.center(), window.center() + QPointF(5000, 0));
    EXPECT_DOUBLE_EQ(model->editing()->cropX(), 1);
    // Options column edits move the window.
    model->editing()->setCropX(0);
    model->editing()->setCropZoom(2);
    panel->refreshNow();
    EXPECT_NEAR(crop->windowRect().width(), window.width() / 2, 0.5);

    startRun();
    const QRectF still = crop->windowRect();
    EXPECT_TRUE(crop->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(crop, Qt::LeftButton, {}, still.center().toPoint());
    EXPECT_EQ(crop->childAt(still.center().toPoint()), nullptr);
    EXPECT_DOUBLE_EQ(model->editing()->cropX(), 0);
    EXPECT_DOUBLE_EQ(model->editing()->cropZoom(), 2);
}

// ---- merge: header button and clip order

TEST_F(EditorPanelBlocksTest, SequenceButtonNeedsTwoClipsAndAnIdleEditor)
{
    make(VideoTool::merge);
    SecondaryButton* button = panel->sequenceButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Preview sequence"));
    EXPECT_FALSE(button->isEnabled());
    const QString a = clip(1, 1);
    const QString b = clip(1, 0);
    choose({a}, 1);
    EXPECT_FALSE(button->isEnabled());
    model->setInputs({a, b});
    panel->refreshNow();
    EXPECT_TRUE(button->isEnabled());
    editor().load(b);
    panel->refreshNow();
    EXPECT_FALSE(button->isEnabled()); // loading
    player->finishLoading(1);
    ASSERT_TRUE(waitUntil([&] { return !editor().isLoading(); }, 20000));
    panel->refreshNow();
    EXPECT_TRUE(button->isEnabled());

    // The sequence of the clips in their order; then the tiles seek inside it.
    ClipOrderView* clips = panel->clipOrder();
    EXPECT_FALSE(clips->editClipsButton()->isVisible());
    EXPECT_TRUE(clips->tiles()[1]->isOutlined()); // the clip in the player
    player->source.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !player->source.isEmpty(); }, 120000)) << editor().previewError().toStdString();
    player->finishLoading(2);
    ASSERT_TRUE(waitUntil([&] { return !editor().isLoading(); }, 20000));
    ASSERT_TRUE(editor().isSequence());
    panel->refreshNow();
    EXPECT_EQ(button->text(), QStringLiteral("Replay sequence"));
    EXPECT_EQ(panel->preview()->caption()->text(), QStringLiteral("SEQUENCE PREVIEW"));
    EXPECT_TRUE(clips->editClipsButton()->isVisible());
    EXPECT_FALSE(clips->tiles()[0]->isOutlined());
    EXPECT_FALSE(clips->tiles()[1]->isOutlined());
    ASSERT_EQ(editor().sequenceStarts().size(), 2);
    QTest::mouseClick(clips->tiles()[1]->openButton(), Qt::LeftButton);
    EXPECT_FALSE(editor().isPlaying());
    EXPECT_DOUBLE_EQ(editor().time(), editor().sequenceStarts()[1]);
    EXPECT_EQ(player->source, b); // the second clip opens at its start

    // Leaving the page and coming back keeps the sequence: it is not made again.
    const qsizetype opened = player->sources.size();
    const QList<double> starts = editor().sequenceStarts();
    panel->hide();
    panel->show();
    EXPECT_FALSE(editor().isLoading());
    EXPECT_TRUE(editor().isSequence());
    EXPECT_EQ(player->sources.size(), opened);
    EXPECT_EQ(editor().sequenceStarts(), starts);

    // "Edit individual clips" leaves the sequence for the first clip.
    QTest::mouseClick(clips->editClipsButton(), Qt::LeftButton);
    EXPECT_FALSE(editor().isSequence());
    EXPECT_EQ(editor().sourcePath(), a);
}

TEST_F(EditorPanelBlocksTest, ASequenceRebuiltForChangedClipsStaysPausedUntilThePreviewIsAskedFor)
{
    make(VideoTool::merge);
    const QString a = clip(1, 1);
    const QString b = clip(1, 0);
    const QString c = clip(2, 2);
    choose({a, b}, 1);
    // Waits for the sequence's first clip to reach the player and lets the player open it.
    const auto openSequence = [&](const QStringList& clips) {
        ASSERT_TRUE(waitUntil([&] { return !player->source.isEmpty(); }, 120000))
            << editor().previewError().toStdString();
        player->finishLoading(2);
        ASSERT_TRUE(waitUntil([&] { return !editor().isLoading(); }, 20000));
        ASSERT_TRUE(editor().isSequence()) << editor().previewError().toStdString();
        EXPECT_EQ(editor().sequenceClips(), clips);
        panel->refreshNow();
    };
    player->source.clear();
    QTest::mouseClick(panel->sequenceButton(), Qt::LeftButton);
    openSequence({a, b});
    EXPECT_TRUE(editor().isPlaying());
    EXPECT_TRUE(player->playing);

    // Adding, moving and removing a clip makes the sequence again, paused; also after the page was left.
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList clips;
    } changes[] = {
        {"added",
         [&] {
             model->setInputs({a, b, c});
         },
         {a, b, c}},
        {"moved", [&] { QTest::mouseClick(panel->clipOrder()->tiles()[2]->leftButton(), Qt::LeftButton); }, {a, c, b}},
        {"removed", [&] { QTest::mouseClick(panel->clipOrder()->tiles()[0]->removeButton(), Qt::LeftButton); }, {c, b}},
        {"added, page left",
         [&] {
             model->setInputs({c, b, a});
             panel->hide();
         },
         {c, b, a}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        player->source.clear();
        change.change();
        openSequence(change.clips);
        EXPECT_FALSE(editor().isPlaying());
        EXPECT_FALSE(player->playing);
    }

    // Pressing the button plays the sequence it makes.
    panel->show();
    panel->refreshNow();
    ASSERT_EQ(panel->sequenceButton()->text(), QStringLiteral("Replay sequence"));
    player->source.clear();
    QTest::mouseClick(panel->sequenceButton(), Qt::LeftButton);
    openSequence({c, b, a});
    EXPECT_TRUE(editor().isPlaying());
    EXPECT_TRUE(player->playing);

    // Leaving the page before the sequence asked for is ready leaves it paused too.
    player->source.clear();
    QTest::mouseClick(panel->sequenceButton(), Qt::LeftButton);
    panel->hide();
    openSequence({c, b, a});
    EXPECT_FALSE(editor().isPlaying());
    EXPECT_FALSE(player->playing);
}

TEST_F(EditorPanelBlocksTest, ClipOrderButtonsMoveAndRemoveClips)
{
    make(VideoTool::merge);
    const QStringList files{lumaClip25(), lumaClip2997(), clip(1, 0), junkFile()};
    choose(files, 2);
    ClipOrderView* clips = panel->clipOrder();
    QList<EditorClipTile*> tiles = clips->tiles();
    ASSERT_EQ(pathsOf(tiles), files);
    EXPECT_EQ(tiles[0]->titleText(), QStringLiteral("Clip 1"));
    EXPECT_EQ(tiles[3]->fileNameText(), QStringLiteral("junk.mp4"));
    EXPECT_FALSE(tiles[0]->leftButton()->isEnabled());
    EXPECT_TRUE(tiles[0]->rightButton()->isEnabled());
    EXPECT_TRUE(tiles[3]->leftButton()->isEnabled());
    EXPECT_FALSE(tiles[3]->rightButton()->isEnabled());
    EXPECT_TRUE(tiles[0]->isOutlined());
    // First frames load; a file without one keeps the placeholder.
    ASSERT_TRUE(waitUntil([&] { return tiles[0]->thumbnail()->hasImage(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return tiles[3]->thumbnail()->isLoaded(); }, 30000));
    EXPECT_FALSE(tiles[3]->thumbnail()->hasImage());

    // Moving the first clip right: the same cards, in the new order, renumbered.
    QTest::mouseClick(tiles[0]->rightButton(), Qt::LeftButton);
    EXPECT_EQ(model->inputs(), (QStringList{files[1], files[0], files[2], files[3]}));
    panel->refreshNow();
    EXPECT_EQ(clips->tiles(), (QList<EditorClipTile*>{tiles[1], tiles[0], tiles[2], tiles[3]}));
    EXPECT_EQ(tiles[0]->titleText(), QStringLiteral("Clip 2"));
    EXPECT_LT(tiles[1]->x(), tiles[0]->x());
    EXPECT_FALSE(tiles[1]->leftButton()->isEnabled());
    QTest::mouseClick(tiles[0]->leftButton(), Qt::LeftButton);
    EXPECT_EQ(model->inputs(), files);

    // Removing a clip; the others keep their cards.
    QTest::mouseClick(tiles[2]->removeButton(), Qt::LeftButton);
    EXPECT_EQ(model->inputs(), (QStringList{files[0], files[1], files[3]}));
    panel->refreshNow();
    EXPECT_EQ(clips->tiles(), (QList<EditorClipTile*>{tiles[0], tiles[1], tiles[3]}));

    // While running the order is locked, but a click still opens a clip in the preview.
    startRun();
    tiles = clips->tiles();
    for (EditorClipTile* tile : tiles) {
        EXPECT_FALSE(tile->leftButton()->isEnabled());
        EXPECT_FALSE(tile->rightButton()->isEnabled());
        EXPECT_FALSE(tile->removeButton()->isEnabled());
    }
    QTest::mouseClick(tiles[1]->openButton(), Qt::LeftButton);
    EXPECT_EQ(editor().sourcePath(), files[1]);
}

TEST_F(EditorPanelBlocksTest, DroppingAClipOntoAnotherTakesItsPlace)
{
    const QStringList abcd{QStringLiteral("/clips/A.mp4"), QStringLiteral("/clips/B.mp4"),
                           QStringLiteral("/clips/C.mp4"), QStringLiteral("/clips/D.mp4")};
    const struct {
        int dragged, target;
        QStringList order;
    } cases[] = {
        {0, 2, {abcd[1], abcd[2], abcd[0], abcd[3]}}, // A onto C: B, C, A, D
        {3, 1, {abcd[0], abcd[3], abcd[1], abcd[2]}}, // D onto B: A, D, B, C
    };
    for (const auto& c : cases) {
        make(VideoTool::merge);
        model->setInputs(abcd);
        ClipOrderView* clips = panel->clipOrder();
        const QList<EditorClipTile*> tiles = clips->tiles();
        const std::unique_ptr<QMimeData> data = clips->beginDrag(abcd[c.dragged]);
        EXPECT_EQ(data->text(), abcd[c.dragged]);
        EXPECT_TRUE(dropText(tiles[c.target], *data));
        EXPECT_EQ(model->inputs(), c.order);
        EXPECT_EQ(pathsOf(clips->tiles()), c.order);
        TearDown();
    }
}

TEST_F(EditorPanelBlocksTest, PressingAndMovingACardStartsItsDragAndAClickOpensIt)
{
    VideoEditorModel editor;
    EditorClipTile tile(QStringLiteral("/clips/A.mp4"), editor);
    tile.show();
    QSignalSpy drags(&tile, &EditorClipTile::dragRequested);
    QSignalSpy opens(&tile, &EditorClipTile::opened);
    QTest::mouseClick(tile.openButton(), Qt::LeftButton);
    EXPECT_EQ(opens.count(), 1);
    EXPECT_EQ(drags.count(), 0);
    // From the picture and from the card's edge alike; a drag is not a click.
    for (QWidget* from : {static_cast<QWidget*>(tile.openButton()), static_cast<QWidget*>(&tile)}) {
        const QPointF at(6, 6);
        const qsizetype before = drags.count();
        sendMouse(from, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(from, QEvent::MouseMove, at + QPointF(2, 0), Qt::LeftButton);
        EXPECT_EQ(drags.count(), before); // shorter than the drag distance
        sendMouse(from, QEvent::MouseMove, at + QPointF(40, 0), Qt::LeftButton);
        EXPECT_EQ(drags.count(), before + 1);
        sendMouse(from, QEvent::MouseButtonRelease, at + QPointF(40, 0), Qt::NoButton);
    }
    EXPECT_EQ(drags.count(), 2);
    EXPECT_EQ(opens.count(), 1);
}

TEST_F(EditorPanelBlocksTest, DropsThatAreNotAClipMoveRefuseOrChangeNothing)
{
    make(VideoTool::merge);
    const QStringList abc{QStringLiteral("/clips/A.mp4"), QStringLiteral("/clips/B.mp4"),
                          QStringLiteral("/clips/C.mp4")};
    model->setInputs(abc);
    ClipOrderView* clips = panel->clipOrder();
    const QList<EditorClipTile*> tiles = clips->tiles();

    // Text from elsewhere, with no drag of a card under way.
    QMimeData outside;
    outside.setText(abc[0]);
    EXPECT_FALSE(dropText(tiles[2], outside));
    // A card dropped on itself.
    const std::unique_ptr<QMimeData> own = clips->beginDrag(abc[0]);
    EXPECT_FALSE(dropText(tiles[0], *own));
    // Text that is not the dragged card's path: taken, but nothing moves.
    QMimeData other;
    other.setText(QStringLiteral("/somewhere/else.mp4"));
    EXPECT_TRUE(dropText(tiles[2], other));
    EXPECT_EQ(model->inputs(), abc);

    // While running a drag carries nothing and drops are refused.
    model->editor()->load(abc[0]);
    player->finishLoading(1);
    ASSERT_TRUE(waitUntil([&] { return !editor().isLoading(); }, 20000));
    startRun();
    EXPECT_FALSE(clips->beginDrag(abc[1])->hasText());
    EXPECT_FALSE(dropText(tiles[2], *own));
    EXPECT_EQ(model->inputs(), abc);
}

TEST_F(EditorPanelBlocksTest, ADroppedClipSlidesIntoPlaceUnlessMotionIsReduced)
{
    const QStringList abc{QStringLiteral("/clips/A.mp4"), QStringLiteral("/clips/B.mp4"),
                          QStringLiteral("/clips/C.mp4")};
    for (const bool reduceMotion : {true, false}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, reduceMotion);
        make(VideoTool::merge);
        model->setInputs(abc);
        ClipOrderView* clips = panel->clipOrder();
        const QList<EditorClipTile*> tiles = clips->tiles();
        const QPoint firstPlace = tiles[0]->pos();
        const std::unique_ptr<QMimeData> data = clips->beginDrag(abc[2]);
        ASSERT_TRUE(dropText(tiles[0], *data));
        EXPECT_EQ(clips->tiles().first(), tiles[2]);
        if (reduceMotion) {
            EXPECT_EQ(tiles[2]->pos(), firstPlace);
        } else {
            EXPECT_NE(tiles[2]->pos(), firstPlace); // still on its way
            EXPECT_TRUE(waitUntil([&] { return tiles[2]->pos() == firstPlace; }, 5000));
        }
        TearDown();
    }
}

TEST_F(EditorPanelBlocksTest, AWheelScrollsALongClipOrderSideways)
{
    make(VideoTool::merge);
    panel->resize(420, 1000);
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << QStringLiteral("/clips/%1.mp4").arg(i);
    model->setInputs(files);
    panel->refreshNow();
    QScrollArea* strip = panel->clipOrder()->strip();
    ASSERT_GT(strip->horizontalScrollBar()->maximum(), 0);
    const QPointF at(strip->viewport()->width() / 2.0, strip->viewport()->height() / 2.0);
    QWheelEvent down(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &down);
    EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
    // The last card is reachable.
    for (int i = 0; i < 50; ++i) {
        QWheelEvent more(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &more);
    }
    EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
    const QRect last = panel->clipOrder()->tiles().last()->geometry();
    EXPECT_LE(last.right() - strip->horizontalScrollBar()->value(), strip->viewport()->width());
}

} // namespace
