// The player view over the real Qt Multimedia backend: it paints the frames of its editor's video sink,
// fitted and upright. Runs under the offscreen platform.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "views/tools/EditorPlayerView.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

class PlayerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<VideoEditorModel>();
        editor->setPlayerFactory(MultimediaEditorPlayer::factory());
    }
    std::unique_ptr<VideoEditorModel> editor;
};

int brightnessAt(QWidget& view, QPoint at)
{
    return view.grab().toImage().pixelColor(at).value();
}

TEST_F(PlayerViewTest, PaintsTheFrameTheEditorSeeksTo)
{
    EditorPlayerView view(*editor);
    view.resize(320, 180);
    view.show();
    editor->load(lumaClip25());
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    ASSERT_TRUE(editor->canPlay());
    // Frame 40 is light grey (Y 180), frame 0 nearly black.
    editor->seek(40 / 25.0 + 0.02, false);
    ASSERT_TRUE(waitUntil([&] { return brightnessAt(view, {160, 90}) > 150; }, 15000)) << brightnessAt(view, {160, 90});
    EXPECT_EQ(view.currentFrame().size(), QSize(160, 90));
    editor->seek(0.02, false);
    ASSERT_TRUE(waitUntil([&] { return brightnessAt(view, {160, 90}) < 40; }, 15000)) << brightnessAt(view, {160, 90});
    // Unloading takes the picture away.
    editor->clear();
    EXPECT_TRUE(view.currentFrame().isNull());
}

TEST_F(PlayerViewTest, ARotatedVideoStandsUprightBetweenBlackBars)
{
    EditorPlayerView view(*editor);
    view.resize(320, 180);
    view.show();
    editor->load(rotatedClip());
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return !view.currentFrame().isNull(); }, 15000));
    EXPECT_EQ(view.currentFrame().size(), QSize(90, 160));
    const QRectF picture = view.pictureRect();
    EXPECT_NEAR(picture.width(), 101.25, 0.01);
    EXPECT_NEAR(picture.x(), 109.375, 0.01);
    EXPECT_EQ(brightnessAt(view, {40, 90}), 0); // the bar
}

TEST_F(PlayerViewTest, SequenceClipsAreFittedIntoTheSequenceFrameOverBlack)
{
    EditorPlayerView view(*editor);
    view.resize(320, 180);
    view.show();
    // A portrait clip of 1 s, then a 16:9 one: in the sequence both sit in its 1280 × 720 frame.
    editor->loadSequence({lumaClip(QSize(90, 160), 25), lumaClip25()});
    editor->pause();
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 30000));
    ASSERT_TRUE(editor->isSequence()) << editor->previewError().toStdString();
    EXPECT_EQ(view.pictureRect(), QRectF(0, 0, 320, 180));

    // Frame 20 of the portrait clip (light grey): centred at full height, black bars beside it.
    editor->seek(20.5 / 25.0, false);
    ASSERT_TRUE(waitUntil([&] { return brightnessAt(view, {160, 90}) > 80; }, 15000)) << brightnessAt(view, {160, 90});
    EXPECT_EQ(view.currentFrame().size(), QSize(90, 160));
    const QRectF clip = view.frameRect();
    EXPECT_NEAR(clip.width(), 101.25, 0.01);
    EXPECT_NEAR(clip.x(), 109.375, 0.01);
    EXPECT_EQ(brightnessAt(view, {40, 90}), 0);
    EXPECT_EQ(view.pictureRect(), QRectF(0, 0, 320, 180));

    // Frame 40 of the second clip fills the frame.
    editor->seek(1.0 + 40.5 / 25.0, false);
    ASSERT_TRUE(waitUntil([&] { return brightnessAt(view, {40, 90}) > 150; }, 15000)) << brightnessAt(view, {40, 90});
    EXPECT_EQ(view.frameRect(), QRectF(0, 0, 320, 180));
}

} // namespace

// A GUI application on the offscreen platform that ends with _Exit, for the reason the backend's own
// tests give: LeakSanitizer's thread tracer now and then crashes on GStreamer threads winding down.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int result =
        vantle::test::runTestMain(argc, argv, [](int& count, char** values) -> std::unique_ptr<QCoreApplication> {
            return std::make_unique<QApplication>(count, values);
        });
    std::fflush(nullptr);
    std::_Exit(result);
}
