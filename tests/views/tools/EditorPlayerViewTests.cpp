// The player view over the real Qt Multimedia backend: it paints the frames of its editor's video sink,
// fitted and upright, and a loop shows only the frames of its range. Runs under the offscreen platform.
#include "CodedFrames.h"
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "views/tools/EditorPlayerView.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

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

    // A view of the editor's picture, shown at size, once path has loaded into the editor (or loadMs have passed: the
    // caller checks isLoading).
    std::unique_ptr<EditorPlayerView> viewOfLoaded(const QString& path, QSize size, int loadMs = 20000)
    {
        auto view = std::make_unique<EditorPlayerView>(*editor);
        view->resize(size);
        view->show();
        editor->load(path);
        waitUntil([&] { return !editor->isLoading(); }, loadMs);
        return view;
    }

    // The loop tests' clip, muted, in a view: 6 s at 30 fps, each picture with its frame number (CodedFrames.h).
    std::unique_ptr<EditorPlayerView> viewOfLoopClip()
    {
        editor->setMuted(true);
        return viewOfLoaded(codedClip(QStringLiteral("red"), {160, 90}, QStringLiteral("30"), 180, true),
                            QSize(320, 180), 30000);
    }

    std::unique_ptr<VideoEditorModel> editor;
};

int brightnessAt(QWidget& view, QPoint at)
{
    return view.grab().toImage().pixelColor(at).value();
}

// A 320 × 240 picture, 2 s at 25 fps, orange on its top half and blue on its bottom half, made with the
// arguments that follow the input (codec, pixel format).
QString twoColourClip(const QString& name, const QStringList& encoding)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("color=c=0xE06020:s=320x240:r=25:d=2,"
                                         "drawbox=x=0:y=120:w=320:h=120:color=0x2050D0:t=fill")};
    return make(name, arguments << encoding);
}

// The first picture ffmpeg decodes from a file, turned as ffmpeg turns it by the file's display rotation.
QImage ffmpegPicture(const QString& path, const QString& name)
{
    return QImage(make(name, {QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"),
                              QStringLiteral("-pix_fmt"), QStringLiteral("rgb24")}));
}

// The largest difference of one colour channel between two pictures of one size, at the middles of their
// four quarters.
int quarterDifference(const QImage& shown, const QImage& expected)
{
    int most = 0;
    for (const QPointF& at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QColor a = shown.pixelColor(int(at.x() * shown.width()), int(at.y() * shown.height()));
        const QColor b = expected.pixelColor(int(at.x() * expected.width()), int(at.y() * expected.height()));
        most = std::max(
            {most, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    }
    return most;
}

// How far the colours of two pictures may differ: the conversions to RGB round differently.
constexpr int kColourSlack = 24;

TEST_F(PlayerViewTest, PaintsTheFrameTheEditorSeeksTo)
{
    const auto held = viewOfLoaded(lumaClip25(), QSize(320, 180));
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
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
    const auto held = viewOfLoaded(rotatedClip(), QSize(320, 180));
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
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

// A 6 s clip at 30 fps with its frame number in its pictures, played in a loop: every picture and every
// time shown lies inside the range, and each pass plays the range through once before it wraps to its
// start. The playhead starts outside the range, where typing the range's end puts it.
TEST_F(PlayerViewTest, ALoopShowsOnlyItsRangeAndWrapsOncePerPass)
{
    const QStringList colours{QStringLiteral("red")};
    const auto held = viewOfLoopClip();
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
    ASSERT_TRUE(editor->canPlay()) << editor->previewError().toStdString();
    const auto shown = [&] { return readCodedFrame(view.currentFrame(), colours).frame; };

    const struct {
        double lower, upper, from;
        int passes;
    } cases[] = {{2, 5, 5, 2}, {5.5, 6, 5, 4}, {5.9, 6, 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lower);
        editor->pause();
        editor->setLoopRange(std::nullopt);
        editor->seek(c.from, false);
        const int outside = int(c.from * 30);
        ASSERT_TRUE(waitUntil([&] { return shown() == outside; }, 15000)) << shown();
        editor->setLoopRange(VideoEditorModel::LoopRange{c.lower, c.upper});
        const int first = int(std::lround(c.lower * 30));
        const int last = int(std::lround(c.upper * 30)) - 1;

        QList<int> frames;
        QList<double> times;
        QObject context;
        QObject::connect(&view, &EditorPlayerView::frameShown, &context, [&] { frames << shown(); });
        QObject::connect(editor.get(), &VideoEditorModel::timeChanged, &context, [&] { times << editor->time(); });
        // A wrap is a picture of an earlier frame than the one before it.
        const auto wraps = [&] {
            int count = 0;
            for (qsizetype i = 1; i < frames.size(); ++i)
                count += frames[i] < frames[i - 1] ? 1 : 0;
            return count;
        };
        QElapsedTimer playing;
        playing.start();
        editor->togglePlayback();
        EXPECT_TRUE(waitUntil([&] { return wraps() >= c.passes; }, 30000)) << wraps();
        const double seconds = double(playing.elapsed()) / 1000.0;

        // Every picture is a frame of the range, and each pass plays the whole range before it wraps: no more
        // wraps than passes of the range's length fit in the time played. (A busy machine may leave out the
        // pictures of a stretch when the GUI thread is held up, so the pictures of a pass are not all shown.)
        QStringList shownFrames;
        for (int frame : frames)
            shownFrames << QString::number(frame);
        SCOPED_TRACE(shownFrames.join(QLatin1Char(' ')).toStdString());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            EXPECT_GE(frames[i], first) << "picture " << i;
            EXPECT_LE(frames[i], last) << "picture " << i;
        }
        EXPECT_LE(wraps(), int(seconds / (c.upper - c.lower)) + 1) << "in " << seconds << " s";
        for (double t : times) {
            EXPECT_GE(t, c.lower - 1e-9);
            EXPECT_LE(t, c.upper + 1e-9);
        }

        // Paused, the time shown and the picture agree.
        editor->pause();
        EXPECT_TRUE(
            waitUntil([&] { return shown() == std::min(int(std::floor(editor->time() * 30 + 1e-3)), 179); }, 15000))
            << "at " << editor->time() << " s shown frame " << shown();
    }
}

// This thread's time on a processor and waiting for one, in nanoseconds, as the kernel counts them.
std::pair<qint64, qint64> threadTimes()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
}

// Runs the event loop until condition holds or timeoutMs has passed; returns whether it holds. waitedMs: the longest
// time one turn of the loop spent waiting on another thread, that is neither running nor waiting for a processor (the
// window stopped, however busy the machine is).
bool waitUntilNoting(const std::function<bool()>& condition, int timeoutMs, qint64& waitedMs)
{
    QElapsedTimer overall;
    overall.start();
    while (!condition()) {
        if (overall.elapsed() > timeoutMs)
            return false;
        QElapsedTimer turn;
        turn.start();
        const auto before = threadTimes();
        QCoreApplication::processEvents();
        const qint64 wallNs = turn.nsecsElapsed();
        const auto after = threadTimes();
        waitedMs =
            std::max(waitedMs, (wallNs - (after.first - before.first) - (after.second - before.second)) / 1000000);
        QThread::msleep(2);
    }
    return true;
}

// A loop's wrap at the file's end is as quick as one inside the file, also when the window was held up (as a busy
// machine does) while the file played to the loop's end, so that the file had reached its end when the editor jumped
// back to the loop's start (as its tick does at the loop's end). That end, reported after the jump, used to stop the
// window for a third of a second at every such wrap, while the last picture stayed on screen. (A busy machine now and
// then stops the window for as long inside the file too, so the quickest wraps are compared.)
TEST_F(PlayerViewTest, ALoopWrapsAsQuicklyAtTheFilesEndAsInsideIt)
{
    ASSERT_FALSE(threadTimes().first < 0) << "the kernel does not tell a thread's times";
    const QStringList colours{QStringLiteral("red")};
    const auto held = viewOfLoopClip();
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
    ASSERT_TRUE(editor->canPlay()) << editor->previewError().toStdString();
    const EditorPlayer& player = *editor->player();
    const auto shown = [&] { return readCodedFrame(view.currentFrame(), colours).frame; };

    QList<qint64> inside, atEnd; // how long the window waited at each wrap, in milliseconds
    QStringList wraps;
    for (const double lower : {5.5, 2.5, 5.5, 2.5, 5.5}) {
        const double upper = lower + 0.5;
        SCOPED_TRACE(lower);
        editor->pause();
        editor->setLoopRange(VideoEditorModel::LoopRange{lower, upper});
        editor->seek(upper - 0.3, true);
        ASSERT_TRUE(waitUntil([&] { return editor->time() >= upper - 0.1 && editor->time() < upper - 0.02; }, 15000))
            << editor->time();
        // The window held up until the file has stood at or past the loop's end for a while. A held-up window holds the
        // file's pictures up too (each up to a third of a second), so by then the file has played to the loop's end,
        // and at the file's end the end has been reached.
        QElapsedTimer holdUp;
        holdUp.start();
        QElapsedTimer there;
        while (holdUp.elapsed() < 5000 && !(there.isValid() && there.elapsed() >= 700)) {
            if (!there.isValid() && player.position() >= upper - 0.001)
                there.start();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(there.isValid()) << player.position();

        // The jump back, until the loop's first frame is on screen, and a moment after.
        QElapsedTimer wrap;
        wrap.start();
        editor->seek(lower, true);
        const int first = int(std::lround(lower * 30));
        qint64 waited = 0;
        ASSERT_TRUE(waitUntilNoting([&] { return shown() >= first && shown() <= first + 2; }, 15000, waited))
            << "shown frame " << shown();
        const qint64 took = wrap.elapsed();
        ASSERT_FALSE(waitUntilNoting([] { return false; }, 200, waited));
        (lower > 5 ? atEnd : inside) << waited;
        wraps << QStringLiteral("from %1 s: the window waited %2 ms, the first frame after %3 ms")
                     .arg(upper)
                     .arg(waited)
                     .arg(took);
    }
    editor->pause();
    EXPECT_LT(*std::min_element(atEnd.cbegin(), atEnd.cend()), *std::min_element(inside.cbegin(), inside.cend()) + 150)
        << wraps.join(QStringLiteral("; ")).toStdString();
}

// The backend delivers every planar 4:2:2 video, 8 or 10 bit, in a format Qt's own conversion gets wrong:
// it shows striped colours and writes past its buffers. Such files play with their true colours.
struct SubsampledCase {
    const char* name;
    const char* file;
    QStringList encoding;
};

class SubsampledVideoTest : public PlayerViewTest, public ::testing::WithParamInterface<SubsampledCase> {};

TEST_P(SubsampledVideoTest, PlaysWithTheColoursFFmpegDecodes)
{
    const SubsampledCase& c = GetParam();
    const QString path = twoColourClip(QString::fromLatin1(c.file), c.encoding);
    const QImage expected = ffmpegPicture(path, QStringLiteral("%1.png").arg(QString::fromLatin1(c.file)));
    ASSERT_EQ(expected.size(), QSize(320, 240));

    const auto held = viewOfLoaded(path, QSize(320, 240));
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
    ASSERT_TRUE(editor->canPlay()) << editor->previewError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !view.currentFrame().isNull(); }, 15000));
    EXPECT_EQ(view.currentFrame().size(), QSize(320, 240));
    EXPECT_LE(quarterDifference(view.currentFrame(), expected), kColourSlack);

    // It goes on playing, its later frames as right as the first (a busy machine may drop many of them).
    int shown = 0;
    QObject::connect(&view, &EditorPlayerView::frameShown, &view, [&] { ++shown; });
    editor->togglePlayback();
    ASSERT_TRUE(waitUntil([&] { return editor->time() > 0.5 && shown >= 1; }, 20000))
        << editor->time() << " s, frames shown " << shown;
    editor->pause();
    EXPECT_EQ(view.currentFrame().size(), QSize(320, 240));
    EXPECT_LE(quarterDifference(view.currentFrame(), expected), kColourSlack);
    EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PlanarFourTwoTwo, SubsampledVideoTest,
    ::testing::Values(
        SubsampledCase{"H264_8bit",
                       "h264-422.mp4",
                       {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p")}},
        SubsampledCase{"H264_10bit",
                       "h264-422-10.mp4",
                       {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p10le")}},
        // FFV1 is decoded without the decoder's direct rendering (see UnnamedPixelFormatTest below).
        SubsampledCase{
            "FFV1",
            "ffv1-422.mkv",
            {QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p")}},
        SubsampledCase{"ProRes422",
                       "prores-422.mov",
                       {QStringLiteral("-c:v"), QStringLiteral("prores_ks"), QStringLiteral("-profile:v"),
                        QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p10le")}}),
    [](const ::testing::TestParamInfo<SubsampledCase>& info) { return std::string(info.param.name); });

// FFV1 pictures in a pixel format the backend has no name for. Opening one used to crash the application
// inside the decoder; it is now refused, and its compatible preview plays with ffmpeg's colours.
class UnnamedPixelFormatTest : public PlayerViewTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnnamedPixelFormatTest, GoesToACompatiblePreviewThatPlays)
{
    const QString format = QString::fromLatin1(GetParam());
    const QString path =
        twoColourClip(QStringLiteral("ffv1-%1.mkv").arg(format),
                      {QStringLiteral("-c:v"), QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), format});
    const QImage expected = ffmpegPicture(path, QStringLiteral("ffv1-%1.png").arg(format));
    ASSERT_EQ(expected.size(), QSize(320, 240));

    const auto held = viewOfLoaded(path, QSize(320, 240));
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
    EXPECT_FALSE(editor->canPlay());
    ASSERT_TRUE(editor->canPreparePreview()) << editor->previewError().toStdString();

    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitUntil([&] { return !editor->isPreparingPreview() && !editor->isLoading(); }, 60000));
    ASSERT_TRUE(editor->canPlay()) << editor->previewError().toStdString();
    EXPECT_EQ(editor->sourcePath(), path);
    ASSERT_TRUE(waitUntil([&] { return !view.currentFrame().isNull(); }, 15000));
    EXPECT_LE(quarterDifference(view.currentFrame().scaled(expected.size()), expected), kColourSlack);
    editor->togglePlayback();
    EXPECT_TRUE(waitUntil([&] { return editor->time() > 0.5; }, 20000)) << editor->time() << " s";
    editor->pause();
}

INSTANTIATE_TEST_SUITE_P(FFV1, UnnamedPixelFormatTest, ::testing::Values("yuv440p", "yuva444p", "yuv444p16le"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A display rotation tag turns the picture as ffmpeg turns it (and so as the timeline's pictures show it).
class RotationTagTest : public PlayerViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(RotationTagTest, TurnsThePictureAsFFmpegDoes)
{
    const int tag = GetParam();
    const QString upright =
        twoColourClip(QStringLiteral("two-colour.mp4"),
                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    const QString name = QStringLiteral("two-colour-rotate%1").arg(tag);
    // The tag is kept only when the stream is copied.
    const QString path = make(name + QStringLiteral(".mp4"),
                              {QStringLiteral("-i"), upright, QStringLiteral("-c"), QStringLiteral("copy"),
                               QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(tag)});
    // The file carries the tag (the probe's record counts its angle the other way round).
    ASSERT_EQ(probe(path).rotation, (360 - tag) % 360);
    const QImage expected = ffmpegPicture(path, name + QStringLiteral(".png"));
    ASSERT_FALSE(expected.isNull());

    const auto held = viewOfLoaded(path, QSize(320, 320));
    EditorPlayerView& view = *held;
    ASSERT_FALSE(editor->isLoading());
    ASSERT_TRUE(editor->canPlay()) << editor->previewError().toStdString();
    EXPECT_EQ(editor->pictureSize(), expected.size());
    ASSERT_TRUE(waitUntil([&] { return !view.currentFrame().isNull(); }, 15000));
    EXPECT_EQ(view.currentFrame().size(), expected.size());
    EXPECT_LE(quarterDifference(view.currentFrame(), expected), kColourSlack);
    // And so it is painted: the view's top middle (or left middle when turned a quarter) has the colour of
    // ffmpeg's picture there.
    const QRect picture = view.pictureRect().toRect();
    const QImage painted = view.grab().toImage().copy(picture).scaled(expected.size());
    EXPECT_LE(quarterDifference(painted, expected), kColourSlack);
}

INSTANTIATE_TEST_SUITE_P(Tags, RotationTagTest, ::testing::Values(0, 90, 180, 270, -90),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? "minus" + std::to_string(-info.param) : std::to_string(info.param);
                         });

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
