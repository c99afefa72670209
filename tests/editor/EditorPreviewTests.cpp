// The compatible preview and the merge sequence, with the real ffmpeg and a fake player.
#include "EditorTestMedia.h"
#include "FakePlayerEditorTest.h"
#include "TestEnvironment.h"
#include "ToolRunner.h"
#include "editor/VideoEditorModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

const QString kCancelled = QStringLiteral("Preview cancelled. Create a compatible preview to try again.");
const QString kSequencePrefix =
    QStringLiteral("Sequence preview unavailable. Preview each clip first, then try again. ");

QStringList filesIn(const QString& folder)
{
    return folder.isEmpty() ? QStringList() : QDir(folder).entryList(QDir::Files);
}

class PreviewTest : public FakePlayerEditorTest {
protected:
    // Loads a file the fake player refuses, as a format the system cannot play.
    void loadUnplayable(const QString& path)
    {
        editor->load(path);
        player->fail();
        ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
        ASSERT_TRUE(editor->canPreparePreview());
    }

    // Waits until ffmpeg has started writing the preview.
    bool waitForRunningEncode()
    {
        return waitUntil([&] { return !filesIn(editor->previewDirectory()).isEmpty(); }, 20000);
    }
};

} // namespace

TEST_F(PreviewTest, MakesASmallPreviewAndPlaysItForTheSource)
{
    const QString source = fullHdClip();
    loadUnplayable(source);
    editor->prepareCompatiblePreview();
    EXPECT_TRUE(editor->isPreparingPreview());
    EXPECT_TRUE(editor->previewError().isEmpty());
    editor->prepareCompatiblePreview(); // a second call while one runs does nothing
    ASSERT_TRUE(waitUntil([&] { return !editor->isPreparingPreview(); }, 60000));
    EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();

    const QString preview = editor->previewFiles().value(source);
    ASSERT_FALSE(preview.isEmpty());
    EXPECT_EQ(QFileInfo(preview).absolutePath(), editor->previewDirectory());
    EXPECT_TRUE(QFileInfo(editor->previewDirectory()).fileName().startsWith("VantlePreviews-"));
    EXPECT_EQ(QFileInfo(editor->previewDirectory()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const ConversionMediaInfo facts = probe(preview);
    EXPECT_EQ(facts.displaySize(), QSize(960, 540));
    EXPECT_TRUE(facts.hasAudio);

    // The forced reload plays the preview while the source stays the source.
    EXPECT_EQ(player->source, preview);
    EXPECT_EQ(editor->sourcePath(), source);
    player->finishLoading(0.4);
    ASSERT_TRUE(waitUntil([&] { return editor->canPlay(); }, 20000));
    EXPECT_EQ(editor->pictureSize(), QSize(960, 540));

    // Later loads of the source use the preview without another encode.
    editor->load(source);
    EXPECT_EQ(player->source, preview);
    editor->load(lumaClip25());
    editor->load(source);
    EXPECT_EQ(player->source, preview);
    EXPECT_FALSE(editor->isPreparingPreview());
}

TEST_F(PreviewTest, CancelStopsFfmpegAndLeavesNoFile)
{
    loadUnplayable(slowClip());
    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitForRunningEncode());
    const QString folder = editor->previewDirectory();
    editor->cancelPreview();
    EXPECT_FALSE(editor->isPreparingPreview());
    EXPECT_EQ(editor->previewError(), kCancelled);
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(folder).isEmpty() && filesIn(folder).isEmpty(); }));
    EXPECT_TRUE(editor->previewFiles().isEmpty());
    EXPECT_EQ(editor->previewError(), kCancelled);

    // Cancelling before ffmpeg could start works the same way.
    editor->prepareCompatiblePreview();
    editor->cancelPreview();
    EXPECT_EQ(editor->previewError(), kCancelled);
    vantle::test::processEventsFor(300);
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(folder).isEmpty() && filesIn(folder).isEmpty(); }));
    EXPECT_EQ(editor->previewError(), kCancelled);

    // Without a running preview, cancelling shows nothing.
    editor->load(lumaClip25());
    editor->cancelPreview();
    EXPECT_TRUE(editor->previewError().isEmpty());
}

TEST_F(PreviewTest, LoadingAnotherFileStopsThePreview)
{
    loadUnplayable(slowClip());
    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitForRunningEncode());
    const QString folder = editor->previewDirectory();
    editor->load(lumaClip25());
    player->finishLoading(2.0);
    EXPECT_FALSE(editor->isPreparingPreview());
    ASSERT_TRUE(waitUntil([&] { return editor->canPlay(); }, 20000));
    EXPECT_TRUE(editor->previewError().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(folder).isEmpty() && filesIn(folder).isEmpty(); }));
    EXPECT_TRUE(editor->previewError().isEmpty());
}

TEST_F(PreviewTest, ReleasingTheEditorStopsFfmpegAndRemovesItsFolder)
{
    loadUnplayable(slowClip());
    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitForRunningEncode());
    const QString folder = editor->previewDirectory();
    editor.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(waitUntil([&] { return processesMentioning(folder).isEmpty(); }));
    vantle::test::processEventsFor(200);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PreviewTest, FailuresSayWhatWentWrong)
{
    editor->setToolLocator([](const QString& name) -> std::optional<QString> {
        if (name == QLatin1String("ffmpeg"))
            return std::nullopt;
        return vantle::test::findTool(name);
    });
    loadUnplayable(fullHdClip());
    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitUntil([&] { return !editor->isPreparingPreview(); }, 20000));
    EXPECT_EQ(editor->previewError(),
              QStringLiteral("FFmpeg is missing from Vantle. Rebuild or download a complete copy of the app."));

    // ffmpeg's own complaint, the one line that names the problem, and no half file: here the source
    // was moved away after it was loaded.
    editor->setToolLocator({});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("holiday clip.mp4"));
    ASSERT_TRUE(QFile::copy(fullHdClip(), source));
    loadUnplayable(source);
    ASSERT_TRUE(QFile::remove(source));
    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitUntil([&] { return !editor->isPreparingPreview(); }, 20000));
    EXPECT_EQ(editor->previewError(),
              QStringLiteral("Could not create a compatible preview: ") + source + ": No such file or directory");
    EXPECT_TRUE(filesIn(editor->previewDirectory()).isEmpty());
    EXPECT_TRUE(editor->previewFiles().isEmpty());
}

TEST_F(PreviewTest, SequenceOpensTheFirstClipAtOnceAndPublishesTheClipsVideoLengths)
{
    const QStringList clips{clip(4, 4), clip(6, 6), clip(2.5, 2.5)};
    editor->setPlaybackRate(1.25);
    editor->loadSequence(clips);
    EXPECT_TRUE(editor->isLoading());
    // The first clip opens in the player while the clips are probed.
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source, clips[0]);
    player->finishLoading(4.0);
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    EXPECT_TRUE(editor->isSequence());
    EXPECT_TRUE(editor->canPlay());
    EXPECT_EQ(editor->sequenceStarts().size(), 3);
    for (qsizetype i = 0; i < editor->sequenceStarts().size(); ++i)
        EXPECT_NEAR(editor->sequenceStarts()[i], (QList<double>{0, 4, 10})[i], 0.05) << i;
    EXPECT_NEAR(editor->duration(), 12.5, 0.05);
    EXPECT_EQ(editor->pictureSize(), QSize(1280, 720));
    EXPECT_TRUE(editor->sourcePath().isEmpty());
    EXPECT_FALSE(editor->canPreparePreview());
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_TRUE(player->playing);
    EXPECT_DOUBLE_EQ(player->lastRate, 1.25);
    // The next clip is opened ahead of its join.
    EXPECT_EQ(player->preloads.value(player->preloads.size() - 1), clips[1]);

    // An empty list changes nothing.
    editor->loadSequence({});
    EXPECT_TRUE(editor->isSequence());
    EXPECT_TRUE(editor->isPlaying());

    // Loading a file leaves the sequence, and the clip opened ahead is let go.
    editor->load(clips[1]);
    EXPECT_FALSE(editor->isSequence());
    EXPECT_TRUE(editor->sequenceStarts().isEmpty());
    EXPECT_EQ(player->source, clips[1]);
    EXPECT_EQ(player->preloads.last(), QString());
}

TEST_F(PreviewTest, SequenceTimeMapsToTheClipAndItsTime)
{
    // Picture 1 s with 2 s of sound, then 1.5 s: the second clip takes over where the first's picture ends.
    const QStringList clips{clip(1, 2), clip(1.5, 1.5)};
    editor->loadSequence(clips);
    editor->pause();
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return editor->isSequence() && !editor->isLoading(); }, 20000));
    ASSERT_EQ(editor->sequenceStarts().size(), 2);
    ASSERT_NEAR(editor->sequenceStarts()[1], 1.0, 0.05);
    const double join = editor->sequenceStarts()[1];
    EXPECT_FALSE(player->playing);

    // A seek across the join opens the second clip and shows the time inside it once it is open.
    editor->seek(join + 0.8, false);
    EXPECT_EQ(player->source, clips[1]);
    EXPECT_DOUBLE_EQ(editor->time(), join + 0.8);
    player->finishLoading(1.5);
    ASSERT_TRUE(waitUntil([&] { return !player->seeks.isEmpty(); }, 5000));
    EXPECT_NEAR(player->seeks.last(), 0.8, 1e-9);
    EXPECT_FALSE(player->playing);
    // Back into the first clip, inside the same clip, and stepping across the join.
    editor->seek(0.4, false);
    EXPECT_EQ(player->source, clips[0]);
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return player->seeks.last() == 0.4; }, 5000));
    editor->seek(0.96 + 0.02, false); // the first clip's last frame (25 fps)
    EXPECT_NEAR(player->seeks.last(), 0.98, 1e-9);
    editor->step(1);
    EXPECT_EQ(player->source, clips[1]);
    EXPECT_NEAR(editor->time(), join + 0.02, 1e-6); // the middle of its first frame
    player->finishLoading(1.5);
    ASSERT_TRUE(waitUntil([&] { return player->seeks.last() == 0.02; }, 5000));
    editor->step(-1);
    EXPECT_EQ(player->source, clips[0]);
    EXPECT_NEAR(editor->time(), 0.98, 1e-6);
    player->finishLoading(2.0);

    // Playing: the first clip hands over when its picture ends, although its sound goes on.
    editor->seek(0.5, true);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
    player->positionSeconds = 1.0;
    ASSERT_TRUE(waitUntil([&] { return player->source == clips[1]; }, 5000));
    EXPECT_TRUE(editor->isPlaying());
    player->finishLoading(1.5);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
    player->positionSeconds = 0.7;
    ASSERT_TRUE(waitUntil([&] { return std::abs(editor->time() - (join + 0.7)) < 1e-6; }, 5000)) << editor->time();
    // The end of the last clip ends playback at the sequence's end.
    player->reachEnd();
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_FALSE(player->playing);
    EXPECT_NEAR(editor->time(), editor->duration(), 1e-9);

    // A loop across the join jumps back into the first clip and keeps playing; the first clip is opened
    // ahead for it while the second plays.
    editor->setLoopRange(VideoEditorModel::LoopRange{0.5, join + 0.5});
    EXPECT_EQ(player->preloads.last(), clips[0]);
    editor->togglePlayback();
    EXPECT_EQ(player->source, clips[0]);
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
    EXPECT_NEAR(player->seeks.last(), 0.5, 1e-9);
    player->positionSeconds = 1.0;
    ASSERT_TRUE(waitUntil([&] { return player->source == clips[1]; }, 5000));
    player->finishLoading(1.5);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
    player->positionSeconds = 0.49;
    ASSERT_TRUE(waitUntil([&] { return player->source == clips[0]; }, 5000));
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_NEAR(editor->time(), 0.5, 1e-9);

    // A loop that ends at the join: a clip that ends before the playhead was seen at the loop's end goes
    // back to the loop's start, not on into the next clip.
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
    editor->setLoopRange(VideoEditorModel::LoopRange{0.3, join});
    player->positionSeconds = 0.9;
    player->reachEnd();
    EXPECT_EQ(player->source, clips[0]);
    EXPECT_NEAR(player->seeks.last(), 0.3, 1e-9);
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_TRUE(player->playing);
}

TEST_F(PreviewTest, SequenceNamesTheClipItCannotUse)
{
    loadUnplayable(fullHdClip());
    // ffprobe finds no media in the second clip: the build fails at once, whatever the player does.
    editor->loadSequence({clip(1, 1), junkFile(), clip(2, 2)});
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 60000));
    EXPECT_EQ(editor->previewError(),
              kSequencePrefix + QStringLiteral("Select this clip and create a compatible preview first: junk.mp4"));
    EXPECT_FALSE(editor->isSequence());
    EXPECT_FALSE(editor->canPlay());
    EXPECT_TRUE(player->source.isEmpty());
    EXPECT_EQ(editor->sourcePath(), fullHdClip());
    // The message asks for the clip to be selected: no preview of the file loaded before is offered, and none
    // is made.
    EXPECT_FALSE(editor->canPreparePreview());
    editor->prepareCompatiblePreview();
    EXPECT_FALSE(editor->isPreparingPreview());
    editor->togglePlayback();
    EXPECT_FALSE(editor->isPlaying());

    // The player cannot open the first clip.
    editor->loadSequence({clip(1, 0), clip(2, 2)});
    player->fail();
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 60000));
    EXPECT_EQ(editor->previewError(), kSequencePrefix +
                                          QStringLiteral("Select this clip and create a compatible preview first: ") +
                                          QFileInfo(clip(1, 0)).fileName());
    EXPECT_FALSE(editor->isSequence());
    EXPECT_FALSE(editor->canPreparePreview());

    // The player cannot play a later clip, found when playback reaches it.
    editor->loadSequence({clip(1, 1), clip(2, 2)});
    player->finishLoading(1.0);
    ASSERT_TRUE(waitUntil([&] { return editor->isSequence() && editor->isPlaying(); }, 60000));
    player->positionSeconds = 1.0;
    ASSERT_TRUE(waitUntil([&] { return player->source == clip(2, 2); }, 5000));
    player->fail();
    EXPECT_EQ(editor->previewError(), kSequencePrefix +
                                          QStringLiteral("Select this clip and create a compatible preview first: ") +
                                          QFileInfo(clip(2, 2)).fileName());
    EXPECT_FALSE(editor->canPlay());
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_FALSE(editor->canPreparePreview());
    editor->togglePlayback();
    EXPECT_FALSE(editor->isPlaying());

    // The clip selected, as the message asks, can have its preview.
    editor->load(clip(2, 2));
    player->fail();
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 60000));
    EXPECT_TRUE(editor->canPreparePreview());
}

TEST_F(PreviewTest, SequencePlaysACompatiblePreviewInPlaceOfItsClip)
{
    const QString source = fullHdClip();
    loadUnplayable(source);
    editor->prepareCompatiblePreview();
    ASSERT_TRUE(waitUntil([&] { return !editor->isPreparingPreview(); }, 60000));
    const QString preview = editor->previewFiles().value(source);
    ASSERT_FALSE(preview.isEmpty()) << editor->previewError().toStdString();
    player->finishLoading(0.4);

    const QString other = clip(1, 1);
    editor->loadSequence({other, source});
    player->finishLoading(1.0);
    ASSERT_TRUE(waitUntil([&] { return editor->isSequence() && !editor->isLoading(); }, 60000));
    EXPECT_EQ(player->preloads.last(), preview);
    editor->seek(1.2, false);
    EXPECT_EQ(player->source, preview);
    EXPECT_EQ(editor->sequenceClips(), (QStringList{other, source}));
}

TEST_F(PreviewTest, AStaleSequenceBuildIsIgnored)
{
    // A clip no other test uses, so its processes are this test's.
    const QString second = lumaClip(QSize(176, 100), 100);
    editor->loadSequence({clip(4, 4), second});
    editor->load(lumaClip25());
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return editor->canPlay(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return processesMentioning(second).isEmpty(); }));
    vantle::test::processEventsFor(300);
    EXPECT_FALSE(editor->isSequence());
    EXPECT_EQ(player->source, lumaClip25());
    EXPECT_DOUBLE_EQ(editor->duration(), 2.0);
    EXPECT_TRUE(editor->sequenceStarts().isEmpty());
}

TEST_F(PreviewTest, ClearingOrReleasingASequenceLeavesNoProcessOrFile)
{
    // Clips no other test uses (so their processes are this test's), long enough that the strip's frames
    // are still being taken when the sequence goes.
    const QString wide = lumaClip(QSize(320, 180), 300);
    const QString tall = lumaClip(QSize(180, 320), 100);
    const QStringList clips{wide, tall, wide};
    const auto running = [&] { return !processesMentioning(wide).isEmpty() || !processesMentioning(tall).isEmpty(); };
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "cleared");
        editor->loadSequence(clips);
        player->finishLoading(12.0);
        ASSERT_TRUE(waitUntil([&] { return editor->isSequence() && !editor->isLoading(); }, 60000));
        ASSERT_TRUE(waitUntil(running, 20000));
        if (release)
            editor.reset();
        else
            editor->clear();
        EXPECT_TRUE(waitUntil([&] { return !running(); }, 10000));
        if (!release) {
            EXPECT_FALSE(editor->isSequence());
            EXPECT_TRUE(player->source.isEmpty());
            // Nothing was written: the sequence is played from the clips themselves.
            EXPECT_TRUE(editor->previewDirectory().isEmpty());
        }
    }
}
