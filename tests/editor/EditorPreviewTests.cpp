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
    const MediaFacts facts = probe(preview);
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

TEST_F(PreviewTest, SequenceStartsFollowTheClipsVideoLengths)
{
    const QStringList clips{clip(4, 4), clip(6, 6), clip(2.5, 2.5)};
    editor->setPlaybackRate(1.25);
    editor->loadSequence(clips);
    EXPECT_TRUE(editor->isLoading());
    ASSERT_TRUE(waitUntil([&] { return player && !player->source.isEmpty(); }, 120000))
        << editor->previewError().toStdString();
    const QString render = player->source;
    player->finishLoading(12.5);
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    EXPECT_TRUE(editor->isSequence());
    EXPECT_TRUE(editor->canPlay());
    ASSERT_EQ(editor->sequenceStarts().size(), 3);
    EXPECT_NEAR(editor->sequenceStarts()[0], 0, 0.05);
    EXPECT_NEAR(editor->sequenceStarts()[1], 4, 0.05);
    EXPECT_NEAR(editor->sequenceStarts()[2], 10, 0.05);
    EXPECT_NEAR(editor->duration(), 12.5, 0.05);
    EXPECT_EQ(editor->pictureSize(), QSize(1280, 720));
    EXPECT_TRUE(editor->sourcePath().isEmpty());
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_DOUBLE_EQ(player->lastRate, 1.25);
    EXPECT_FALSE(editor->canPreparePreview());

    // The render: the frame's shape, 30 fps, as long as the clips together.
    const MediaFacts facts = probe(render);
    EXPECT_EQ(facts.displaySize().width() * 720, facts.displaySize().height() * 1280);
    EXPECT_NEAR(facts.frameRate.value_or(0), 30, 0.01);
    EXPECT_NEAR(streamDuration(render, "v"), 12.5, 0.1);
    EXPECT_NEAR(streamDuration(render, "a"), 12.5, 0.1);

    // An empty list changes nothing.
    editor->loadSequence({});
    EXPECT_TRUE(editor->isSequence());
    EXPECT_TRUE(editor->isPlaying());

    // Loading a file leaves the sequence, and its render goes with it.
    editor->load(clips[1]);
    EXPECT_FALSE(editor->isSequence());
    EXPECT_TRUE(editor->sequenceStarts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(render));
}

TEST_F(PreviewTest, SequenceSoundIsCutToEachClipAndSilentWithoutAudio)
{
    // A second of picture with two seconds of tone, then a second of picture without sound.
    editor->loadSequence({clip(1, 2), clip(1, 0)});
    ASSERT_TRUE(waitUntil([&] { return player && !player->source.isEmpty(); }, 120000))
        << editor->previewError().toStdString();
    const QString render = player->source;
    EXPECT_NEAR(streamDuration(render, "v"), 2.0, 0.1);
    EXPECT_NEAR(streamDuration(render, "a"), 2.0, 0.1);
    EXPECT_GT(maxVolume(render, 0.1, 0.7), -30);
    EXPECT_LT(maxVolume(render, 1.15, 0.7), -80);
}

TEST_F(PreviewTest, SequenceNamesTheClipItCannotUse)
{
    loadUnplayable(fullHdClip());
    editor->loadSequence({clip(1, 1), junkFile(), clip(2, 2)});
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 120000));
    EXPECT_EQ(editor->previewError(),
              kSequencePrefix + QStringLiteral("Select this clip and create a compatible preview first: junk.mp4"));
    EXPECT_FALSE(editor->isSequence());
    EXPECT_FALSE(editor->canPlay());
    EXPECT_EQ(editor->sourcePath(), fullHdClip());
    editor->togglePlayback();
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_TRUE(filesIn(editor->previewDirectory()).isEmpty());
}

TEST_F(PreviewTest, AStaleSequenceBuildIsIgnoredAndItsRenderRemoved)
{
    editor->loadSequence({clip(4, 4), clip(6, 6)});
    const QString folder = editor->previewDirectory();
    editor->load(lumaClip25());
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return editor->canPlay(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return processesMentioning(folder).isEmpty() && filesIn(folder).isEmpty(); }));
    vantle::test::processEventsFor(300);
    EXPECT_FALSE(editor->isSequence());
    EXPECT_EQ(player->source, lumaClip25());
    EXPECT_DOUBLE_EQ(editor->duration(), 2.0);
    EXPECT_TRUE(editor->sequenceStarts().isEmpty());
}
