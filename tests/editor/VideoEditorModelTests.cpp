// The editor model against a fake player: its state rules, loading with the real ffprobe facts, the
// timeline strip and the fallback for files the player cannot use.
#include "EditorTestMedia.h"
#include "FakePlayerEditorTest.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "ToolRunner.h"
#include "editor/EditorMediaService.h"
#include "editor/VideoEditorModel.h"
#include "engine/common/AnalysisControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

const QString kUnreadable = QStringLiteral("This file does not contain readable media.");
const QString kNeedsPreview =
    QStringLiteral("This format needs a compatible preview. Your original file will be used for export.");

// PNG header: width and height are big-endian at bytes 16 and 20.
QSize pngSize(const QByteArray& png)
{
    if (png.size() < 24 || !png.startsWith("\x89PNG"))
        return {};
    auto read = [&](int at) {
        return int((uchar(png[at]) << 24) | (uchar(png[at + 1]) << 16) | (uchar(png[at + 2]) << 8) |
                   uchar(png[at + 3]));
    };
    return {read(16), read(20)};
}

// The frame number a timed clip's picture shows (see timedClip), or -1 when it is no picture.
int timedFrame(const QByteArray& png)
{
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return -1;
    auto band = [&](int y) {
        // Grey in full range back to the clip's limited-range brightness.
        const double luma = 16 + qGray(image.pixel(image.width() / 2, y)) * 219.0 / 255.0;
        return int(std::lround((luma - 20) / 16));
    };
    return band(image.height() / 4) * 10 + band(image.height() * 3 / 4);
}

// How many of the processes wait for a writer to open a named pipe they open.
int waitingOnThePipe(const QList<qint64>& processes)
{
    int waiting = 0;
    for (const qint64 pid : processes) {
        QFile wait(QStringLiteral("/proc/%1/wchan").arg(pid));
        if (wait.open(QIODevice::ReadOnly) && wait.readAll() == "wait_for_partner")
            ++waiting;
    }
    return waiting;
}

class EditorModelTest : public FakePlayerEditorTest {};

} // namespace

TEST_F(EditorModelTest, StartsIdleAndCheapWithoutAPlayer)
{
    EXPECT_EQ(editor->player(), nullptr);
    EXPECT_TRUE(editor->sourcePath().isEmpty());
    EXPECT_EQ(editor->duration(), 0);
    EXPECT_EQ(editor->pictureSize(), QSize(16, 9));
    EXPECT_FALSE(editor->canPlay());
    EXPECT_FALSE(editor->isLoading());
    EXPECT_FALSE(editor->canPreparePreview());
    EXPECT_TRUE(editor->previewDirectory().isEmpty());
}

TEST_F(EditorModelTest, LoadPublishesLengthSizeAndFrameRateFromTheFile)
{
    QSignalSpy loading(editor.get(), &VideoEditorModel::isLoadingChanged);
    editor->load(lumaClip2997());
    EXPECT_TRUE(editor->isLoading());
    EXPECT_FALSE(editor->canPlay());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source, lumaClip2997());
    player->finishLoading(1.335);
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    EXPECT_TRUE(editor->canPlay());
    EXPECT_EQ(editor->sourcePath(), lumaClip2997());
    EXPECT_DOUBLE_EQ(editor->duration(), 1.335);
    EXPECT_EQ(editor->pictureSize(), QSize(160, 90));
    EXPECT_NEAR(editor->frameRate(), 29.97, 0.001);
    EXPECT_TRUE(editor->previewError().isEmpty());
    EXPECT_EQ(loading.count(), 2);
}

TEST_F(EditorModelTest, RotatedFileReportsTheUprightSize)
{
    loadPlayable(rotatedClip(), 1.0);
    EXPECT_EQ(editor->pictureSize(), QSize(90, 160));
}

TEST_F(EditorModelTest, SeekClampsAndPublishesTheTarget)
{
    loadPlayable(lumaClip25(), 2.0);
    struct Case {
        double target;
        double expected;
    };
    const Case cases[] = {{-3, 0}, {1.25, 1.25}, {9, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        editor->seek(c.target, false);
        EXPECT_DOUBLE_EQ(editor->time(), c.expected) << c.target;
        EXPECT_DOUBLE_EQ(player->seeks.last(), c.expected) << c.target;
        EXPECT_FALSE(editor->isPlaying());
        EXPECT_FALSE(player->playing);
    }
    editor->setPlaybackRate(1.5);
    editor->seek(0.5, true);
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_TRUE(player->playing);
    EXPECT_DOUBLE_EQ(player->lastRate, 1.5);
}

TEST_F(EditorModelTest, ToggleRewindsAtTheEndAndIntoTheLoop)
{
    editor->togglePlayback(); // nothing loaded: nothing happens
    EXPECT_FALSE(editor->isPlaying());
    loadPlayable(lumaClip25(), 2.0);

    struct Case {
        const char* name;
        double at;
        std::optional<VideoEditorModel::LoopRange> loop;
        std::optional<double> rewindTo;
    };
    const Case cases[] = {
        {"middle", 1.0, std::nullopt, std::nullopt},
        {"near the end", 1.96, std::nullopt, 0.0},
        {"at the end", 2.0, std::nullopt, 0.0},
        {"inside the loop", 0.8, VideoEditorModel::LoopRange{0.5, 1.5}, std::nullopt},
        {"before the loop", 0.2, VideoEditorModel::LoopRange{0.5, 1.5}, 0.5},
        {"at the loop's end", 1.46, VideoEditorModel::LoopRange{0.5, 1.5}, 0.5},
        {"after the loop", 1.8, VideoEditorModel::LoopRange{0.5, 1.5}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setLoopRange(c.loop);
        editor->seek(c.at, false);
        player->seeks.clear();
        editor->togglePlayback();
        EXPECT_TRUE(editor->isPlaying());
        EXPECT_TRUE(player->playing);
        if (c.rewindTo) {
            ASSERT_EQ(player->seeks.size(), 1);
            EXPECT_DOUBLE_EQ(player->seeks.first(), *c.rewindTo);
            EXPECT_DOUBLE_EQ(editor->time(), *c.rewindTo);
        } else {
            EXPECT_TRUE(player->seeks.isEmpty());
        }
        editor->togglePlayback();
        EXPECT_FALSE(editor->isPlaying());
        EXPECT_FALSE(player->playing);
    }
}

TEST_F(EditorModelTest, TickFollowsThePlayerAndWrapsTheLoop)
{
    loadPlayable(lumaClip25(), 2.0);
    editor->setLoopRange(VideoEditorModel::LoopRange{0.5, 1.0});
    editor->seek(0.5, true);
    player->positionSeconds = 0.97;
    ASSERT_TRUE(waitUntil([&] { return editor->time() == 0.97; }, 5000));
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_DOUBLE_EQ(player->seeks.last(), 0.5); // not yet wrapped: 0.97 < 1.0 − 0.02

    player->positionSeconds = 0.98;
    ASSERT_TRUE(waitUntil([&] { return player->positionSeconds == 0.5; }, 5000));
    EXPECT_TRUE(player->playing);
    EXPECT_TRUE(editor->isPlaying());

    // The player stopping by itself shows at the next tick.
    player->playing = false;
    ASSERT_TRUE(waitUntil([&] { return !editor->isPlaying(); }, 5000));
}

// A real player reports the time it had before a seek until it has carried the seek out: the loop still
// goes back to its start once per pass, and the time shown stays at the start meanwhile.
TEST_F(EditorModelTest, ALoopWrapsOncePerPassWhileTheSeekIsOnItsWay)
{
    loadPlayable(lumaClip25(), 2.0);
    player->lagsSeeks = true;
    editor->seek(1.5, false);
    player->landSeek();
    editor->setLoopRange(VideoEditorModel::LoopRange{0.4, 1.2});
    const auto ticks = [&](int count) {
        const int from = player->positionReads;
        return waitUntil([&] { return player->positionReads >= from + count; }, 5000);
    };

    // Play from outside the range: back to its start, once, while the player still reports 1.5 s.
    editor->togglePlayback();
    ASSERT_TRUE(ticks(4));
    EXPECT_EQ(player->seeks.count(0.4), 1);
    EXPECT_DOUBLE_EQ(editor->time(), 0.4);
    EXPECT_TRUE(editor->isPlaying());
    player->landSeek();
    ASSERT_TRUE(ticks(2));
    player->positionSeconds = 0.7;
    ASSERT_TRUE(waitUntil([&] { return editor->time() == 0.7; }, 5000));

    // At the range's end: one wrap, though the player reports the end until it has gone back.
    player->positionSeconds = 1.19;
    ASSERT_TRUE(waitUntil([&] { return player->seeks.count(0.4) == 2; }, 5000));
    ASSERT_TRUE(ticks(4));
    EXPECT_EQ(player->seeks.count(0.4), 2);
    EXPECT_DOUBLE_EQ(editor->time(), 0.4);

    // Paused meanwhile, the time shown is the loop's start, not the time the player still reports.
    editor->pause();
    EXPECT_DOUBLE_EQ(editor->time(), 0.4);
    player->landSeek();
    editor->togglePlayback();
    ASSERT_TRUE(ticks(2));
    player->positionSeconds = 0.45;
    ASSERT_TRUE(waitUntil([&] { return editor->time() == 0.45; }, 5000));
    EXPECT_EQ(player->seeks.count(0.4), 2);
}

TEST_F(EditorModelTest, EndOfItemPausesOrLoops)
{
    loadPlayable(lumaClip25(), 2.0);
    editor->seek(1.5, true);
    player->reachEnd();
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_FALSE(player->playing);
    EXPECT_DOUBLE_EQ(editor->time(), 2.0);

    editor->setLoopRange(VideoEditorModel::LoopRange{0.4, 1.2});
    editor->seek(1.0, true);
    player->reachEnd();
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_DOUBLE_EQ(player->seeks.last(), 0.4);

    // The end of an item that has since been replaced changes nothing.
    const int oldItem = player->item_;
    editor->pause();
    editor->load(lumaClip2997());
    player->finishLoading(1.335);
    ASSERT_TRUE(waitUntil([&] { return editor->canPlay(); }, 20000));
    editor->seek(0.3, true);
    Q_EMIT player->itemEnded(oldItem);
    EXPECT_TRUE(editor->isPlaying());
}

TEST_F(EditorModelTest, StepMovesByWholeFramesFromTheMiddleOfEachFrame)
{
    loadPlayable(lumaClip2997(), 40 * 1001.0 / 30000.0);
    const double frame = 1001.0 / 30000.0;
    editor->seek(10.5 * frame, true);
    editor->step(1);
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_FALSE(player->playing);
    EXPECT_NEAR(player->seeks.last(), 11.5 * frame, 1e-9);
    editor->step(-2);
    EXPECT_NEAR(player->seeks.last(), 9.5 * frame, 1e-9);
    EXPECT_NEAR(editor->time(), 9.5 * frame, 1e-9);
    editor->step(-100);
    EXPECT_NEAR(player->seeks.last(), 0.5 * frame, 1e-9);
    editor->step(100);
    EXPECT_NEAR(player->seeks.last(), 39.5 * frame, 1e-9);
}

// A file's length may run a few milliseconds past its last picture (a WebM file's, whose Opus sound sets it): the
// last step forward lands on the last frame, and each step back shows the frame before.
TEST_F(EditorModelTest, StepsEndOnTheLastFrameOfAFileThatRunsOnPastIt)
{
    const double frame = 1001.0 / 30000.0;
    loadPlayable(lumaClip2997(), 40 * frame + 0.008);
    editor->step(100);
    EXPECT_NEAR(player->seeks.last(), 39.5 * frame, 1e-9);
    editor->step(-1);
    EXPECT_NEAR(player->seeks.last(), 38.5 * frame, 1e-9);
}

TEST_F(EditorModelTest, LoadingTheShownFileAgainDoesNothingUnlessForced)
{
    loadPlayable(lumaClip25(), 2.0);
    editor->seek(1.2, true);
    const int item = player->item_;
    editor->load(lumaClip25());
    EXPECT_EQ(player->item_, item);
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_DOUBLE_EQ(editor->time(), 1.2);

    editor->load(lumaClip25(), true);
    EXPECT_NE(player->item_, item);
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_EQ(editor->time(), 0);
    EXPECT_TRUE(editor->isLoading());
}

TEST_F(EditorModelTest, AnEndedLoadStopsItsFileProbe)
{
    // ffprobe waits for a writer on a named pipe: the probe runs until the editor stops it. A probe left
    // running would outlive the editor (and the application) on the worker pool.
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<VideoEditorModel>&)> end;
    };
    const Case cases[] = {
        {"released", [](std::unique_ptr<VideoEditorModel>& model) { model.reset(); }},
        {"cleared", [](std::unique_ptr<VideoEditorModel>& model) { model->clear(); }},
        {"replaced", [](std::unique_ptr<VideoEditorModel>& model) { model->load(lumaClip25()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pipe = dir.filePath(QStringLiteral("stalled.mp4"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (!editor)
            SetUp();
        editor->load(pipe);
        ASSERT_TRUE(waitUntil([&] { return !processesMentioning(pipe).isEmpty(); }, 20000));
        c.end(editor);
        EXPECT_TRUE(waitUntil([&] { return processesMentioning(pipe).isEmpty(); }, 10000));
    }
}

TEST_F(EditorModelTest, OnlyTheLastOfTwoLoadsApplies)
{
    editor->load(rotatedClip());
    const int firstItem = player->item_;
    editor->load(lumaClip25());
    // The first item's late answer is dropped.
    Q_EMIT player->itemLoaded(firstItem, 1.0, true, QSize(160, 90));
    EXPECT_TRUE(editor->isLoading());
    EXPECT_FALSE(editor->canPlay());
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    EXPECT_EQ(editor->sourcePath(), lumaClip25());
    EXPECT_DOUBLE_EQ(editor->duration(), 2.0);
    EXPECT_EQ(editor->pictureSize(), QSize(160, 90));
}

TEST_F(EditorModelTest, ClearDuringALoadDropsItsResults)
{
    editor->load(lumaClip25());
    const int item = player->item_;
    editor->clear();
    EXPECT_TRUE(editor->sourcePath().isEmpty());
    EXPECT_FALSE(editor->canPlay());
    EXPECT_FALSE(editor->isLoading());
    EXPECT_TRUE(player->source.isEmpty());
    Q_EMIT player->itemLoaded(item, 2.0, true, QSize());
    vantle::test::processEventsFor(300); // lets the load's ffprobe result arrive, if it were to apply
    EXPECT_FALSE(editor->canPlay());
    EXPECT_EQ(editor->duration(), 0);
    EXPECT_TRUE(editor->thumbnails().isEmpty());
}

TEST_F(EditorModelTest, UnplayableFilesFallBackToTheProbe)
{
    struct Case {
        const char* name;
        QString path;
        std::function<void(FakePlayer&)> answer;
        QString message;
        double duration;
        QSize size;
        bool offersPreview;
    };
    const std::vector<Case> cases = {
        {"player error", fullHdClip(), [](FakePlayer& p) { p.fail(); }, kNeedsPreview, 0.4, QSize(1920, 1080), true},
        {"no length", lumaClip25(), [](FakePlayer& p) { p.finishLoading(0); }, kNeedsPreview, 2.0, QSize(160, 90),
         true},
        {"audio only", audioOnly(), [](FakePlayer& p) { p.finishLoading(2.0, false); },
         QStringLiteral("This file has no video to preview."), 2.0, QSize(16, 9), false},
        // ffprobe's verdict stands whatever the player answered first: no preview is offered.
        {"not media", junkFile(), [](FakePlayer& p) { p.fail(); }, kUnreadable, 0, QSize(16, 9), false},
        {"not media, opened by the player", junkFile(), [](FakePlayer& p) { p.finishLoading(2.0); }, kUnreadable, 0,
         QSize(16, 9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->clear();
        editor->load(c.path);
        c.answer(*player);
        ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
        EXPECT_EQ(editor->previewError(), c.message);
        EXPECT_FALSE(editor->canPlay());
        EXPECT_NEAR(editor->duration(), c.duration, 0.1);
        if (c.size != QSize(16, 9)) {
            EXPECT_EQ(editor->pictureSize(), c.size);
        }
        EXPECT_TRUE(player->source.isEmpty());
        EXPECT_EQ(editor->canPreparePreview(), c.offersPreview);
        editor->togglePlayback();
        EXPECT_FALSE(editor->isPlaying());
    }
    // The audio-only file is never handed to ffmpeg for a preview.
    editor->load(audioOnly());
    player->finishLoading(2.0, false);
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    editor->prepareCompatiblePreview();
    EXPECT_FALSE(editor->isPreparingPreview());
    EXPECT_EQ(editor->previewError(), QStringLiteral("This file has no video to preview."));
}

TEST_F(EditorModelTest, AFileThatIsNotMediaSaysSoWithoutWaitingForThePlayer)
{
    QSignalSpy unreadable(editor.get(), &VideoEditorModel::isSourceUnreadableChanged);
    editor->load(junkFile());
    ASSERT_NE(player, nullptr);
    // The player never answers; ffprobe's answer ends the load long before the player's time limit.
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 10000));
    EXPECT_EQ(editor->previewError(), kUnreadable);
    EXPECT_TRUE(editor->isSourceUnreadable());
    EXPECT_EQ(unreadable.count(), 1);
    EXPECT_FALSE(editor->canPlay());
    EXPECT_FALSE(editor->canPreparePreview());
    EXPECT_TRUE(player->source.isEmpty());
    // A late answer of the player for that file changes nothing.
    player->finishLoading(2.0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->canPlay());
    EXPECT_EQ(editor->previewError(), kUnreadable);
    // Nothing to make a preview of.
    editor->prepareCompatiblePreview();
    EXPECT_FALSE(editor->isPreparingPreview());
    EXPECT_EQ(editor->previewError(), kUnreadable);

    // The next file starts afresh.
    loadPlayable(lumaClip25(), 2.0);
    EXPECT_FALSE(editor->isSourceUnreadable());
    EXPECT_TRUE(editor->previewError().isEmpty());
    EXPECT_EQ(unreadable.count(), 2);
}

TEST_F(EditorModelTest, WithoutABackendEveryFileNeedsAPreview)
{
    VideoEditorModel bare;
    bare.setPlayerFactory({});
    bare.load(lumaClip25());
    ASSERT_TRUE(waitUntil([&] { return !bare.isLoading(); }, 20000));
    EXPECT_EQ(bare.previewError(), kNeedsPreview);
    EXPECT_NEAR(bare.duration(), 2.0, 0.05);
    EXPECT_TRUE(bare.canPreparePreview());
}

TEST_F(EditorModelTest, PlaybackFailureAfterLoadingAsksForAPreview)
{
    loadPlayable(lumaClip25(), 2.0);
    editor->seek(0.5, true);
    player->fail();
    EXPECT_FALSE(editor->canPlay());
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_EQ(editor->previewError(),
              QStringLiteral("This system could not play this file. Create a compatible preview to edit it."));
    EXPECT_TRUE(editor->canPreparePreview());
}

TEST(EditorThumbnailTimes, TwelveEvenStepsFromTheStart)
{
    EXPECT_EQ(EditorMediaService::thumbnailTimes(60), (QList<double>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55}));
    EXPECT_EQ(EditorMediaService::thumbnailTimes(0), QList<double>{});
    EXPECT_EQ(EditorMediaService::thumbnailTimes(std::numeric_limits<double>::infinity()), QList<double>{});
}

TEST_F(EditorModelTest, TimelineStripFillsWithSmallFrames)
{
    QSignalSpy strip(editor.get(), &VideoEditorModel::thumbnailsChanged);
    loadPlayable(rotatedClip(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return editor->thumbnails().size() == 12; }, 60000));
    // Published in steps as they arrive, not all at the end.
    EXPECT_GE(strip.count(), 2);
    for (const QByteArray& png : editor->thumbnails()) {
        const QSize size = pngSize(png);
        // Upright (portrait) and within 180 × 110.
        EXPECT_LE(size.width(), 180);
        EXPECT_EQ(size.height(), 110);
        EXPECT_LT(size.width(), size.height());
    }
}

TEST(FramePassTest, GivesEachTimeItsOwnPictureFromOnePass)
{
    // All twelve strip times of the clip in one quick pass: each picture is the one at its time (within
    // 0.2 s), also where the pass's own picture lands too late and the grab is taken again exactly.
    AnalysisControl control;
    const QString ffmpeg = vantle::test::findTool(QStringLiteral("ffmpeg"));
    for (int keyFrameInterval : {250, 20}) {
        SCOPED_TRACE(keyFrameInterval);
        const QList<EditorMediaService::FrameGrab> grabs =
            EditorMediaService::stripGrabs(timedClip(keyFrameInterval), kTimedClipSeconds);
        const QList<QByteArray> pictures = EditorMediaService::grabFrames(ffmpeg, grabs, QSize(180, 110), 0.2, control);
        ASSERT_EQ(pictures.size(), grabs.size());
        for (qsizetype i = 0; i < grabs.size(); ++i)
            EXPECT_NEAR(timedFrame(pictures[i]) / kTimedClipRate, grabs[i].seconds, 0.2) << "grab " << i;
    }
}

TEST_F(EditorModelTest, StripCellsShowTheirOwnTimesInOrder)
{
    // One key frame in the whole clip, and one every 2 s. The grabs run side by side and end in any
    // order; every cell must still show its own time, within 0.2 s, also where a quick decode would land
    // late (the clip's unreferenced frames).
    const QList<double> times = EditorMediaService::thumbnailTimes(kTimedClipSeconds);
    for (int keyFrameInterval : {250, 20}) {
        SCOPED_TRACE(keyFrameInterval);
        QList<int> published;
        QObject context;
        QObject::connect(editor.get(), &VideoEditorModel::thumbnailsChanged, &context,
                         [&] { published << int(editor->thumbnails().size()); });
        loadPlayable(timedClip(keyFrameInterval), kTimedClipSeconds);
        ASSERT_TRUE(waitUntil([&] { return editor->thumbnails().size() == 12; }, 60000));
        for (qsizetype i = 0; i < 12; ++i) {
            const QByteArray png = editor->thumbnails()[i];
            EXPECT_NEAR(timedFrame(png) / kTimedClipRate, times[i], 0.2) << "cell " << i;
            const QSize size = pngSize(png);
            EXPECT_LE(size.width(), 180);
            EXPECT_LE(size.height(), 110);
        }
        // Filled from the left while the user watches, never replaced.
        EXPECT_GE(published.size(), 2);
        EXPECT_TRUE(std::is_sorted(published.begin(), published.end()));
    }
}

TEST_F(EditorModelTest, StoppingTheStripEndsEveryGrabInFlight)
{
    // The file is a named pipe that gives a real clip to its first reader, ffprobe, and nothing after:
    // the strip's grabs then wait on it, as on a stalled disk, and a termination request does not reach
    // ffmpeg there. Releasing the editor, clearing it or loading another file must end every grab in
    // flight at once and start none of the rest: no ffmpeg is left, no picture comes, and nothing is left
    // in the temporary folder.
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<VideoEditorModel>&)> stop;
    };
    const Case cases[] = {
        {"released", [](std::unique_ptr<VideoEditorModel>& model) { model.reset(); }},
        {"cleared", [](std::unique_ptr<VideoEditorModel>& model) { model->clear(); }},
        {"replaced", [](std::unique_ptr<VideoEditorModel>& model) { model->load(lumaClip25()); }},
    };
    // The temporary folder is one of the test's own while the editor runs.
    struct TemporaryFolder {
        QTemporaryDir folder;
        const std::optional<QByteArray> before =
            qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
        TemporaryFolder() { qputenv("TMPDIR", QFile::encodeName(folder.path())); }
        ~TemporaryFolder() { before ? qputenv("TMPDIR", *before) : qunsetenv("TMPDIR"); }
    };
    QFile source(vantle::test::MediaFixtures::mp4());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray clip = source.readAll();
    // ffprobe stops reading before the end: the writer then gets an error, not a signal.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pipe = dir.filePath(QStringLiteral("stalled.mp4"));
        const QByteArray pipeName = QFile::encodeName(pipe);
        ASSERT_EQ(::mkfifo(pipeName.constData(), 0600), 0);
        // Gives the clip to the pipe's first reader; lets the writer go if nobody came.
        struct Feeder {
            QByteArray name;
            std::atomic<bool> given{false};
            std::thread writer;
            Feeder(const QByteArray& pipeName, const QByteArray& bytes) : name(pipeName)
            {
                writer = std::thread([this, bytes] {
                    const int fd = ::open(name.constData(), O_WRONLY);
                    for (qsizetype done = 0; fd >= 0 && done < bytes.size();) {
                        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                        if (written <= 0)
                            break;
                        done += written;
                    }
                    if (fd >= 0)
                        ::close(fd);
                    given = true;
                });
            }
            ~Feeder()
            {
                if (!given)
                    ::close(::open(name.constData(), O_RDONLY | O_NONBLOCK));
                writer.join();
            }
        } feeder(pipeName, clip);

        TemporaryFolder temporary;
        ASSERT_TRUE(temporary.folder.isValid());
        if (!editor)
            SetUp();
        loadPlayable(pipe, 2.0);
        ASSERT_TRUE(waitUntil([&] { return feeder.given.load(); }, 20000));
        ASSERT_TRUE(waitUntil([&] { return waitingOnThePipe(processesMentioning(pipe)) >= 2; }, 20000));
        c.stop(editor);
        EXPECT_TRUE(waitUntil([&] { return processesMentioning(pipe).isEmpty(); }, 5000));
        vantle::test::processEventsFor(500); // the rest of the strip, if it were still coming
        EXPECT_TRUE(processesMentioning(pipe).isEmpty());
        if (editor) {
            EXPECT_TRUE(editor->thumbnails().isEmpty());
        }
        EXPECT_EQ(QDir(temporary.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        for (const qint64 pid : processesMentioning(pipe))
            ::kill(pid_t(pid), SIGKILL); // the next case starts clean even when this one failed
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

TEST_F(EditorModelTest, ANewLoadStopsTheStrip)
{
    loadPlayable(lumaClip25(), 2.0);
    editor->load(rotatedClip());
    EXPECT_TRUE(editor->thumbnails().isEmpty());
    vantle::test::processEventsFor(500); // the first strip's frames, if any were still coming
    EXPECT_TRUE(editor->thumbnails().isEmpty());
}

TEST_F(EditorModelTest, ClipTileIsTheFirstFrameWithinItsBox)
{
    QByteArray tile;
    bool done = false;
    QObject context;
    editor->thumbnail(fullHdClip(), &context, [&](const QByteArray& png) {
        tile = png;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_EQ(pngSize(tile), QSize(240, 135));

    done = false;
    editor->thumbnail(junkFile(), &context, [&](const QByteArray& png) {
        tile = png;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
    EXPECT_TRUE(tile.isEmpty());
}

TEST_F(EditorModelTest, TilesOfManyClipsAskedAtOnceEachShowTheirClipsFirstFrame)
{
    // The merge tool asks for every clip's tile at once, more than are taken side by side. Each clip's
    // first frame is flat grey of its own brightness and every later frame white, so a tile tells which
    // clip and which frame it shows. Every tile arrives, fitted into 240 × 140 with the clip's shape; a
    // file without a picture gets empty bytes and holds up none of the others.
    struct Clip {
        const char* size;
        int luma; // of the first frame
        QSize tile;
    };
    const Clip clips[] = {
        {"320x180", 40, {240, 135}}, {"90x160", 70, {79, 140}},      {"200x200", 100, {140, 140}},
        {"480x120", 130, {240, 60}}, {"1920x1080", 160, {240, 135}}, {"1280x720", 190, {240, 135}},
        {"160x90", 55, {240, 135}},
    };
    QStringList paths;
    for (const Clip& clip : clips)
        paths << make(QStringLiteral("tile-%1-%2.mp4").arg(QLatin1String(clip.size)).arg(clip.luma),
                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=black:s=%1:r=10:d=1").arg(QLatin1String(clip.size)),
                       QStringLiteral("-vf"),
                       QStringLiteral("geq=lum='if(eq(N,0),%1,235)':cb=128:cr=128,format=yuv420p").arg(clip.luma),
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("veryfast"), QStringLiteral("-qp"), QStringLiteral("10")});
    paths.insert(3, junkFile());

    QList<std::optional<QByteArray>> tiles(paths.size());
    QObject context;
    for (qsizetype i = 0; i < paths.size(); ++i)
        editor->thumbnail(paths[i], &context, [&tiles, i](const QByteArray& png) { tiles[i] = png; });
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(tiles.begin(), tiles.end(), [](const auto& t) { return bool(t); }); }, 60000));

    EXPECT_TRUE(tiles[3]->isEmpty()) << "the junk file";
    tiles.removeAt(3);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(clips[i].size);
        const QImage image = QImage::fromData(*tiles[i], "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_LE(image.width(), 240);
        EXPECT_LE(image.height(), 140);
        EXPECT_NEAR(image.width(), clips[i].tile.width(), 1);
        EXPECT_NEAR(image.height(), clips[i].tile.height(), 1);
        // Grey in full range back to the clip's limited-range brightness.
        const double luma = 16 + qGray(image.pixel(image.width() / 2, image.height() / 2)) * 219.0 / 255.0;
        EXPECT_NEAR(luma, clips[i].luma, 6);
    }
}

TEST_F(EditorModelTest, ReleasingTheEditorStopsItsTilesInFlightAndQueued)
{
    // Named pipes nobody writes to: each tile's ffmpeg waits on opening its pipe, as on a stalled disk,
    // where a termination request does not reach it. More tiles are asked for than run side by side, so
    // some wait their turn. Releasing the editor ends the ones in flight at once and starts none of the
    // rest: no ffmpeg is left and no tile is given.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList pipes;
    for (int i = 0; i < 8; ++i) {
        pipes << dir.filePath(QStringLiteral("stalled%1.mp4").arg(i));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipes.last()).constData(), 0600), 0);
    }
    int given = 0;
    QObject context;
    for (const QString& pipe : pipes)
        editor->thumbnail(pipe, &context, [&](const QByteArray&) { ++given; });
    ASSERT_TRUE(waitUntil([&] { return waitingOnThePipe(processesMentioning(dir.path())) >= 2; }, 20000));

    editor.reset();
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(dir.path()).isEmpty(); }, 5000));
    vantle::test::processEventsFor(500); // the queued tiles, if they were still to run
    EXPECT_TRUE(processesMentioning(dir.path()).isEmpty());
    EXPECT_EQ(given, 0);
    for (const qint64 pid : processesMentioning(dir.path()))
        ::kill(pid_t(pid), SIGKILL); // nothing stays behind even when this failed
}
