// Sign-in recovery and the download folder chooser, against the fake engine and the fake desktop.
#include "QueueTestSupport.h"
#include "engine/signin/YouTubeConnectionStatus.h"

using namespace queuetest;

namespace {

// Checks how jobs, link analysis and settings behave when YouTube asks for a sign-in, when the
// sign-in is done and when it is cleared, and also how the folder panel sets the download folder.
// Downloads run against a fake engine that records them in engine->downloads in starting order; a
// test ends one by its index, with an error or a file. An error made by sessionRequired() marks
// the job as waiting for a session until the queue is resumed. Analyses end asynchronously, so
// tests wait for isAnalyzing() to turn false before they read the result.
const DownloadError signInError = DownloadError::sessionRequired(
    QStringLiteral("YouTube wants a signed-in session. Choose a browser in Settings \u2192 YouTube sign-in."));

class AppModelSignInTest : public QueueFixture {
protected:
    // Runs a card download of link to its end with the given outcome (the queue must be idle).
    QUuid failWith(const QUrl& link, const DownloadError& error)
    {
        const auto id =
            model->queue()->enqueueQuickDownload(youtubeVideo(), link, QStringLiteral("22"), false, RecipeOptions(),
                                                 QUrl::fromLocalFile(m_dir.path()), std::nullopt);
        EXPECT_TRUE(id);
        // With an idle queue the new job starts during the enqueue call, so its download is the
        // last entry. If another job were running, the last entry would belong to that one and the
        // error would end the wrong job.
        engine->completeWithError(static_cast<int>(engine->downloads.size()) - 1, error);
        return id.value_or(QUuid());
    }
};

TEST_F(AppModelSignInTest, ResumingRequeuesOnlyTheJobsThatNeedASignIn)
{
    const QUuid first = failWith(youtubeLink(QStringLiteral("aaaaaaaaaaa")), signInError);
    // An ordinary failure between the two sign-in failures. It shows that resuming picks jobs by
    // their need for a session, not by their failed status.
    const QUuid other = failWith(youtubeLink(QStringLiteral("bbbbbbbbbbb")),
                                 DownloadError::commandFailed(QStringLiteral("ERROR: gone")));
    const QUuid second = failWith(youtubeLink(QStringLiteral("ccccccccccc")), signInError);
    ASSERT_TRUE(model->queue()->needsSession());
    ASSERT_EQ(engine->downloads.size(), 3u);

    model->queue()->resumeAfterSignIn();
    EXPECT_FALSE(model->queue()->needsSession());
    EXPECT_EQ(statusOf(other), DownloadStatus::failed);
    EXPECT_EQ(model->queue()->job(other)->errorMessage, QStringLiteral("ERROR: gone"));
    // The first requeued job runs at once, the second waits in its place.
    EXPECT_EQ(statusOf(first), DownloadStatus::preparing);
    EXPECT_EQ(statusOf(second), DownloadStatus::queued);
    EXPECT_FALSE(model->queue()->job(first)->needsSession);
    EXPECT_FALSE(model->queue()->job(first)->errorMessage);
    // Three downloads had started before; resuming two jobs starts only one more, since the queue
    // runs one at a time.
    ASSERT_EQ(engine->downloads.size(), 4u);
    EXPECT_EQ(engine->downloads.at(3).job.id, first);
    EXPECT_EQ(jobAt(0), first);
    // Requeued jobs keep their places, 0 and 2, with the failed job still between them at 1.
    EXPECT_EQ(jobAt(2), second);

    // Index 3 is the restarted first job. Its end lets the second start as index 4, without
    // another call to resume.
    engine->completeWithFile(3, m_dir.filePath(QStringLiteral("a.mp4")));
    ASSERT_EQ(engine->downloads.size(), 5u);
    EXPECT_EQ(engine->downloads.at(4).job.id, second);
    // Nothing is pending any more although the second job is still running: being requeued is
    // enough.
    EXPECT_FALSE(model->hasPendingYouTubeRetry());
}

TEST_F(AppModelSignInTest, RetryAfterSignInRequeuesJobsAndAnalysesAgainWithoutTheCache)
{
    // Nothing pending: nothing happens.
    model->retryAfterYouTubeSignIn();
    EXPECT_EQ(engine->analysisCount(), 0);
    EXPECT_TRUE(engine->downloads.empty());
    EXPECT_FALSE(model->hasPendingYouTubeRetry());

    // The link's analysis succeeds once (and is cached), then the refresh asks for a sign-in.
    engine->setAnalysisResult(youtubeVideo());
    model->analysis()->setLinkText(youtubeLink().toString());
    model->analysis()->analyze();
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing(); }));
    // The same video, but now with an exception to throw, so the next analysis that reaches the
    // engine fails.
    engine->setAnalysisResult(youtubeVideo(), std::make_exception_ptr(signInError));
    // The argument asks for a refresh past the cache. A plain analyze() would be answered by the
    // cached result and never meet the error.
    model->analysis()->analyze(true);
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing(); }));
    ASSERT_TRUE(model->analysis()->analysisNeedsSession());
    EXPECT_TRUE(model->hasPendingYouTubeRetry());
    // Now both an analysis and a job wait for the sign-in, so the single retry call below has to
    // serve both.
    const QUuid job = failWith(youtubeLink(), signInError);

    // After the sign-in: the job is requeued and the link analysed by yt-dlp, not from the cache.
    VideoInfo signedIn = youtubeVideo();
    // The changed title tells a new result from the cached one, which is otherwise the same video.
    signedIn.title = QStringLiteral("Signed in");
    engine->setAnalysisResult(signedIn);
    const int analyses = engine->analysisCount();
    model->retryAfterYouTubeSignIn();
    EXPECT_EQ(statusOf(job), DownloadStatus::preparing);
    EXPECT_TRUE(model->analysis()->isAnalyzing());
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing(); }));
    // Exactly one more engine analysis: 0 more would mean the cache answered, 2 that the retry
    // analysed the link twice.
    EXPECT_EQ(engine->analysisCount(), analyses + 1);
    ASSERT_TRUE(model->analysis()->video());
    EXPECT_EQ(model->analysis()->video()->title, QStringLiteral("Signed in"));
    EXPECT_FALSE(model->analysis()->analysisNeedsSession());
}

TEST_F(AppModelSignInTest, TheConnectionCheckLinkComesFromTheLinkFieldElseTheFirstYouTubeJob)
{
    // With an empty link field and no jobs there is no link to check, so the result is empty and
    // not some default address.
    EXPECT_FALSE(model->youtubeConnectionCheckURL());

    // Jobs: another site first, then two YouTube links.
    model->queue()->enqueueQuickDownload(youtubeVideo(), QUrl(QStringLiteral("https://media.example/v")),
                                         QStringLiteral("22"), false, {}, QUrl::fromLocalFile(m_dir.path()),
                                         std::nullopt); // refused: not YouTube
    // Both jobs fail for reasons other than a sign-in. Failed jobs stay in the list and still
    // supply a link, and the earlier of the two wins.
    failWith(youtubeLink(QStringLiteral("jjjjjjjjjjj")), DownloadError::commandFailed(QStringLiteral("x")));
    failWith(youtubeLink(QStringLiteral("kkkkkkkkkkk")), DownloadError::commandFailed(QStringLiteral("x")));
    const QUrl firstJob = youtubeLink(QStringLiteral("jjjjjjjjjjj"));

    struct Case {
        QString field;
        QUrl expected;
    };
    // A YouTube link in the field wins, after surrounding white space is trimmed and whatever the
    // case of its scheme; http is accepted as well as https. An ftp link, another site or an empty
    // field falls back to the first job.
    const QList<Case> cases = {
        {QStringLiteral("  https://www.youtube.com/watch?v=fieldfieldx \n"),
         QUrl(QStringLiteral("https://www.youtube.com/watch?v=fieldfieldx"))},
        {QStringLiteral("HTTPS://youtu.be/fieldfieldx"), QUrl(QStringLiteral("HTTPS://youtu.be/fieldfieldx"))},
        {QStringLiteral("http://m.youtube.com/watch?v=fieldfieldx"),
         QUrl(QStringLiteral("http://m.youtube.com/watch?v=fieldfieldx"))},
        {QStringLiteral("ftp://www.youtube.com/watch?v=fieldfieldx"), firstJob},
        {QStringLiteral("https://vimeo.com/12345"), firstJob},
        {QString(), firstJob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        model->analysis()->setLinkText(c.field);
        ASSERT_TRUE(model->youtubeConnectionCheckURL());
        EXPECT_EQ(*model->youtubeConnectionCheckURL(), c.expected);
    }
}

// The same model is asked again after each change of the setting, so the host has to be read at
// the call and not kept from the start. It comes out in lower case.
TEST_F(AppModelSignInTest, TheSignInPageIsHttpsOnTheConfiguredHost)
{
    EXPECT_EQ(model->youtubeSignInURL(), QUrl(QStringLiteral("https://www.youtube.com/signin")));
    settings().setValue(QStringLiteral("youtubeWebHost"), QStringLiteral("M.YouTube.com"));
    EXPECT_EQ(model->youtubeSignInURL(), QUrl(QStringLiteral("https://m.youtube.com/signin")));
    // Anything but a plain host name is not used.
    for (const char* bad : {"evil.example/phish?x=", "user@evil.example", "-bad.example", "a b"}) {
        settings().setValue(QStringLiteral("youtubeWebHost"), QString::fromLatin1(bad));
        EXPECT_EQ(model->youtubeSignInURL(), QUrl(QStringLiteral("https://www.youtube.com/signin"))) << bad;
    }
}

TEST_F(AppModelSignInTest, ClearingTheSignInForgetsTheAccessAndKeepsTheLinkAndTheJobs)
{
    YouTubeConnectionStatus status;
    // Makes the local object the shared status, which clearing the sign-in then resets. It must be
    // taken out again at the end of the test, because the object lives only as long as this
    // function.
    YouTubeConnectionStatus::setSharedForTesting(&status);
    // These keys are to disappear altogether. The session source set below is instead reset to
    // "none", and the download folder is left alone.
    const QStringList removedKeys = {
        QStringLiteral("youtubeProfileBookmark"), QStringLiteral("youtubeProfileBookmarkPath"),
        QStringLiteral("youtubeBrowserProfile"),  QStringLiteral("youtubeCookieFile"),
        QStringLiteral("youtubeLastConnected"),   QStringLiteral("youtubeCheckedConfiguration")};
    for (const QString& key : removedKeys)
        settings().setValue(key, QStringLiteral("value"));
    settings().setValue(QStringLiteral("youtubeSessionSource"), QStringLiteral("firefox"));
    settings().setValue(QStringLiteral("downloadDirectory"), m_dir.path());
    const QUuid id = QUuid::createUuid();
    status.begin(id, YouTubeConnectionStatus::configurationID());
    // The same id and configuration as in begin(), with no error, bring the status to connected.
    // Without this step, notChecked after the clearing would prove nothing.
    status.finish(id, YouTubeConnectionStatus::configurationID(), std::nullopt);
    ASSERT_EQ(status.state(), YouTubeConnectionStatus::State::connected);

    // An analysed (and cached) link, and a failed job that needs a sign-in.
    engine->setAnalysisResult(youtubeVideo());
    model->analysis()->setLinkText(youtubeLink().toString());
    model->analysis()->analyze();
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing() && model->analysis()->video(); }));
    // One entry before the clearing gives the later count of 0 its meaning.
    ASSERT_EQ(model->analysis()->analysisCacheCount(), 1);
    failWith(youtubeLink(), signInError);
    // A copy taken before the clearing, so the later comparison covers the content of the jobs and
    // not just their number.
    const QList<DownloadJob> jobs = model->queue()->jobs();

    model->clearYouTubeSessionAccess();
    for (const QString& key : removedKeys)
        EXPECT_FALSE(settings().contains(key)) << key.toStdString();
    EXPECT_EQ(settings().value(QStringLiteral("youtubeSessionSource")).toString(), QStringLiteral("none"));
    EXPECT_EQ(settings().value(QStringLiteral("downloadDirectory")).toString(), m_dir.path());
    EXPECT_EQ(status.state(), YouTubeConnectionStatus::State::notChecked);
    EXPECT_FALSE(status.checkedAt());
    EXPECT_EQ(model->analysis()->analysisCacheCount(), 0);
    EXPECT_FALSE(model->analysis()->video());
    EXPECT_FALSE(model->analysis()->analysisError());
    EXPECT_FALSE(model->analysis()->analysisNeedsSession());
    EXPECT_EQ(model->analysis()->linkText(), youtubeLink().toString());
    EXPECT_EQ(model->queue()->jobs(), jobs);
    // The failed job still waits for a session, so it can be resumed after a new sign-in.
    EXPECT_TRUE(model->queue()->needsSession());

    // The same link is analysed by yt-dlp again.
    const int analyses = engine->analysisCount();
    model->analysis()->analyze();
    EXPECT_TRUE(model->analysis()->isAnalyzing());
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing(); }));
    // The link text was kept but the cache emptied, so analysing the unchanged link costs one new
    // engine call.
    EXPECT_EQ(engine->analysisCount(), analyses + 1);
    YouTubeConnectionStatus::setSharedForTesting(nullptr);
}

TEST_F(AppModelSignInTest, ClearingTheSignInStopsARunningAnalysis)
{
    // The analysis' result arrives after the sign-in was cleared: it is dropped.
    engine->setAnalysisResult(youtubeVideo());
    model->analysis()->setLinkText(youtubeLink().toString());
    model->analysis()->analyze();
    // Called without waiting for the analysis, whose result therefore must not be published later.
    model->clearYouTubeSessionAccess();
    EXPECT_FALSE(model->analysis()->isAnalyzing());
    // The order matters: first the workers finish, which may post a result to the main thread,
    // then the main thread handles what was posted. Draining first could miss the result, and the
    // test would pass without its ever having arrived.
    platform::WorkerPool::waitForDone(10000);
    modeltest::drainMainThread();
    EXPECT_FALSE(model->analysis()->video());
    EXPECT_FALSE(model->analysis()->isAnalyzing());
}

TEST_F(AppModelSignInTest, TheDownloadFolderPanelOpensAtTheCurrentFolderAndCancelChangesNothing)
{
    const QUrl before = model->recipeSelection()->downloadDirectory();
    // No folder stands for a cancelled panel.
    desktop->nextFolder = std::nullopt;
    model->recipeSelection()->chooseDownloadDirectory();
    EXPECT_EQ(model->recipeSelection()->downloadDirectory(), before);
    // A list of one path shows both that the panel opened once and that it started at the current
    // folder.
    EXPECT_EQ(desktop->folderPanelStarts, QStringList{model->recipeSelection()->downloadDirectoryPath()});
    // Cancelling must not store the folder in use either; the key stays absent, as in fresh
    // settings.
    EXPECT_FALSE(settings().contains(QStringLiteral("downloadDirectory")));

    const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
    desktop->nextFolder = chosen;
    model->recipeSelection()->chooseDownloadDirectory();
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), chosen);
    EXPECT_EQ(settings().value(QStringLiteral("downloadDirectory")).toString(), chosen);

    // Queued jobs keep the folder they were made with; new ones take the new folder.
    model->prepareQuickDownloadInWorkspace(youtubeVideo(), youtubeLink());
    model->enqueueDownload();
    ASSERT_EQ(model->queue()->jobs().size(), 1);
    // The job was made after the choice, and unlike in failWith() no folder is passed in, so its
    // destination can only come from the current selection.
    EXPECT_EQ(model->queue()->jobs().at(0).destination, chosen);
}

} // namespace
