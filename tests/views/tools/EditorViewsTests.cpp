// The editor views offscreen over a real editor model with a fake player: the player area's cards, the
// timeline's scrubbing, handles and labels, and the crop overlay's drags.
#include "EditorTestMedia.h"
#include "FakePlayerEditorTest.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "ui/SecondaryButton.h"
#include "views/tools/EditorCropOverlay.h"
#include "views/tools/EditorErrorOverlay.h"
#include "views/tools/EditorLoadingOverlay.h"
#include "views/tools/EditorPlayerArea.h"
#include "views/tools/EditorPlayerView.h"
#include "views/tools/EditorRangeHandle.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/EditorTimelineStrip.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

const QString kNeedsPreview =
    QStringLiteral("This format needs a compatible preview. Your original file will be used for export.");

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses at from, moves through the given points with the button held, and releases at the last one.
void drag(QWidget* widget, QPointF from, const QList<QPointF>& through)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const QPointF& at : through)
        sendMouse(widget, QEvent::MouseMove, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, through.isEmpty() ? from : through.last(), Qt::NoButton);
}

class EditorViewsTest : public FakePlayerEditorTest {};

// ---- player area

TEST_F(EditorViewsTest, PlayerAreaShowsLoadingThenTheMessageWithAPreviewOffer)
{
    EditorPlayerArea area(*editor);
    area.resize(640, 360);
    area.show();
    EXPECT_FALSE(area.loadingOverlay()->isVisible());
    EXPECT_FALSE(area.errorOverlay()->isVisible());

    editor->load(lumaClip25());
    area.refreshNow();
    EXPECT_TRUE(area.loadingOverlay()->isVisible());
    EXPECT_EQ(area.loadingOverlay()->text(), QStringLiteral("Loading video…"));
    EXPECT_FALSE(area.loadingOverlay()->cancelButton()->isVisible());

    player->fail();
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    area.refreshNow();
    EXPECT_FALSE(area.loadingOverlay()->isVisible());
    ASSERT_TRUE(area.errorOverlay()->isVisible());
    EXPECT_EQ(area.errorOverlay()->message(), kNeedsPreview);
    EXPECT_TRUE(area.errorOverlay()->previewButton()->isVisible());
    // The card sits inside the picture, at most 420 wide.
    EXPECT_TRUE(area.rect().contains(area.errorOverlay()->geometry()));
    EXPECT_LE(area.errorOverlay()->width(), 420);
    // ... and is tall enough for the whole message at its width.
    EXPECT_GE(area.errorOverlay()->height(), area.errorOverlay()->heightForWidth(area.errorOverlay()->width()));

    // The offer starts ffmpeg's preview; the loading card then offers to cancel it.
    QTest::mouseClick(area.errorOverlay()->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(editor->isPreparingPreview());
    area.refreshNow();
    EXPECT_FALSE(area.errorOverlay()->isVisible());
    ASSERT_TRUE(area.loadingOverlay()->isVisible());
    EXPECT_EQ(area.loadingOverlay()->text(), QStringLiteral("Creating a preview…"));
    ASSERT_TRUE(area.loadingOverlay()->cancelButton()->isVisible());
    QTest::mouseClick(area.loadingOverlay()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->isPreparingPreview());
    area.refreshNow();
    EXPECT_TRUE(area.errorOverlay()->isVisible());
    EXPECT_EQ(area.errorOverlay()->message(),
              QStringLiteral("Preview cancelled. Create a compatible preview to try again."));
}

TEST_F(EditorViewsTest, PlayerAreaOffersAPreviewOnlyWhereOneCanHelp)
{
    EditorPlayerArea area(*editor);
    area.resize(640, 360);
    area.show();
    const QString noVideo = QStringLiteral("This file has no video to preview.");
    const struct {
        const char* name;
        QString file;
        std::function<void(FakePlayer&)> answer;
        QString message;
        bool offersPreview;
    } cases[] = {
        // ffmpeg has no picture to make a preview of: the offer could only fail.
        {"audio only (MP3)", vantle::test::MediaFixtures::mp3(), [](FakePlayer& p) { p.finishLoading(2.0, false); },
         noVideo, false},
        {"audio only (AAC)", audioOnly(), [](FakePlayer& p) { p.fail(); }, noVideo, false},
        {"a file the player cannot use", lumaClip25(), [](FakePlayer& p) { p.fail(); }, kNeedsPreview, true},
        {"a video without a length for the player", clip(1.0, 0), [](FakePlayer& p) { p.finishLoading(0); },
         kNeedsPreview, true},
        // The offer comes back for the next file that needs it, and goes again.
        {"audio only again", vantle::test::MediaFixtures::mp3(), [](FakePlayer& p) { p.finishLoading(2.0, false); },
         noVideo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor->load(c.file);
        ASSERT_NE(player, nullptr);
        c.answer(*player);
        ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
        area.refreshNow();
        ASSERT_TRUE(area.errorOverlay()->isVisible());
        EXPECT_EQ(area.errorOverlay()->message(), c.message);
        EXPECT_EQ(area.errorOverlay()->previewButton()->isVisible(), c.offersPreview);
    }

    // A file that stops playing while shown is offered a preview too.
    editor->load(lumaClip25());
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return editor->canPlay(); }, 20000));
    area.refreshNow();
    EXPECT_FALSE(area.errorOverlay()->isVisible());
    player->fail();
    area.refreshNow();
    ASSERT_TRUE(area.errorOverlay()->isVisible());
    EXPECT_EQ(area.errorOverlay()->message(),
              QStringLiteral("This system could not play this file. Create a compatible preview to edit it."));
    EXPECT_TRUE(area.errorOverlay()->previewButton()->isVisible());
}

TEST_F(EditorViewsTest, PlayerAreaKeepsSixteenByNineAndHostsALayerUnderTheCards)
{
    EditorPlayerArea area(*editor);
    EXPECT_EQ(area.heightForWidth(640), 360);
    area.resize(800, 360); // wider than 16:9: the picture is centred
    auto* layer = new EditorCropOverlay;
    area.setPictureLayer(layer);
    area.show();
    EXPECT_EQ(area.playerView()->geometry(), QRect(80, 0, 640, 360));
    EXPECT_EQ(layer->geometry(), area.playerView()->geometry());
    EXPECT_EQ(layer->parentWidget(), &area);
    // The cards stay above the layer.
    const QList<QObject*> order = area.children();
    EXPECT_LT(order.indexOf(layer), order.indexOf(area.loadingOverlay()));
}

// ---- timeline

// Plays the tool model's part for the timeline: clamps like the tools model (start ≥ 0 and 0.05 s before
// the end, end 0.05 s after the start and within the length) and sets the range back at once.
struct RangeOwner {
    EditorTimeline* timeline;
    double duration;
    double start = 0;
    double end = 0;
    QList<double> asked;

    void connectTo(EditorTimeline& t)
    {
        timeline = &t;
        QObject::connect(&t, &EditorTimeline::rangeStartRequested, &t, [this](double s) {
            asked << s;
            start = std::clamp(s, 0.0, std::max(0.0, end - 0.05));
            timeline->setRange(start, end);
        });
        QObject::connect(&t, &EditorTimeline::rangeEndRequested, &t, [this](double e) {
            asked << e;
            end = std::clamp(e, std::min(duration, start + 0.05), duration);
            timeline->setRange(start, end);
        });
        timeline->setRange(start, end);
    }
};

TEST_F(EditorViewsTest, ClickingOrDraggingTheStripScrubsThePausedPlayer)
{
    loadPlayable(lumaClip25(), 10);
    EditorTimeline timeline(*editor, false);
    timeline.resize(612, 90); // strip width 600
    timeline.show();
    timeline.refreshNow();
    EXPECT_EQ(timeline.hintText(), QStringLiteral("Click or drag to scrub"));
    EXPECT_EQ(timeline.durationText(), QStringLiteral("00:10.00"));
    EXPECT_EQ(timeline.strip()->startHandle(), nullptr);

    editor->togglePlayback();
    ASSERT_TRUE(editor->isPlaying());
    EditorTimelineStrip* strip = timeline.strip();
    drag(strip, {6 + 150, 30}, {{6 + 300, 30}, {6 + 900, 30}});
    EXPECT_FALSE(editor->isPlaying());
    ASSERT_GE(player->seeks.size(), 3);
    EXPECT_DOUBLE_EQ(player->seeks[player->seeks.size() - 3], 2.5);
    EXPECT_DOUBLE_EQ(player->seeks[player->seeks.size() - 2], 5.0);
    EXPECT_DOUBLE_EQ(editor->time(), 10.0); // past the end: the editor keeps the length
}

TEST_F(EditorViewsTest, StripTakesNoClicksWhileTheFileCannotPlay)
{
    editor->load(lumaClip25());
    player->fail();
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    ASSERT_GT(editor->duration(), 0);
    EditorTimeline timeline(*editor, true);
    timeline.resize(612, 90);
    timeline.show();
    timeline.refreshNow();
    EXPECT_FALSE(timeline.strip()->isEnabled());
    const qsizetype seeks = player->seeks.size();
    QTest::mouseClick(timeline.strip(), Qt::LeftButton, {}, QPoint(300, 30));
    EXPECT_EQ(player->seeks.size(), seeks);
    EXPECT_EQ(editor->time(), 0);
}

TEST_F(EditorViewsTest, HandleDragsSetTheRangeAndThePlayerFollowsTheClampedValue)
{
    loadPlayable(lumaClip25(), 10);
    EditorTimeline timeline(*editor, true);
    timeline.resize(612, 90);
    RangeOwner owner{nullptr, 10, 2, 8, {}};
    owner.connectTo(timeline);
    timeline.show();
    timeline.refreshNow();
    EXPECT_EQ(timeline.hintText(), QStringLiteral("Drag handles to select a range"));
    EditorRangeHandle* in = timeline.strip()->startHandle();
    EditorRangeHandle* out = timeline.strip()->endHandle();
    // Each handle is centred on its boundary: 2 s and 8 s of 10 on a 600-wide strip.
    EXPECT_EQ(in->geometry().center().x() + 1, 6 + 120);
    EXPECT_EQ(out->geometry().center().x() + 1, 6 + 480);
    EXPECT_EQ(in->accessibleName(), QStringLiteral("In point"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(in)->text(QAccessible::Value), QStringLiteral("00:02.00"));

    // Dragging the in point past the out point stops 0.05 s before it; the player shows that.
    const QPointF grip(6, 30);
    drag(in, grip,
         {in->mapFrom(timeline.strip(), QPoint(6 + 360, 30)).toPointF() + QPointF(0, 0),
          in->mapFrom(timeline.strip(), QPoint(6 + 590, 30)).toPointF()});
    EXPECT_NEAR(owner.start, 7.95, 1e-9);
    EXPECT_NEAR(editor->time(), 7.95, 1e-9);
    EXPECT_NEAR(player->seeks.last(), 7.95, 1e-9);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(in)->text(QAccessible::Value), QStringLiteral("00:07.95"));

    // The out point dragged past the strip's right end stops at the length.
    drag(out, grip, {out->mapFrom(timeline.strip(), QPoint(6 + 700, 30)).toPointF()});
    EXPECT_DOUBLE_EQ(owner.end, 10);
    EXPECT_DOUBLE_EQ(editor->time(), 10);

    // The arrows adjust by a tenth without moving the player.
    const double at = editor->time();
    QTest::keyClick(in, Qt::Key_Left);
    EXPECT_NEAR(owner.start, 7.85, 1e-9);
    QTest::keyClick(out, Qt::Key_Left);
    EXPECT_NEAR(owner.end, 9.9, 1e-9);
    EXPECT_DOUBLE_EQ(editor->time(), at);
}

TEST_F(EditorViewsTest, AssistiveTechnologyReadsAndAdjustsTheHandlesLikeSliders)
{
    loadPlayable(lumaClip25(), 10);
    EditorTimeline timeline(*editor, true);
    timeline.resize(612, 90);
    RangeOwner owner{nullptr, 10, 2, 8, {}};
    owner.connectTo(timeline);
    timeline.show();
    timeline.refreshNow();
    QAccessibleInterface* in = QAccessible::queryAccessibleInterface(timeline.strip()->startHandle());
    QAccessibleInterface* out = QAccessible::queryAccessibleInterface(timeline.strip()->endHandle());
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->role(), QAccessible::Slider);
    EXPECT_EQ(in->text(QAccessible::Name), QStringLiteral("In point"));
    EXPECT_EQ(out->text(QAccessible::Name), QStringLiteral("Out point"));
    EXPECT_EQ(in->text(QAccessible::Value), QStringLiteral("00:02.00"));
    EXPECT_EQ(out->text(QAccessible::Value), QStringLiteral("00:08.00"));
    ASSERT_NE(in->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(in->valueInterface()->currentValue().toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(in->valueInterface()->minimumValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(in->valueInterface()->maximumValue().toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(in->valueInterface()->minimumStepSize().toDouble(), 0.1);

    // Increase and decrease move a boundary by a tenth, as the arrows do, and leave the player alone.
    ASSERT_NE(in->actionInterface(), nullptr);
    const QStringList actions = in->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::increaseAction()));
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::decreaseAction()));
    const double at = editor->time();
    const qsizetype seeks = player->seeks.size();
    in->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_NEAR(owner.start, 2.1, 1e-9);
    EXPECT_EQ(in->text(QAccessible::Value), QStringLiteral("00:02.10"));
    EXPECT_NEAR(in->valueInterface()->currentValue().toDouble(), 2.1, 1e-9);
    out->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    out->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_NEAR(owner.end, 7.8, 1e-9);
    EXPECT_EQ(out->text(QAccessible::Value), QStringLiteral("00:07.80"));
    EXPECT_DOUBLE_EQ(editor->time(), at);
    EXPECT_EQ(player->seeks.size(), seeks);

    // A value set directly is asked for as it is; the owner's clamping holds.
    out->valueInterface()->setCurrentValue(12.0);
    EXPECT_DOUBLE_EQ(owner.end, 10.0);
    EXPECT_EQ(out->text(QAccessible::Value), QStringLiteral("00:10.00"));
}

TEST_F(EditorViewsTest, WhileTheToolRunsHandlesChangeNothingButScrubbingWorks)
{
    loadPlayable(lumaClip25(), 10);
    EditorTimeline timeline(*editor, true);
    timeline.resize(612, 90);
    RangeOwner owner{nullptr, 10, 2, 8, {}};
    owner.connectTo(timeline);
    timeline.setRangeLocked(true);
    timeline.show();
    timeline.refreshNow();
    drag(timeline.strip()->startHandle(), {6, 30}, {{200, 30}});
    EXPECT_TRUE(owner.asked.isEmpty());
    EXPECT_DOUBLE_EQ(editor->time(), 0);
    QTest::mouseClick(timeline.strip(), Qt::LeftButton, {}, QPoint(6 + 300, 30));
    EXPECT_DOUBLE_EQ(editor->time(), 5);
}

TEST_F(EditorViewsTest, ThumbnailsFillTheStripOneByOne)
{
    loadPlayable(lumaClip25(), 2);
    EditorTimeline timeline(*editor, false);
    timeline.resize(252, 90); // cells of 20
    timeline.show();
    ASSERT_TRUE(waitUntil([&] { return !editor->thumbnails().isEmpty(); }, 30000));
    timeline.refreshNow();
    const qsizetype shown = editor->thumbnails().size();
    const QImage shot = timeline.strip()->grab().toImage();
    // Cell 0 is the clip's first frame, nearly black (Y 20); cells without a picture yet keep the faint
    // fill over the light window.
    EXPECT_LT(shot.pixelColor(6 + 10, 6 + 40).value(), 60);
    for (qsizetype i = shown; i < 12; ++i)
        EXPECT_GT(shot.pixelColor(int(6 + i * 20 + 10), 6 + 40).value(), 150) << "cell " << i;
}

// ---- crop overlay

TEST_F(EditorViewsTest, CropOverlayPlacesTheWindowAndMovesItByDragging)
{
    EditorCropOverlay overlay;
    overlay.resize(960, 540);
    overlay.setPictureSize({1920, 1080});
    overlay.setCanvasRatio(0.5625);
    overlay.setCrop(0.5, 0.5, 1);
    overlay.show();
    EXPECT_EQ(overlay.windowRect(), QRectF(328.125, 0, 303.75, 540));
    // Assistive technologies find the window and its handle where they are drawn.
    QStringList named;
    for (QWidget* item : overlay.findChildren<QWidget*>()) {
        if (item->geometry() == overlay.windowRect().toAlignedRect() ||
            item->geometry() == overlay.handleRect().toAlignedRect())
            named << item->accessibleName();
    }
    EXPECT_EQ(named,
              (QStringList{QStringLiteral("Crop frame. Use horizontal and vertical position controls to adjust."),
                           QStringLiteral("Resize crop. Use the Zoom slider to adjust.")}));
    QSignalSpy edited(&overlay, &EditorCropOverlay::cropEdited);

    const QPointF inside(400, 100);
    drag(&overlay, inside, {inside + QPointF(6, 6)}); // shorter than 10 points
    EXPECT_EQ(edited.count(), 0);
    drag(&overlay, inside, {inside + QPointF(30, 0), inside + QPointF(65.625, 0)});
    EXPECT_NEAR(overlay.cropX(), 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(overlay.cropY(), 0.5); // no room up or down: left alone
    ASSERT_GE(edited.count(), 1);
    EXPECT_NEAR(edited.last().at(0).toDouble(), 0.6, 1e-9);
    drag(&overlay, inside + QPointF(65.625, 0), {inside + QPointF(-5000, 0)});
    EXPECT_DOUBLE_EQ(overlay.cropX(), 0.0);
}

TEST_F(EditorViewsTest, CropHandleResizesBetweenZoomOneAndFour)
{
    EditorCropOverlay overlay;
    overlay.resize(960, 540);
    overlay.setPictureSize({1920, 1080});
    overlay.setCanvasRatio(16.0 / 9.0);
    overlay.setCrop(0.5, 0.5, 2);
    overlay.show();
    const QPointF handle = overlay.handleRect().center();
    drag(&overlay, handle, {handle + QPointF(0, 100)}); // vertical only
    EXPECT_DOUBLE_EQ(overlay.cropZoom(), 2);
    drag(&overlay, handle, {handle + QPointF(-5000, 0)});
    EXPECT_DOUBLE_EQ(overlay.cropZoom(), 4);
    const QPointF smaller = overlay.handleRect().center();
    drag(&overlay, smaller, {smaller + QPointF(5000, 0)});
    EXPECT_DOUBLE_EQ(overlay.cropZoom(), 1);
    EXPECT_DOUBLE_EQ(overlay.cropX(), 0.5);

    // While the tool runs the overlay lets clicks through and changes nothing.
    overlay.setCrop(0.5, 0.5, 2);
    overlay.setInteractive(false);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
