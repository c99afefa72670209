// The Qt Multimedia backend on real media: exact seeks and frame steps land on the expected frame (the
// frame number is in each picture's brightness), playback ends and loops, and files it cannot use fall
// back. Runs under the offscreen platform; frames are read from the backend's own video sink.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"

#include <QGuiApplication>
#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

// The mean brightness of the centre of a frame, in the video's own luma scale (16…235).
double lumaOf(const QVideoFrame& frame)
{
    QVideoFrame copy(frame);
    const QImage image = copy.toImage().convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return -1;
    double sum = 0;
    int count = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
            sum += line[x];
            ++count;
        }
    }
    // Full-range grey back to video levels.
    return count ? 16.0 + (sum / count) * 219.0 / 255.0 : -1;
}

class BackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<VideoEditorModel>();
        editor->setPlayerFactory(MultimediaEditorPlayer::factory());
        editor->setMuted(true);
    }

    void load(const QString& path)
    {
        editor->load(path);
        QVideoSink* sink = MultimediaEditorPlayer::videoSink(*editor);
        ASSERT_NE(sink, nullptr);
        QObject::connect(sink, &QVideoSink::videoFrameChanged, &context,
                         [this](const QVideoFrame& frame) { shownLuma = lumaOf(frame); });
        ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 30000));
        ASSERT_TRUE(editor->canPlay()) << editor->previewError().toStdString();
    }

    // Waits until the shown frame is the expected one; fails with the frame that is shown instead.
    void expectFrame(int frame, int step)
    {
        const bool shown = waitUntil([&] { return frameOfLuma(shownLuma, step) == frame; }, 10000);
        EXPECT_TRUE(shown) << "expected frame " << frame << ", shown " << frameOfLuma(shownLuma, step) << " (luma "
                           << shownLuma << ")";
    }

    std::unique_ptr<VideoEditorModel> editor;
    QObject context;
    double shownLuma = -1;
};

} // namespace

// With no sound server and no sound device (as on the test machines), loads of ordinary H.264/AAC files
// with sound on play their picture silently, from the first load of a fresh process on.
TEST(BackendSound, EveryLoadPlaysThePictureWhenNoSoundCanBePlayed)
{
    VideoEditorModel editor;
    editor.setPlayerFactory(MultimediaEditorPlayer::factory());
    QObject context;
    int frames = 0;
    const QStringList files{clip(3, 3), lumaClip25(), clip(3, 3)};
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        editor.load(files[i], true);
        QVideoSink* sink = MultimediaEditorPlayer::videoSink(editor);
        ASSERT_NE(sink, nullptr);
        if (i == 0)
            QObject::connect(sink, &QVideoSink::videoFrameChanged, &context, [&](const QVideoFrame& frame) {
                if (frame.isValid())
                    ++frames;
            });
        ASSERT_TRUE(waitUntil([&] { return !editor.isLoading(); }, 30000));
        ASSERT_TRUE(editor.canPlay()) << editor.previewError().toStdString();
        const int before = frames;
        editor.togglePlayback();
        EXPECT_TRUE(waitUntil([&] { return editor.time() >= 0.5 && frames > before + 2; }, 15000))
            << editor.time() << " s, " << frames - before << " frames";
        EXPECT_TRUE(editor.canPlay()) << editor.previewError().toStdString();
        EXPECT_TRUE(editor.previewError().isEmpty()) << editor.previewError().toStdString();
        editor.pause();
    }
}

TEST_F(BackendTest, LoadsAndSeeksExactlyToFrames)
{
    load(lumaClip25());
    EXPECT_NEAR(editor->duration(), 2.0, 0.05);
    EXPECT_EQ(editor->pictureSize(), QSize(160, 90));
    expectFrame(0, 4);
    // Far from the only key frame, backwards and forwards, on frame middles and exact frame starts.
    const struct {
        double at;
        int frame;
    } cases[] = {{1.0, 25}, {0.42, 10}, {1.9, 47}, {0.2, 5}, {1.5, 37}};
    for (const auto& c : cases) {
        editor->seek(c.at, false);
        SCOPED_TRACE(c.at);
        expectFrame(c.frame, 4);
    }
}

TEST_F(BackendTest, StepsOneFrameAtNtscRate)
{
    load(lumaClip2997());
    EXPECT_NEAR(editor->frameRate(), 29.97, 0.01);
    editor->seek(10.5 * 1001.0 / 30000.0, false);
    expectFrame(10, 5);
    editor->step(1);
    expectFrame(11, 5);
    editor->step(1);
    expectFrame(12, 5);
    editor->step(-1);
    expectFrame(11, 5);
    editor->step(-3);
    expectFrame(8, 5);
}

TEST_F(BackendTest, PlaysToTheEndThenRewindsOnToggle)
{
    load(lumaClip25());
    editor->seek(1.6, true);
    ASSERT_TRUE(editor->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return !editor->isPlaying(); }, 15000));
    EXPECT_NEAR(editor->time(), editor->duration(), 0.05);

    editor->togglePlayback();
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_LT(editor->time(), 0.5);
    ASSERT_TRUE(waitUntil([&] { return editor->time() > 0.3; }, 15000));
    editor->togglePlayback();
    EXPECT_FALSE(editor->isPlaying());
}

TEST_F(BackendTest, LoopsInsideTheRange)
{
    load(lumaClip25());
    editor->setLoopRange(VideoEditorModel::LoopRange{0.4, 0.9});
    editor->togglePlayback(); // outside the range: starts at its lower bound
    EXPECT_DOUBLE_EQ(editor->time(), 0.4);
    int wraps = 0;
    double last = editor->time();
    double highest = 0;
    QObject::connect(editor.get(), &VideoEditorModel::timeChanged, &context, [&] {
        if (editor->time() < last)
            ++wraps;
        last = editor->time();
        highest = std::max(highest, last);
    });
    ASSERT_TRUE(waitUntil([&] { return wraps >= 2; }, 20000));
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_LT(highest, 1.0);
}

TEST_F(BackendTest, FileWithoutVideoFallsBack)
{
    editor->load(audioOnly());
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 30000));
    EXPECT_FALSE(editor->canPlay());
    EXPECT_EQ(editor->previewError(), QStringLiteral("This file has no video to preview."));
    EXPECT_NEAR(editor->duration(), 2.0, 0.1);

    // A file that is not media at all: ffprobe's verdict, with no preview to offer.
    editor->load(junkFile());
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 30000));
    EXPECT_FALSE(editor->canPlay());
    EXPECT_EQ(editor->previewError(), QStringLiteral("This file does not contain readable media."));
    EXPECT_FALSE(editor->canPreparePreview());
}

TEST_F(BackendTest, PlaysTheMergeSequence)
{
    editor->loadSequence({clip(1, 1), rotatedClip()});
    // The player (and its sink) comes with the first item, here the rendered sequence: allow the render's time.
    QVideoSink* sink = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sink = MultimediaEditorPlayer::videoSink(*editor)) != nullptr; }, 60000));
    QSize frameSize;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, &context,
                     [&](const QVideoFrame& frame) { frameSize = frame.size(); });
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 60000));
    ASSERT_TRUE(editor->isSequence()) << editor->previewError().toStdString();
    EXPECT_TRUE(editor->canPlay());
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_EQ(editor->pictureSize(), QSize(1280, 720));
    EXPECT_NEAR(editor->duration(), 2.0, 0.05);
    // Frames of the frame's shape arrive, and playback runs through the second clip to the end.
    ASSERT_TRUE(waitUntil([&] { return frameSize.isValid(); }, 15000));
    EXPECT_EQ(frameSize.width() * 720, frameSize.height() * 1280);
    ASSERT_TRUE(waitUntil([&] { return !editor->isPlaying(); }, 20000));
    EXPECT_NEAR(editor->time(), 2.0, 0.05);

    // Made again while it plays ("Replay sequence"): the new sequence replaces the running one, and plays.
    editor->togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return editor->time() > 0.3; }, 15000)) << editor->time();
    editor->loadSequence({rotatedClip(), clip(1, 1)});
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 60000));
    ASSERT_TRUE(editor->isSequence()) << editor->previewError().toStdString();
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_TRUE(waitUntil([&] { return editor->time() > 0.3; }, 15000)) << editor->time();
}

// The backend's own main(): a GUI application on the offscreen platform. The process ends with _Exit once
// every test has run and the test environment is gone. Under AddressSanitizer the leak check at a normal
// exit stops every thread of the process, and GStreamer's and PulseAudio's threads that are still winding
// down now and then crash LeakSanitizer's thread tracer ("Tracer caught signal 11"), which fails a test
// that passed. Leaks of the editor model are checked by editor_tests, which never start GStreamer.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int result =
        vantle::test::runTestMain(argc, argv, [](int& count, char** values) -> std::unique_ptr<QCoreApplication> {
            return std::make_unique<QGuiApplication>(count, values);
        });
    std::fflush(nullptr);
    std::_Exit(result);
}
