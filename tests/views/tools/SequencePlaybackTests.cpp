// The merge page's sequence preview on the real Qt Multimedia backend: a sequence made again because the
// clips changed stays paused, one asked for with the panel's button plays. Runs under the offscreen
// platform (the main function is in EditorPlayerViewTests.cpp).
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "tools/VideoToolsModel.h"
#include "ui/SecondaryButton.h"
#include "views/tools/VideoEditorPanel.h"

#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

TEST(SequencePlayback, ChangedClipsRebuildThePausedSequenceAndThePreviewButtonPlays)
{
    VideoToolsModel model(VideoTool::merge);
    VideoEditorModel& editor = *model.editor();
    editor.setPlayerFactory(MultimediaEditorPlayer::factory());
    VideoEditorPanel panel(model);
    panel.resize(760, 1100);
    panel.show();

    const QString a = clip(1, 1);
    const QString b = clip(2, 2);
    model.setInputs({a, b});
    ASSERT_TRUE(waitUntil([&] { return !editor.isLoading() && editor.canPlay(); }, 30000))
        << editor.previewError().toStdString();
    QVideoSink* sink = MultimediaEditorPlayer::videoSink(editor);
    ASSERT_NE(sink, nullptr);
    int frames = 0;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, &panel, [&](const QVideoFrame& frame) {
        if (frame.isValid())
            ++frames;
    });
    const auto sequenceOf = [&](const QStringList& clips) {
        return waitUntil([&] { return editor.sequenceClips() == clips && editor.isSequence() && !editor.isLoading(); },
                         120000);
    };

    panel.refreshNow();
    QTest::mouseClick(panel.sequenceButton(), Qt::LeftButton);
    ASSERT_TRUE(sequenceOf({a, b})) << editor.previewError().toStdString();
    EXPECT_TRUE(editor.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return editor.time() > 0.3; }, 15000)) << editor.time();

    // The clips swap places: the new sequence shows its first frame and does not run. The old one was past
    // 0.3 s, so a frame from the start of a clip can only be the new sequence's first.
    model.setInputs({b, a});
    ASSERT_TRUE(sequenceOf({b, a})) << editor.previewError().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QVideoFrame shown = sink->videoFrame();
            return shown.isValid() && shown.startTime() >= 0 && shown.startTime() < 100000;
        },
        15000))
        << sink->videoFrame().startTime();
    const int before = frames;
    EXPECT_FALSE(editor.isPlaying());
    EXPECT_FALSE(editor.player()->isPlaying());
    EXPECT_EQ(editor.time(), 0);
    EXPECT_LT(editor.player()->position(), 0.1);

    // Asked for, the sequence plays.
    panel.refreshNow();
    QTest::mouseClick(panel.sequenceButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor.isPlaying() && !editor.isLoading(); }, 120000))
        << editor.previewError().toStdString();
    EXPECT_EQ(editor.sequenceClips(), QStringList({b, a}));
    EXPECT_TRUE(waitUntil([&] { return editor.time() > 0.3 && frames > before; }, 15000)) << editor.time();
}

} // namespace
