// The download queue against a fake engine: the test plays the runner's reports (launched, progress,
// retrying, completed) in the order each case needs.
#include "QueueTestSupport.h"

using namespace queuetest;

namespace {

// Exercises the model's download queue against a fake engine that records each started run in its
// downloads list and goes no further until the test reports something for that run. An index into
// that list therefore means the order of starting, not the place in the queue, and its size tells
// how many runs have begun. Jobs enter through enqueue(), as from a card, or through showOnPage()
// followed by enqueueDownload(), as from the download page. Statuses are read straight after a
// report, without waiting, and a run keeps its slot until its completion is reported, even after a
// cancel.
DownloadProgress progressLine(const QString& formatID, qint64 downloaded, qint64 total, bool finished = false)
{
    DownloadProgress p;
    p.formatID = formatID;
    p.downloaded = downloaded;
    p.total = total;
    p.finished = finished;
    p.speed = 1000.0;
    return p;
}

// Adds the two ways a job gets into the queue to the shared fixture. Card downloads pass their
// format, options and folder explicitly, while the page uses the model's current choice.
class AppModelQueueTest : public QueueFixture {
protected:
    // Queues a card download of the 720p format (one part) and returns its id.
    QUuid enqueue(const QString& id = QStringLiteral("abcdefghijk"))
    {
        const auto jobID =
            model->queue()->enqueueQuickDownload(youtubeVideo(), youtubeLink(id), QStringLiteral("22"), false,
                                                 RecipeOptions(), QUrl::fromLocalFile(m_dir.path()), std::nullopt);
        // A refusal is recorded as a test failure and returned as a null id, so the empty optional
        // is never dereferenced.
        EXPECT_TRUE(jobID);
        return jobID.value_or(QUuid());
    }
    // Shows the video on the download page through an analysis.
    void showOnPage(const VideoInfo& info, const QUrl& link = youtubeLink())
    {
        // The result has to be in place before the analysis starts, since the fake engine answers
        // with it.
        engine->setAnalysisResult(info);
        model->analysis()->setLinkText(link.toString());
        model->analysis()->analyze(true);
        // Waits for a video as well as for the end of the analysis, so one that ended without a
        // result does not pass.
        ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing() && model->analysis()->video(); }));
    }
};

// Three jobs with three fates: a completes after a retry, b is cancelled while it waits, and c
// fails. Because b is never started, a is run 0 and c is run 1.
TEST_F(AppModelQueueTest, JobsRunStrictlyOneAfterAnotherInListOrder)
{
    const QUuid a = enqueue(QStringLiteral("aaaaaaaaaaa"));
    const QUuid b = enqueue(QStringLiteral("bbbbbbbbbbb"));
    const QUuid c = enqueue(QStringLiteral("ccccccccccc"));
    // Three jobs are queued but only one run has started; the other two wait for its end.
    ASSERT_EQ(engine->downloads.size(), 1u);
    EXPECT_EQ(engine->downloads.at(0).job.id, a);
    EXPECT_EQ(statusOf(a), DownloadStatus::preparing);
    EXPECT_EQ(statusOf(b), DownloadStatus::queued);
    EXPECT_TRUE(model->queue()->isDownloadActive());

    // Progress is folded into the running job; nothing else starts while it runs.
    engine->launch(0, sleepingProcess());
    engine->progress(0, progressLine(QStringLiteral("22"), 500, 1000));
    EXPECT_EQ(statusOf(a), DownloadStatus::downloading);
    EXPECT_EQ(model->queue()->job(a)->transferredBytes(), 500);
    // This is a retry inside the running download: the job's counter goes to 1 and no second run
    // is started.
    engine->retrying(0, 1);
    EXPECT_EQ(statusOf(a), DownloadStatus::retrying);
    EXPECT_EQ(model->queue()->job(a)->retryCount, 1);
    EXPECT_EQ(engine->downloads.size(), 1u);

    // Cancelling a queued job: it is never started; the one after it runs next.
    model->queue()->cancel(b);
    EXPECT_EQ(statusOf(b), DownloadStatus::cancelled);
    EXPECT_EQ(engine->downloads.size(), 1u);

    // Reporting the completion also starts the next job before the call returns, which is why c
    // can be checked as run 1 right below.
    engine->completeWithFile(0, m_dir.filePath(QStringLiteral("a.mp4")), 1234);
    EXPECT_EQ(statusOf(a), DownloadStatus::completed);
    EXPECT_EQ(model->queue()->job(a)->fileURL, m_dir.filePath(QStringLiteral("a.mp4")));
    EXPECT_EQ(model->queue()->job(a)->completedBytes, 1234);
    // The model takes the time from the test's clock, so the two values can be compared exactly.
    EXPECT_EQ(model->queue()->job(a)->completedAt, clock->now());
    ASSERT_EQ(engine->downloads.size(), 2u);
    EXPECT_EQ(engine->downloads.at(1).job.id, c);
    EXPECT_EQ(statusOf(c), DownloadStatus::preparing);

    // A failure does not stop the queue either.
    engine->completeWithError(1, DownloadError::commandFailed(QStringLiteral("ERROR: boom")));
    EXPECT_EQ(statusOf(c), DownloadStatus::failed);
    EXPECT_EQ(model->queue()->job(c)->errorMessage, QStringLiteral("ERROR: boom"));
    EXPECT_FALSE(model->queue()->isDownloadActive());
    // The list keeps every job in the order they were added.
    ASSERT_EQ(model->queue()->jobs().size(), 3);
    EXPECT_EQ(jobAt(0), a);
    EXPECT_EQ(jobAt(1), b);
    EXPECT_EQ(jobAt(2), c);
}

// Cancels a job that is still preparing, when there is no process to stop yet. The job shows as
// cancelled at once, but its run holds the slot until the engine reports an end, and only then may
// the next job start.
TEST_F(AppModelQueueTest, CancelBeforeLaunchedStopsTheProcessOnArrivalWhateverTheRunReportsLast)
{
    // However the cancelled run ends, the job stays cancelled without an error and the next one starts.
    struct Case {
        const char* name;
        std::function<void(FakeMediaEngine&, int)> end;
    };
    // Three ways a cancelled run may end: with the cancellation itself, with a file that was
    // finished anyway, or with an unrelated error. None of them may replace the cancelled status.
    const std::vector<Case> cases = {
        {"cancellation", [](FakeMediaEngine& e, int i) { e.completeWithError(i, CancellationError()); }},
        {"a file",
         [this](FakeMediaEngine& e, int i) { e.completeWithFile(i, m_dir.filePath(QStringLiteral("x.mp4"))); }},
        {"a failure", [](FakeMediaEngine& e,
                         int i) { e.completeWithError(i, DownloadError::commandFailed(QStringLiteral("late"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts two runs, so the first job of the three cases is run 0, 2 and 4.
        const int index = static_cast<int>(engine->downloads.size());
        const QUuid first = enqueue();
        const QUuid next = enqueue();
        ASSERT_EQ(engine->downloads.size(), static_cast<size_t>(index + 1));

        model->queue()->cancel(first);
        // The status changes at once and the run's control is flagged, so the engine can learn of
        // the cancel before any process exists.
        EXPECT_EQ(statusOf(first), DownloadStatus::cancelled);
        EXPECT_TRUE(engine->downloads.at(index).control->isCancelled());

        // The process reported after the cancel is stopped at once.
        const auto process = sleepingProcess();
        engine->launch(index, process);
        EXPECT_TRUE(wasStopped(process));

        // Reports of the cancelled run change nothing.
        engine->progress(index, progressLine(QStringLiteral("22"), 900, 1000));
        engine->retrying(index, 1);
        EXPECT_EQ(statusOf(first), DownloadStatus::cancelled);
        EXPECT_EQ(model->queue()->job(first)->transferredBytes(), 0);
        // The next job still waits here, although the first is already shown as cancelled: the
        // slot is not free until the run has ended.
        EXPECT_EQ(engine->downloads.size(), static_cast<size_t>(index + 1));

        // Only this report frees the slot; the next job then appears as the following run.
        c.end(*engine, index);
        const DownloadJob ended = *model->queue()->job(first);
        EXPECT_EQ(ended.status, DownloadStatus::cancelled);
        EXPECT_FALSE(ended.errorMessage);
        EXPECT_FALSE(ended.fileURL);
        ASSERT_EQ(engine->downloads.size(), static_cast<size_t>(index + 2));
        EXPECT_EQ(engine->downloads.at(index + 1).job.id, next);

        // Clean slate for the next case.
        model->queue()->cancel(next);
        // Cancelling alone would leave this run in the slot, and the first job of the next case
        // would wait instead of starting.
        engine->completeWithError(index + 1, CancellationError());
    }
}

// The counterpart of the case above: the process is already known when the cancel arrives, so it
// is stopped directly.
TEST_F(AppModelQueueTest, CancelOfTheRunningJobTerminatesItsProcess)
{
    const QUuid a = enqueue();
    const auto process = sleepingProcess();
    engine->launch(0, process);
    // Checked before the cancel, so that the stop seen below can only come from it.
    EXPECT_FALSE(process->terminationRequested());
    model->queue()->cancel(a);
    EXPECT_TRUE(engine->downloads.at(0).control->isCancelled());
    EXPECT_TRUE(wasStopped(process));
    EXPECT_EQ(statusOf(a), DownloadStatus::cancelled);
}

// A cancelled job whose run has not ended cannot be retried yet, as its first run could still
// report. Once that run is over, a retry puts the job back to queued at its old place in the list,
// where it waits for the job now running.
TEST_F(AppModelQueueTest, RetryWaitsForTheCancelledRunToEndThenRequeuesInPlace)
{
    const QUuid a = enqueue(QStringLiteral("aaaaaaaaaaa"));
    const QUuid b = enqueue(QStringLiteral("bbbbbbbbbbb"));
    // Gives the job 100 transferred bytes, so that the reset to 0 by the later retry can be seen.
    engine->progress(0, progressLine(QStringLiteral("22"), 100, 1000));
    model->queue()->cancel(a);

    // Still the running job: nothing happens.
    model->queue()->retry(a);
    EXPECT_EQ(statusOf(a), DownloadStatus::cancelled);
    EXPECT_EQ(engine->downloads.size(), 1u);

    engine->completeWithError(0, CancellationError());
    ASSERT_EQ(engine->downloads.size(), 2u); // b runs now

    model->queue()->retry(a);
    // The job keeps position 0 although it now runs after b: it becomes the third run, index 2.
    EXPECT_EQ(jobAt(0), a);
    EXPECT_EQ(statusOf(a), DownloadStatus::queued);
    EXPECT_EQ(model->queue()->job(a)->transferredBytes(), 0);
    EXPECT_EQ(engine->downloads.size(), 2u); // waits for b

    engine->completeWithFile(1, m_dir.filePath(QStringLiteral("b.mp4")));
    ASSERT_EQ(engine->downloads.size(), 3u);
    EXPECT_EQ(engine->downloads.at(2).job.id, a);
    EXPECT_EQ(statusOf(b), DownloadStatus::completed);
}

// Puts one job into each of five states and checks that a cancel or retry which does not suit the
// state leaves the list as it was and starts nothing.
TEST_F(AppModelQueueTest, RefusedCancelAndRetryChangeNothing)
{
    const QUuid done = enqueue();
    engine->completeWithFile(0, m_dir.filePath(QStringLiteral("done.mp4")));
    const QUuid failed = enqueue();
    engine->completeWithError(1, DownloadError::commandFailed(QStringLiteral("nope")));
    const QUuid cancelled = enqueue();
    model->queue()->cancel(cancelled);
    // The cancelled run must end as well, or the job meant to be running would stay queued.
    engine->completeWithError(2, CancellationError());
    const QUuid running = enqueue();
    const QUuid queued = enqueue();
    // Runs 0 to 2 have ended and run 3 is active; the fifth job is queued and has no run.
    ASSERT_EQ(engine->downloads.size(), 4u);

    // A copy of the whole list, so the comparison at the end covers the jobs and their order.
    const QList<DownloadJob> before = model->queue()->jobs();
    for (const QUuid& id : {done, failed, cancelled})
        model->queue()->cancel(id);
    // Failed and cancelled jobs are left out, because a retry is allowed for them and would queue
    // them again.
    for (const QUuid& id : {done, running, queued})
        model->queue()->retry(id);
    // An id that belongs to no job must be ignored by all three calls, including the one that
    // would show a file.
    const QUuid unknown = QUuid::createUuid();
    model->queue()->cancel(unknown);
    model->queue()->retry(unknown);
    model->queue()->revealJob(unknown);
    EXPECT_EQ(model->queue()->jobs(), before);
    EXPECT_EQ(engine->downloads.size(), 4u);
    EXPECT_TRUE(desktop->revealed.isEmpty());
}

// Reports are matched to the run they belong to, not to whichever job is active. Here run 0
// reports again after its end, while b is already running.
TEST_F(AppModelQueueTest, AReportOfAJobThatAlreadyEndedIsIgnored)
{
    const QUuid a = enqueue(QStringLiteral("aaaaaaaaaaa"));
    const QUuid b = enqueue(QStringLiteral("bbbbbbbbbbb"));
    engine->completeWithFile(0, m_dir.filePath(QStringLiteral("a.mp4")));
    ASSERT_EQ(engine->downloads.size(), 2u);
    const QList<DownloadJob> before = model->queue()->jobs();

    // A second completion of a: neither a nor the running b change, and nothing else starts.
    engine->completeWithError(0, DownloadError::commandFailed(QStringLiteral("late")));
    // At this point b is still preparing and has no process of its own, so a stray one could
    // easily be taken for it.
    const auto late = sleepingProcess();
    engine->launch(0, late);
    EXPECT_EQ(model->queue()->jobs(), before);
    EXPECT_EQ(statusOf(a), DownloadStatus::completed);
    EXPECT_EQ(statusOf(b), DownloadStatus::preparing);
    EXPECT_TRUE(model->queue()->isDownloadActive());
    EXPECT_EQ(engine->downloads.size(), 2u);
    // Its late process is not taken for b's: cancelling b must not be needed to stop it.
    EXPECT_TRUE(wasStopped(late));
}

// The first job fails in an ordinary way and the second with a request to sign in; only the second
// may set the job's flag and the queue's notice.
TEST_F(AppModelQueueTest, AFailureThatAsksForSignInMarksTheJobAndTheQueueNotice)
{
    enqueue();
    enqueue();
    // This failure also starts the second job, whose run gets index 1.
    engine->completeWithError(0, DownloadError::commandFailed(QStringLiteral("ERROR: 404")));
    EXPECT_FALSE(model->queue()->jobs().at(0).needsSession);
    EXPECT_FALSE(model->queue()->needsSession());

    const DownloadError signIn = DownloadError::sessionRequired(
        QStringLiteral("YouTube asked for a sign-in. Choose a browser in Settings \u2192 YouTube sign-in."));
    engine->completeWithError(1, signIn);
    const DownloadJob failed = model->queue()->jobs().at(1);
    EXPECT_EQ(failed.status, DownloadStatus::failed);
    EXPECT_TRUE(failed.needsSession);
    // The error's own description becomes the job's message unchanged, so the advice about the
    // browser reaches the user.
    EXPECT_EQ(failed.errorMessage, signIn.errorDescription());
    EXPECT_TRUE(model->queue()->needsSession());
    EXPECT_TRUE(model->hasPendingYouTubeRetry());

    // A retry clears the session flag and recomputes the notice.
    model->queue()->retry(failed.id);
    EXPECT_FALSE(model->queue()->jobs().at(1).needsSession);
    EXPECT_FALSE(model->queue()->needsSession());
}

// Before the download, the label names the container expected from the format. On completion, the
// extension of the saved file takes its place, while the height and frame rate stay.
TEST_F(AppModelQueueTest, TheLabelsContainerBecomesTheFilesExtension)
{
    struct Case {
        QString formatID; // "" for audio only
        double fps;
        QString file;
        QString label;
    };
    const QList<Case> cases = {
        {QStringLiteral("137"), 0, QStringLiteral("v.mp4"), QStringLiteral("1080p \u00B7 MP4")},
        {QStringLiteral("137"), 60, QStringLiteral("v.webm"), QStringLiteral("1080p \u00B7 WEBM \u00B7 60 fps")},
        {QStringLiteral("22"), 0, QStringLiteral("v.mkv"), QStringLiteral("720p \u00B7 MKV")},
        {QString(), 0, QStringLiteral("a.m4a"), QStringLiteral("Audio only \u00B7 MP3")},
    };
    // Each job is completed before the next is queued, so the run index equals the case number.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        VideoInfo info = youtubeVideo();
        info.recipeFormats[0].directMP4 = false; // 1080p · MKV before the download
        // A rate of 60 adds a third part to the label, "60 fps". In the other cases the video's
        // own value is left alone and no rate is shown.
        if (c.fps > 0)
            info.recipeFormats[0].fps = c.fps;
        // The case without a format id is audio only. Its label stays MP3 although the file ends
        // in .m4a, so the extension is taken over for video jobs only.
        const bool audio = c.formatID.isEmpty();
        const auto id = model->queue()->enqueueQuickDownload(
            info, youtubeLink(), audio ? std::optional<QString>() : std::optional<QString>(c.formatID), audio,
            RecipeOptions(), QUrl::fromLocalFile(m_dir.path()), std::nullopt);
        ASSERT_TRUE(id);
        engine->completeWithFile(index++, m_dir.filePath(c.file), 10, true);
        EXPECT_EQ(model->queue()->job(*id)->selectionLabel, c.label);
    }
}

// Queues three jobs from one analysis: video with separate audio, video with its own audio, and
// audio only. It checks which fields of the job each choice fills and which it leaves unset.
TEST_F(AppModelQueueTest, PageJobsAreBuiltFromTheChoiceAndTheOptionsInForce)
{
    DownloadRecipe recipe;
    recipe.name = QStringLiteral("Archive");
    recipe.folderPath = m_dir.filePath(QStringLiteral("archive"));
    recipe.options.naming = RecipeNaming::creator;
    recipe.options.subtitleLanguage = QStringLiteral("en");
    model->recipeSelection()->saveRecipe(recipe);
    model->recipeSelection()->selectRecipe(recipe.id);
    showOnPage(youtubeVideo());
    // The analysis has made both choices itself under the selected recipe; the first job's
    // expected values rest on them.
    ASSERT_EQ(model->selectedFormatID(), QStringLiteral("137"));
    ASSERT_EQ(model->selectedSubtitleID(), QStringLiteral("manual:en"));

    // 1080p with paired audio.
    model->enqueueDownload();
    ASSERT_EQ(model->queue()->jobs().size(), 1);
    DownloadJob job = model->queue()->jobs().at(0);
    EXPECT_EQ(job.url, youtubeLink());
    EXPECT_EQ(job.title, QStringLiteral("A video"));
    // The plus sign asks yt-dlp for both streams and a merge. That makes two parts, here of
    // 50,000,000 and 5,000,000 bytes; the audio's estimated size is kept apart from its exact one.
    EXPECT_EQ(job.formatSelector, QStringLiteral("137+140"));
    EXPECT_EQ(job.expectedParts, 2);
    EXPECT_EQ(job.exactFirstPartBytes, 50'000'000);
    EXPECT_EQ(job.exactSecondPartBytes, 5'000'000);
    EXPECT_EQ(job.estimatedSecondPartBytes, 5'100'000);
    EXPECT_EQ(job.videoFormatID, QStringLiteral("137"));
    EXPECT_EQ(job.audioFormatID, QStringLiteral("140"));
    EXPECT_EQ(job.outputExtension, QStringLiteral("mp4"));
    EXPECT_FALSE(job.requiresConversion);
    EXPECT_EQ(job.selectionLabel, QStringLiteral("1080p \u00B7 MP4"));
    EXPECT_EQ(job.destination, recipe.folderPath);
    EXPECT_EQ(job.recipeName, QStringLiteral("Archive"));
    EXPECT_EQ(job.subtitleTrack, modeltest::track(QStringLiteral("en"), false));
    EXPECT_EQ(job.thumbnailURL, youtubeVideo().thumbnailURL);
    // The tag names the height and both format ids. The three jobs get different tags:
    // 1080p-v137-a140, 720p-v22-aembedded and audio-mp3.
    EXPECT_EQ(job.outputTemplate, RecipeNamings::templateFor(RecipeNaming::creator, QStringLiteral("1080p-v137-a140")));
    // The recipe sets no size limit, so the job carries none.
    EXPECT_FALSE(job.maximumSourceBytes);

    // 720p with its own audio, no captions.
    model->setSelectedFormatID(QStringLiteral("22"));
    // "none" is the selection id for no captions; the job then has no track, although the recipe
    // asks for English.
    model->setSelectedSubtitleID(QStringLiteral("none"));
    model->enqueueDownload();
    job = model->queue()->jobs().at(1);
    EXPECT_EQ(job.formatSelector, QStringLiteral("22"));
    EXPECT_EQ(job.expectedParts, 1);
    // With a single part, the full size belongs to the first part and the second stays unset.
    EXPECT_EQ(job.exactFirstPartBytes, 20'000'000);
    EXPECT_FALSE(job.exactSecondPartBytes);
    EXPECT_FALSE(job.audioFormatID);
    EXPECT_FALSE(job.subtitleTrack);
    EXPECT_EQ(job.outputTemplate,
              RecipeNamings::templateFor(RecipeNaming::creator, QStringLiteral("720p-v22-aembedded")));

    // Audio only.
    model->useAudioOnly();
    ASSERT_TRUE(model->audioOnly());
    model->enqueueDownload();
    job = model->queue()->jobs().at(2);
    EXPECT_TRUE(job.audioOnly);
    // yt-dlp takes the best audio stream or, failing that, the best combined format. The actual
    // format is thus settled only during the download, and no format ids or exact size can be
    // stored.
    EXPECT_EQ(job.formatSelector, QStringLiteral("bestaudio/best"));
    EXPECT_EQ(job.outputExtension, QStringLiteral("mp3"));
    EXPECT_EQ(job.selectionLabel, QStringLiteral("Audio only \u00B7 MP3"));
    EXPECT_EQ(job.expectedParts, 1);
    EXPECT_FALSE(job.videoFormatID);
    EXPECT_FALSE(job.audioFormatID);
    EXPECT_FALSE(job.exactFirstPartBytes);
    EXPECT_FALSE(job.requiresConversion);
    EXPECT_EQ(job.outputTemplate, RecipeNamings::templateFor(RecipeNaming::creator, QStringLiteral("audio-mp3")));

    // Only the first job runs.
    EXPECT_EQ(engine->downloads.size(), 1u);
}

// The page refuses quietly in three situations: no analysed video, no chosen format, and a format
// id the video does not have.
TEST_F(AppModelQueueTest, NothingIsQueuedFromThePageWithoutADownloadableChoice)
{
    model->enqueueDownload(); // no video
    showOnPage(youtubeVideo());
    // The analysis picks a format by itself, so it has to be cleared explicitly to reach this
    // case.
    model->setSelectedFormatID(std::nullopt);
    model->enqueueDownload();
    model->setSelectedFormatID(QStringLiteral("unknown"));
    model->enqueueDownload();
    EXPECT_TRUE(model->queue()->jobs().isEmpty());
    EXPECT_TRUE(engine->downloads.empty());
}

// A one-off adjustment is used up by the next download from the page. A card download in between
// brings its own options and folder, so it must neither use the adjustment nor end it.
TEST_F(AppModelQueueTest, AOneOffAdjustmentCoversOnePageDownloadAndNoCardDownload)
{
    showOnPage(youtubeVideo());
    // Options and folder are read before the adjustment, as the reference for what must come back.
    const RecipeOptions optionsBefore = model->recipeSelection()->downloadOptions();
    const QUrl folderBefore = model->recipeSelection()->downloadDirectory();

    DownloadRecipe adjusted;
    adjusted.name = QStringLiteral("Once");
    adjusted.folderPath = m_dir.filePath(QStringLiteral("once"));
    adjusted.options.maximumHeight = 720;
    model->recipeSelection()->applyOnce(adjusted);
    ASSERT_TRUE(model->recipeSelection()->settingsBeforeOneOffAdjustment());
    // The quality is chosen again as soon as the adjustment applies: a limit of 720 rules out
    // 1080p (137) and leaves 720p (22).
    ASSERT_EQ(model->selectedFormatID(), QStringLiteral("22"));

    // The card leaves the adjustment and the page alone.
    ASSERT_FALSE(enqueue().isNull());
    EXPECT_TRUE(model->recipeSelection()->settingsBeforeOneOffAdjustment());
    EXPECT_EQ(model->recipeSelection()->downloadOptions().maximumHeight, 720);
    EXPECT_TRUE(model->analysis()->video());
    EXPECT_EQ(model->analysis()->linkText(), youtubeLink().toString());

    // The page's download uses it, then the options and folder before it come back.
    model->enqueueDownload();
    // The card's job is entry 0 and the page's is entry 1.
    ASSERT_EQ(model->queue()->jobs().size(), 2);
    EXPECT_EQ(model->queue()->jobs().at(1).destination, adjusted.folderPath);
    EXPECT_EQ(model->queue()->jobs().at(1).formatSelector, QStringLiteral("22"));
    EXPECT_FALSE(model->recipeSelection()->settingsBeforeOneOffAdjustment());
    EXPECT_EQ(model->recipeSelection()->downloadOptions(), optionsBefore);
    EXPECT_EQ(model->recipeSelection()->downloadDirectory(), folderBefore);
    // The stored setting must hold the restored folder too, not only the model in memory.
    EXPECT_EQ(settings().value(QStringLiteral("downloadDirectory")).toString(),
              model->recipeSelection()->downloadDirectoryPath());
    // The quality is chosen again for the restored options.
    EXPECT_EQ(model->selectedFormatID(), QStringLiteral("137"));
}

// Checks each card request on its own against its link, format and options. A refused request
// returns no id and leaves the list unchanged.
TEST_F(AppModelQueueTest, CardDownloadsAreRefusedWhenTheChoiceCannotBeDownloaded)
{
    RecipeOptions capped;
    capped.maximumMB = 500;
    // A limit of 0 counts as no limit: audio is refused with 500 MB but accepted with 0.
    RecipeOptions zeroCap;
    zeroCap.maximumMB = 0;
    RecipeOptions upTo720;
    upTo720.maximumHeight = 720;
    const QUrl folder = QUrl::fromLocalFile(m_dir.path());
    struct Case {
        const char* name;
        QUrl url;
        std::optional<QString> formatID;
        bool audio;
        RecipeOptions options;
        bool accepted;
    };
    // Format 137 is 1080p and falls outside a limit of 720, while 22 is 720p and just fits. The
    // short youtu.be form is accepted as a YouTube link as well.
    const QList<Case> cases = {
        {"not YouTube",
         QUrl(QStringLiteral("https://media.example/watch?v=abcdefghijk")),
         QStringLiteral("22"),
         false,
         {},
         false},
        {"audio with a 500 MB cap", youtubeLink(), std::nullopt, true, capped, false},
        {"audio with a 0 MB cap", youtubeLink(), std::nullopt, true, zeroCap, true},
        {"audio without a cap", youtubeLink(), std::nullopt, true, {}, true},
        {"no format", youtubeLink(), std::nullopt, false, {}, false},
        {"unknown format", youtubeLink(), QStringLiteral("999"), false, {}, false},
        {"format the options exclude", youtubeLink(), QStringLiteral("137"), false, upTo720, false},
        {"format the options allow", youtubeLink(), QStringLiteral("22"), false, upTo720, true},
        {"short link", QUrl(QStringLiteral("https://youtu.be/abcdefghijk")), QStringLiteral("22"), false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Accepted jobs stay in the list from case to case, so growth is measured against the
        // count just before each request.
        const qsizetype before = model->queue()->jobs().size();
        const auto id = model->queue()->enqueueQuickDownload(youtubeVideo(), c.url, c.formatID, c.audio, c.options,
                                                             folder, QStringLiteral("Card"));
        EXPECT_EQ(id.has_value(), c.accepted);
        EXPECT_EQ(model->queue()->jobs().size(), before + (c.accepted ? 1 : 0));
        if (id) {
            EXPECT_EQ(model->queue()->jobs().last().id, *id);
            EXPECT_EQ(model->queue()->jobs().last().destination, m_dir.path());
            EXPECT_EQ(model->queue()->jobs().last().recipeName, QStringLiteral("Card"));
        }
    }
    // After all the card requests, the page still has no link and no video.
    EXPECT_TRUE(model->analysis()->linkText().isEmpty());
    EXPECT_FALSE(model->analysis()->video());
}

// The language is matched without regard to case, so "EN" finds "en" and "en-us" finds "en-US". A
// language the video lacks does not refuse the download; the job is queued without captions.
TEST_F(AppModelQueueTest, CardCaptionsFollowTheLanguageRule)
{
    struct Case {
        QString language;
        std::optional<SubtitleTrack> track;
    };
    const QList<Case> cases = {
        {QStringLiteral("EN"), modeltest::track(QStringLiteral("en"), false)},
        {QStringLiteral("de"), modeltest::track(QStringLiteral("de"), false)},
        {QStringLiteral("en-us"), modeltest::track(QStringLiteral("en-US"), true)},
        {QStringLiteral("fr"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        RecipeOptions options;
        options.subtitleLanguage = c.language;
        const auto id = model->queue()->enqueueQuickDownload(youtubeVideo(), youtubeLink(), QStringLiteral("22"), false,
                                                             options, QUrl::fromLocalFile(m_dir.path()), std::nullopt);
        ASSERT_TRUE(id);
        EXPECT_EQ(model->queue()->job(*id)->subtitleTrack, c.track);
    }
}

// Covers both ways to show a file, by job id and by the job itself. Until the job has a file,
// neither reaches the desktop.
TEST_F(AppModelQueueTest, RevealShowsTheFileOnlyWhenThereIsOne)
{
    const QUuid id = enqueue();
    model->queue()->revealJob(id);
    model->queue()->reveal(*model->queue()->job(id));
    EXPECT_TRUE(desktop->revealed.isEmpty());
    engine->completeWithFile(0, m_dir.filePath(QStringLiteral("v.mp4")));
    model->queue()->revealJob(id);
    // Exactly one entry: the two earlier calls were dropped, not kept for later.
    EXPECT_EQ(desktop->revealed, QStringList{m_dir.filePath(QStringLiteral("v.mp4"))});
}

// A card that already has the video's details hands them over, and the page shows them without
// asking the engine. Without them, the page starts an analysis of the link.
TEST_F(AppModelQueueTest, ACardLinkHandedToThePageShowsItsAnalysisOrAnalysesIt)
{
    const int analysesBefore = engine->analysisCount();
    model->prepareQuickDownloadInWorkspace(youtubeVideo(), youtubeLink());
    EXPECT_EQ(model->analysis()->linkText(), youtubeLink().toString());
    ASSERT_TRUE(model->analysis()->video());
    EXPECT_EQ(model->analysis()->video()->title, QStringLiteral("A video"));
    EXPECT_EQ(model->selectedFormatID(), QStringLiteral("137"));
    EXPECT_TRUE(model->canDownload());
    // The unchanged count shows that the details came from the card and not from a new analysis.
    EXPECT_EQ(engine->analysisCount(), analysesBefore);

    VideoInfo other = youtubeVideo();
    // A different title tells the engine's answer apart from the video the card handed over
    // before.
    other.title = QStringLiteral("Analysed");
    engine->setAnalysisResult(other);
    model->prepareQuickDownloadInWorkspace(std::nullopt, youtubeLink(QStringLiteral("zzzzzzzzzzz")));
    EXPECT_TRUE(model->analysis()->isAnalyzing());
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing() && model->analysis()->video(); }));
    EXPECT_EQ(model->analysis()->video()->title, QStringLiteral("Analysed"));
    EXPECT_EQ(engine->analysisCount(), analysesBefore + 1);

    // A request shows up as a changed id, so the test compares the id before and after the call.
    const QUuid request = model->downloaderRequestID();
    model->requestDownloader();
    EXPECT_NE(model->downloaderRequestID(), request);
}

} // namespace
