// The Qt Multimedia backend on real media: exact seeks and frame steps land on the expected frame (the
// frame number is in each picture's brightness), playback ends and loops, files it cannot use fall back,
// and merge sequences play clip after clip. Runs under the offscreen platform; frames are read from the backend's own
// video sink.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"

#include <QGuiApplication>
#include <QImage>
#include <QSize>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        if (editor->time() < last - 0.3)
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

// A sequence of three clips that tell themselves apart by their size (the brightness of every picture counts
// its frames): what is shown is read from the backend's sink.
class SequenceBackendTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        clips = {lumaClip25(), lumaClip(QSize(192, 108), 50), lumaClip(QSize(90, 160), 25)};
    }

    // Builds the sequence of clips, paused, and follows the frames shown.
    void build()
    {
        editor->loadSequence(clips);
        editor->pause();
        QVideoSink* sink = MultimediaEditorPlayer::videoSink(*editor);
        ASSERT_NE(sink, nullptr);
        QObject::connect(sink, &QVideoSink::videoFrameChanged, &context, [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            shownLuma = lumaOf(frame);
            shownSize = frame.size();
            if (shownSizes.isEmpty() || shownSizes.last() != shownSize)
                shownSizes << shownSize;
        });
        ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 30000));
        ASSERT_TRUE(editor->isSequence()) << editor->previewError().toStdString();
    }

    // Waits until the given frame of the given clip is shown.
    void expectShown(int clip, int frame)
    {
        const QSize size = sizes[clip];
        const bool shown = waitUntil([&] { return shownSize == size && frameOfLuma(shownLuma, 4) == frame; }, 10000);
        EXPECT_TRUE(shown) << "expected clip " << clip << " frame " << frame << ", shown " << shownSize.width() << "x"
                           << shownSize.height() << " frame " << frameOfLuma(shownLuma, 4);
    }

    QStringList clips;
    const QList<QSize> sizes{QSize(160, 90), QSize(192, 108), QSize(90, 160)};
    QSize shownSize;
    QList<QSize> shownSizes; // the sizes shown, in order, each once per stretch
};

TEST_F(SequenceBackendTest, SeeksAndStepsLandOnTheClipAndFrameOfTheSequenceTime)
{
    build();
    EXPECT_EQ(editor->sequenceStarts(), (QList<double>{0, 2, 4}));
    EXPECT_NEAR(editor->duration(), 5.0, 0.01);
    EXPECT_EQ(editor->pictureSize(), QSize(1280, 720));
    expectShown(0, 0);
    EXPECT_FALSE(editor->isPlaying());
    // Into later clips, back, within one clip, and on the first frame of each clip.
    const struct {
        double at;
        int clip;
        int frame;
    } cases[] = {{2.42, 1, 10}, {4.62, 2, 15}, {1.9, 0, 47},  {3.5, 1, 37}, {0.22, 0, 5},
                 {4.0, 2, 0},   {2.0, 1, 0},   {4.98, 2, 24}, {0.02, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        editor->seek(c.at, false);
        expectShown(c.clip, c.frame);
        EXPECT_DOUBLE_EQ(editor->time(), c.at);
    }
    // Frame steps go on across the joins.
    editor->seek(1.98, false);
    expectShown(0, 49);
    editor->step(1);
    expectShown(1, 0);
    editor->step(-1);
    expectShown(0, 49);
    editor->step(2);
    expectShown(1, 1);
    EXPECT_FALSE(editor->isPlaying());
}

// A clip left for an earlier one waits at its start as the file opened ahead. A frame it showed before may reach
// its sink late, after it was stopped (seen on a busy machine); playing on across the join then shows the clip
// from its first frame, not that late frame first.
TEST_F(SequenceBackendTest, ACrossedJoinShowsTheNextClipFromItsStartNotALateFrame)
{
    build();
    QVideoFrame lastShown;
    QList<int> thirdClipFrames; // the frames of the third clip shown, in order
    QObject::connect(MultimediaEditorPlayer::videoSink(*editor), &QVideoSink::videoFrameChanged, &context,
                     [&](const QVideoFrame& frame) {
                         if (!frame.isValid())
                             return;
                         lastShown = frame;
                         if (frame.size() == sizes[2])
                             thirdClipFrames << frameOfLuma(lumaOf(frame), 4);
                     });
    // The third clip at its frame 10, then the second clip: the third waits at its start as the spare.
    editor->seek(4.42, false);
    expectShown(2, 10);
    const QVideoFrame late = lastShown;
    editor->seek(3.5, false);
    expectShown(1, 37);
    auto* player = qobject_cast<MultimediaEditorPlayer*>(editor->player());
    ASSERT_NE(player, nullptr);
    QVideoSink* spare = player->spareSinkForTesting();
    ASSERT_NE(spare, nullptr);
    // The stop clears its picture; then the late frame of before arrives.
    waitUntil([&] { return !spare->videoFrame().isValid(); }, 5000);
    spare->setVideoFrame(late);

    thirdClipFrames.clear();
    editor->seek(3.8, true);
    ASSERT_TRUE(waitUntil([&] { return thirdClipFrames.size() >= 3; }, 15000)) << editor->time();
    editor->pause();
    QStringList order;
    for (int frame : thirdClipFrames)
        order << QString::number(frame);
    SCOPED_TRACE(order.join(QLatin1Char(' ')).toStdString());
    EXPECT_LE(thirdClipFrames.first(), 2);
    for (qsizetype i = 1; i < thirdClipFrames.size(); ++i)
        EXPECT_GE(thirdClipFrames[i], thirdClipFrames[i - 1]) << "picture " << i;
}

TEST_F(SequenceBackendTest, PlaysAcrossEveryJoinToTheEnd)
{
    build();
    editor->seek(1.5, true);
    ASSERT_TRUE(waitUntil([&] { return !editor->isPlaying(); }, 30000)) << editor->time();
    EXPECT_NEAR(editor->time(), 5.0, 0.05);
    // Each clip's pictures came in turn, without the user doing anything at the joins.
    EXPECT_EQ(shownSizes.mid(shownSizes.indexOf(sizes[0])), sizes);
    EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();

    // Playing again starts over from the first clip.
    shownSizes.clear();
    editor->togglePlayback();
    EXPECT_TRUE(waitUntil([&] { return editor->time() > 2.3; }, 15000)) << editor->time();
    EXPECT_EQ(shownSizes.value(0), sizes[0]);
    EXPECT_TRUE(shownSizes.contains(sizes[1]));
    editor->pause();
}

TEST_F(SequenceBackendTest, LoopsAcrossAJoin)
{
    build();
    editor->setLoopRange(VideoEditorModel::LoopRange{1.6, 2.4});
    editor->togglePlayback();
    int wraps = 0;
    double last = editor->time();
    double highest = 0;
    QObject::connect(editor.get(), &VideoEditorModel::timeChanged, &context, [&] {
        if (editor->time() < last - 0.3)
            ++wraps;
        last = editor->time();
        highest = std::max(highest, last);
    });
    // Every picture shown inside the loop is one of its frames: the first clip's from frame 40 (1.6 s) on,
    // the second clip's up to frame 10 (0.4 s).
    int earliestFirst = 50, latestSecond = -1;
    QObject::connect(MultimediaEditorPlayer::videoSink(*editor), &QVideoSink::videoFrameChanged, &context, [&] {
        if (shownSize == sizes[0])
            earliestFirst = std::min(earliestFirst, frameOfLuma(shownLuma, 4));
        else if (shownSize == sizes[1])
            latestSecond = std::max(latestSecond, frameOfLuma(shownLuma, 4));
    });
    ASSERT_TRUE(waitUntil([&] { return wraps >= 3; }, 30000)) << wraps;
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_LT(highest, 2.5);
    EXPECT_GE(earliestFirst, 39);
    EXPECT_LE(latestSecond, 11);
    // Both sides of the join were shown, over and over.
    EXPECT_GE(shownSizes.count(sizes[1]), 2);
    EXPECT_GE(shownSizes.count(sizes[0]), 3);
    EXPECT_FALSE(shownSizes.contains(sizes[2]));
    editor->pause();
}

TEST_F(SequenceBackendTest, TheStripShowsTheWholeSequenceInOrder)
{
    // Clips with different brightness steps, so each image tells which clip it came from, the last one
    // portrait.
    clips = {lumaClip25(), lumaClip2997(), lumaClip(QSize(90, 160), 25)};
    const struct {
        int step;
        double rate;
    } kinds[] = {{4, 25.0}, {5, 30000.0 / 1001.0}, {4, 25.0}};
    build();
    ASSERT_TRUE(waitUntil([&] { return editor->thumbnails().size() == 12; }, 60000)) << editor->thumbnails().size();
    const double duration = editor->duration();
    const QList<double> starts = editor->sequenceStarts();
    ASSERT_EQ(starts.size(), 3);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const double at = i * duration / 12;
        const int part = at >= starts[2] ? 2 : at >= starts[1] ? 1 : 0;
        const double rate = kinds[part].rate;
        const int expected = int(std::floor((at - starts[part]) * rate + 1e-6));
        QImage image = QImage::fromData(editor->thumbnails()[i], "PNG").convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(image.isNull());
        // Every image has the sequence frame's shape, within the strip's 180 × 110.
        EXPECT_EQ(image.size(), QSize(180, 101));
        const double luma = 16.0 + image.pixelColor(image.width() / 2, image.height() / 2).value() * 219.0 / 255.0;
        // Within the strip's 0.2 s of its time.
        EXPECT_NEAR(frameOfLuma(luma, kinds[part].step), expected, 0.2 * rate + 1) << "luma " << luma;
        // The portrait clip stands in the frame between black bars.
        if (part == 2) {
            EXPECT_LE(image.pixelColor(10, image.height() / 2).value(), 2);
        }
    }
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
            auto app = std::make_unique<QGuiApplication>(count, values);
            // As the application does from its start: the backend is ready before the first file loads, so
            // each player has its sink at once.
            playerbackend::prepare();
            waitUntil(playerbackend::isReady, 120000);
            return app;
        });
    std::fflush(nullptr);
    std::_Exit(result);
}
