// The transcript workspace with a fake engine: the link check, listing tracks, extraction, cancellation
// and late results.
#include "transcript/TranscriptWorkspace.h"

#include "FakeTranscriptEngine.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using vantle::test::processEventsFor;
using vantle::test::waitUntil;

namespace {

const QString kLink = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

// The flag shows up in the track's ID as the tests see it: false with "de" gives "manual:de", true
// with "fr" gives "auto:fr".
SubtitleTrack track(const QString& code, const QString& name, bool automatic)
{
    return SubtitleTrack{code, name, automatic};
}

VideoInfo videoWith(const QString& title, QList<SubtitleTrack> tracks)
{
    VideoInfo info;
    info.title = title;
    info.subtitleTracks = std::move(tracks);
    return info;
}

class TranscriptWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { engine->ignoreCancel = false; }

    // Analyses kLink and lets the engine answer with the given video.
    void listTracks(const VideoInfo& info)
    {
        workspace.setLinkText(kLink);
        workspace.analyze();
        // The engine call blocks away from the test's thread, so it may enter some time after
        // analyze() has returned. Releasing before the count has grown would address a call that
        // does not exist yet.
        ASSERT_TRUE(waitUntil([&] { return engine->callCount() == calls + 1; }, 10000));
        // The number of calls made so far is also the index of the newest one: on first use call 0
        // is released and the counter becomes 1. This holds only if the test made no other engine
        // call before this helper.
        engine->releaseInfo(calls++, info);
        ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 10000));
    }

    // Declared before the workspace, because members are built in this order and the workspace is
    // constructed from the engine.
    std::shared_ptr<FakeTranscriptEngine> engine = std::make_shared<FakeTranscriptEngine>();
    TranscriptWorkspace workspace{engine};
    std::size_t calls = 0;
};

} // namespace

TEST_F(TranscriptWorkspaceTest, LinkCheckAcceptsOneYouTubeVideoLinkOnly)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"  https://www.youtube.com/watch?v=abc \n", true},
        {"http://youtu.be/abc", true},
        {"HTTPS://m.youtube.com/watch?v=abc", true},
        {"https://www.youtube.com/watch?v=a bc", false}, // white space inside
        {"www.youtube.com/watch?v=abc", false},          // no scheme
        {"ftp://www.youtube.com/watch?v=abc", false},
        {"https://vimeo.com/123", false},
        {"   ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        workspace.setLinkText(text);
        // The sign-in sheet's link follows the field, also before any analysis (white space inside is not
        // its concern).
        const bool checkable = c.accepted || text.contains(QLatin1String("a bc"));
        EXPECT_EQ(workspace.connectionCheckURL().has_value(), checkable) << c.text;

        // One workspace and engine serve all rows, so calls are counted relative to this number.
        // The three accepted rows start at 0, 1 and 2; from the fourth row on the count must stay
        // at 3.
        const std::size_t before = engine->callCount();
        workspace.analyze();
        if (c.accepted) {
            EXPECT_TRUE(workspace.isWorking()) << c.text;
            EXPECT_EQ(workspace.phase(), QStringLiteral("Finding captions\u2026"));
            EXPECT_EQ(workspace.error(), std::nullopt);
            ASSERT_TRUE(waitUntil([&] { return engine->callCount() == before + 1; }, 10000));
            EXPECT_EQ(engine->call(before)->url, QUrl(text.trimmed()));
            // Ends the blocked call through its token and leaves the workspace idle, so the next
            // row can check isWorking() afresh.
            workspace.cancel();
        } else {
            EXPECT_FALSE(workspace.isWorking()) << c.text;
            EXPECT_EQ(workspace.error(), QStringLiteral("Paste one valid YouTube video link.")) << c.text;
            // A call that must not happen cannot be waited for, so events run for a short while
            // before the count is compared.
            processEventsFor(20);
            EXPECT_EQ(engine->callCount(), before) << c.text;
        }
        // The field keeps the text exactly as given, outer spaces and line break included; only
        // the link handed to the engine is trimmed.
        EXPECT_EQ(workspace.linkText(), text);
    }
}

TEST_F(TranscriptWorkspaceTest, AnalysisListsTracksAndChoosesTheFirst)
{
    listTracks(videoWith(QStringLiteral("Talk"), {track(QStringLiteral("de"), QStringLiteral("German"), false),
                                                  track(QStringLiteral("en"), QStringLiteral("English"), true)}));
    EXPECT_EQ(workspace.title(), QStringLiteral("Talk"));
    ASSERT_EQ(workspace.tracks().size(), 2);
    // The ID joins the kind of track and its language code, and the selection falls on the first
    // entry without the test choosing one.
    EXPECT_EQ(workspace.selectedTrackID(), QStringLiteral("manual:de"));
    EXPECT_EQ(workspace.sourceURL(), QUrl(kLink));
    EXPECT_TRUE(workspace.canExtract());
    EXPECT_EQ(workspace.phase(), QString());
    EXPECT_EQ(workspace.error(), std::nullopt);
}

TEST_F(TranscriptWorkspaceTest, VideoWithoutCaptionsSaysSoAndCannotExtract)
{
    listTracks(videoWith(QStringLiteral("Silent film"), {}));
    EXPECT_EQ(workspace.title(), QStringLiteral("Silent film"));
    // The analysis itself succeeded, so the link stays as the source even though there is nothing
    // to extract.
    EXPECT_EQ(workspace.sourceURL(), QUrl(kLink));
    EXPECT_TRUE(workspace.tracks().isEmpty());
    EXPECT_EQ(workspace.error(), QStringLiteral("No captions are available for this video. Transcript extraction "
                                                "needs a manual or automatic caption track."));
    EXPECT_FALSE(workspace.canExtract());
    // Called in spite of canExtract() being false: extract() has to refuse by itself, and the one
    // counted call is the analysis.
    workspace.extract();
    processEventsFor(20);
    EXPECT_EQ(engine->callCount(), 1u);
}

TEST_F(TranscriptWorkspaceTest, CancelIsSilentAndTheLateResultChangesNothing)
{
    // Set before the analysis starts, so the call stays blocked through the cancel and can still
    // deliver a result afterwards.
    engine->ignoreCancel = true;
    workspace.setLinkText(kLink);
    workspace.analyze();
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 1; }, 10000));
    workspace.cancel();
    // The cancel reaches the engine through the control passed with the call. The workspace turns
    // idle at once and does not wait for the blocked call to end.
    EXPECT_TRUE(engine->call(0)->control->isCancelled());
    EXPECT_FALSE(workspace.isWorking());
    EXPECT_EQ(workspace.phase(), QString());

    // The late video carries both a title and a track, so applying it by mistake would show in the
    // checks that follow.
    engine->releaseInfo(0, videoWith(QStringLiteral("Late"), {track(QStringLiteral("en"), QStringLiteral("E"), 0)}));
    processEventsFor(100);
    EXPECT_TRUE(workspace.tracks().isEmpty());
    EXPECT_EQ(workspace.title(), QString());
    EXPECT_EQ(workspace.error(), std::nullopt);

    // The same with the engine honouring the cancel: the cancellation error shows nothing either.
    engine->ignoreCancel = false;
    // The link is not set again: a cancel leaves the field's text in place. This run is the
    // engine's second call.
    workspace.analyze();
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 2; }, 10000));
    workspace.cancel();
    processEventsFor(100);
    EXPECT_EQ(workspace.error(), std::nullopt);
    EXPECT_FALSE(workspace.isWorking());
}

TEST_F(TranscriptWorkspaceTest, OnlyTheNewestAnalysisIsApplied)
{
    engine->ignoreCancel = true;
    workspace.setLinkText(kLink);
    workspace.analyze();
    workspace.setLinkText(QStringLiteral("https://youtu.be/second"));
    // A second analysis is accepted while the first is still running and replaces it, unlike a
    // second extraction, which is refused.
    workspace.analyze();
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 2; }, 10000));
    // The two runs can enter the engine in either order, so the old one is recognised by its link
    // and not by its index.
    const bool firstIsOld = engine->call(0)->url == QUrl(kLink);
    const std::size_t oldCall = firstIsOld ? 0 : 1;
    EXPECT_TRUE(engine->call(oldCall)->control->isCancelled());

    engine->releaseInfo(oldCall,
                        videoWith(QStringLiteral("Old"), {track(QStringLiteral("en"), QStringLiteral("E"), 0)}));
    processEventsFor(100);
    // The old result arrives while the new run is still blocked. It must neither fill the tracks
    // nor end the working state, which now belongs to the new run.
    EXPECT_TRUE(workspace.isWorking());
    EXPECT_TRUE(workspace.tracks().isEmpty());

    // Gives the other of the two indexes: 0 becomes 1 and 1 becomes 0.
    engine->releaseInfo(1 - oldCall,
                        videoWith(QStringLiteral("New"), {track(QStringLiteral("fr"), QStringLiteral("F"), 1)}));
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 10000));
    EXPECT_EQ(workspace.title(), QStringLiteral("New"));
    EXPECT_EQ(workspace.selectedTrackID(), QStringLiteral("auto:fr"));
}

TEST_F(TranscriptWorkspaceTest, ExtractionShowsTheTextAndAnotherTrackClearsIt)
{
    // Both tracks have the same code and name and differ only in the flag, so the selection has to
    // tell them apart by the full ID.
    listTracks(videoWith(QStringLiteral("Talk"), {track(QStringLiteral("en"), QStringLiteral("English"), false),
                                                  track(QStringLiteral("en"), QStringLiteral("English"), true)}));
    workspace.extract();
    EXPECT_EQ(workspace.phase(), QStringLiteral("Extracting transcript\u2026"));
    EXPECT_FALSE(workspace.canExtract());
    EXPECT_EQ(workspace.tracks().size(), 2); // kept while extracting
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 2; }, 10000));
    // Index 0 was the analysis, so the extraction is call 1. It gets the first track, which the
    // analysis selected.
    EXPECT_EQ(engine->call(1)->track, track(QStringLiteral("en"), QStringLiteral("English"), false));
    EXPECT_EQ(engine->call(1)->url, QUrl(kLink));
    engine->releaseText(1, QStringLiteral("Hello\nworld"));
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 10000));
    EXPECT_EQ(workspace.transcript(), QStringLiteral("Hello\nworld"));

    // Storing the same track keeps the text; another track removes it.
    QSignalSpy transcriptChanges(&workspace, &TranscriptWorkspace::transcriptChanged);
    // The spy was created after the text arrived, so it counts only what the two selections below
    // cause.
    workspace.setSelectedTrackID(QStringLiteral("manual:en"));
    EXPECT_EQ(workspace.transcript(), QStringLiteral("Hello\nworld"));
    EXPECT_EQ(transcriptChanges.count(), 0);
    workspace.setSelectedTrackID(QStringLiteral("auto:en"));
    EXPECT_EQ(workspace.transcript(), QString());
    EXPECT_EQ(transcriptChanges.count(), 1);

    // A new link clears everything of the old one but the field's text.
    workspace.setLinkText(QStringLiteral("https://youtu.be/other"));
    workspace.resetForNewLink();
    EXPECT_EQ(workspace.linkText(), QStringLiteral("https://youtu.be/other"));
    EXPECT_TRUE(workspace.tracks().isEmpty());
    EXPECT_EQ(workspace.selectedTrackID(), QString());
    EXPECT_EQ(workspace.title(), QString());
    EXPECT_EQ(workspace.sourceURL(), std::nullopt);
}

TEST_F(TranscriptWorkspaceTest, StaleExtractionIsDroppedAndFailuresKeepTheTracks)
{
    engine->ignoreCancel = true;
    listTracks(videoWith(QStringLiteral("Talk"), {track(QStringLiteral("en"), QStringLiteral("English"), false)}));
    workspace.extract();
    workspace.extract(); // refused while working
    // The workspace is idle again right after this, although the engine call is still blocked, so
    // the next extract() is accepted.
    workspace.cancel();
    workspace.extract();
    // One analysis and two extractions; the refused extract() must not add a fourth call.
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 3; }, 10000));
    // The two runs may reach the engine in either order; the cancelled one is the stale one.
    const std::size_t stale = engine->call(1)->control->isCancelled() ? 1 : 2;
    engine->releaseText(stale, QStringLiteral("stale"));
    processEventsFor(100);
    EXPECT_EQ(workspace.transcript(), QString());
    EXPECT_TRUE(workspace.isWorking());

    // The extractions are calls 1 and 2, so subtracting from 3 gives the current one: 3 - 1 = 2
    // and 3 - 2 = 1.
    engine->releaseError(3 - stale, DownloadError::commandFailed(
                                        QStringLiteral("This caption track is empty. Try another language or video.")));
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 10000));
    EXPECT_EQ(workspace.error(), QStringLiteral("This caption track is empty. Try another language or video."));
    // A failed extraction reports its error but keeps the track list and the selection, so another
    // attempt is possible without a new analysis.
    EXPECT_EQ(workspace.tracks().size(), 1);
    EXPECT_TRUE(workspace.canExtract());
}

TEST_F(TranscriptWorkspaceTest, FailedAnalysisShowsTheEngineText)
{
    workspace.setLinkText(kLink);
    workspace.analyze();
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 1; }, 10000));
    engine->releaseError(0, DownloadError::missingTool(QStringLiteral("yt-dlp")));
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 10000));
    // Compared with the description of an equal error, so the wording can change without touching
    // this test.
    EXPECT_EQ(workspace.error(), DownloadError::missingTool(QStringLiteral("yt-dlp")).errorDescription());
    EXPECT_TRUE(workspace.tracks().isEmpty());
    // A failed analysis leaves no source link, unlike a successful one that found no captions.
    EXPECT_EQ(workspace.sourceURL(), std::nullopt);
}
