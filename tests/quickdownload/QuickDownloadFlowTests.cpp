// The card's analysis and download half: the fake engine answers the analyses, the real model queues.
#include "QuickDownloadTestSupport.h"

#include "engine/common/DownloadError.h"

using namespace quicktest;
using modeltest::waitUntil;

namespace {

// Builds one offered quality. The default size of 10,000,000 bytes fits the 50 MB cap used below
// and is far over the 1 MB cap, so a test changes only the values its rule depends on.
VideoFormat fmt(const QString& id, int height, bool directMP4 = true, std::optional<qint64> bytes = 10'000'000)
{
    return modeltest::format(id, height, bytes, true, std::nullopt, std::nullopt, directMP4);
}

// Four qualities: 1080 (not MP4-ready), 720, 480 and 360.
VideoInfo fourQualities()
{
    // The 1080 entry differs in two ways, not MP4-ready and 90,000,000 bytes, so a height limit,
    // an MP4 recipe or a 50 MB cap each rules it out. The 480 entry is larger than the 720 one but
    // still under 50 MB.
    VideoInfo info =
        modeltest::video(QStringLiteral("Four qualities"),
                         {fmt(QStringLiteral("1080"), 1080, false, 90'000'000), fmt(QStringLiteral("720"), 720),
                          fmt(QStringLiteral("480"), 480, true, 40'000'000), fmt(QStringLiteral("360"), 360)});
    info.duration = 3725;
    return info;
}

QStringList ids(const QList<VideoFormat>& formats)
{
    QStringList out;
    for (const VideoFormat& f : formats)
        out << f.id;
    return out;
}

// Adds a shared fake for desktop services to the controller fixture. SetUp does not start the
// controller: each test calls start() itself, after any recipe it needs has been saved.
class QuickDownloadFlowTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        platform::DesktopServices::setShared(desktop);
    }
    void TearDown() override
    {
        // The base goes first so that the controller and the model are destroyed while the fake
        // desktop services are still installed; only then is the shared pointer cleared.
        ControllerFixture::TearDown();
        platform::DesktopServices::setShared(nullptr);
    }

    // Uses a saved recipe with these options for the next presentations.
    void useRecipe(const RecipeOptions& options, const QString& name = QStringLiteral("Small"))
    {
        DownloadRecipe recipe;
        recipe.name = name;
        recipe.options = options;
        recipe.folderPath = m_dir.filePath(QStringLiteral("Recipe folder"));
        model->recipeSelection()->saveRecipe(recipe);
        model->recipeSelection()->selectRecipe(recipe.id);
        // Proves the selection took effect before the test relies on it. An ASSERT in a helper
        // leaves only the helper, so the test body still runs on after a failure here.
        ASSERT_EQ(model->recipeSelection()->downloadOptions(), options);
    }
    // Presents the link and lets the analysis answer with info.
    void presentAndAnalyse(const VideoInfo& info, const QString& link = kLink)
    {
        // Taken before the copy, so it is the index the new analysis will get. A second
        // presentation in the same test then answers call 1 and not the finished call 0.
        const int index = engine->callCount();
        copyAndSettle(link);
        ASSERT_TRUE(engine->waitForCalls(index + 1));
        engine->succeed(index, info);
        // The answer reaches the controller asynchronously, so the checks that follow a
        // presentation hold only after loading has ended.
        ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    }

    std::shared_ptr<queuetest::FakeDesktopServices> desktop = std::make_shared<queuetest::FakeDesktopServices>();
};

TEST_F(QuickDownloadFlowTest, QualitiesFollowTheRecipeAndTheFirstOfferedIsChosen)
{
    RecipeOptions options;
    // The 1080 entry fails both the height limit and the MP4 rule. The other three stay in the
    // order the video lists them, which makes 720 the first offered and so the preselected one.
    options.maximumHeight = 720;
    options.fileType = RecipeFileType::mp4;
    useRecipe(options);
    start();
    presentAndAnalyse(fourQualities());

    EXPECT_EQ(ids(controller->formats()),
              (QStringList{QStringLiteral("720"), QStringLiteral("480"), QStringLiteral("360")}));
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("720"));
    EXPECT_EQ(controller->recipeName(), QStringLiteral("Small"));
    EXPECT_EQ(controller->destination(), model->recipeSelection()->downloadDirectoryPath());
    EXPECT_TRUE(controller->canDownload());

    controller->selectFormat(QStringLiteral("1080")); // not offered by the recipe
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("720"));
    controller->selectFormat(QStringLiteral("480"));
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("480"));

    // Choosing an offered quality while in audio only turns audio only off.
    controller->selectAudio(true);
    // Audio only is expressed through the file type: the recipe's mp4 becomes mp3 here, and
    // picking a quality below has to bring the recipe's own type back.
    EXPECT_EQ(controller->options().fileType, RecipeFileType::mp3);
    controller->selectFormat(QStringLiteral("360"));
    EXPECT_FALSE(controller->audioOnly());
    EXPECT_EQ(controller->options().fileType, RecipeFileType::mp4);
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("360"));
}

TEST_F(QuickDownloadFlowTest, AnMp3RecipeStartsInAudioAndSwitchingBackRestoresTheSizeCap)
{
    RecipeOptions options;
    options.fileType = RecipeFileType::mp3;
    options.maximumMB = 50;
    useRecipe(options);
    start();
    presentAndAnalyse(fourQualities());
    EXPECT_TRUE(controller->audioOnly());

    controller->selectAudio(false);
    // The recipe names mp3, so there is no video type to return to and the card falls back to the
    // original type, while the recipe's cap of 50 applies to video again.
    EXPECT_EQ(controller->options().fileType, RecipeFileType::original);
    EXPECT_EQ(controller->options().maximumMB, 50);
    // Under 50 MB: the 1080 of 90 MB does not fit.
    EXPECT_EQ(ids(controller->formats()),
              (QStringList{QStringLiteral("720"), QStringLiteral("480"), QStringLiteral("360")}));
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("720"));

    // A second round trip checks that the cap is remembered by the card and not lost when audio
    // clears it: 50, then none, then 50 again.
    controller->selectAudio(true);
    EXPECT_EQ(controller->options().fileType, RecipeFileType::mp3);
    EXPECT_FALSE(controller->options().maximumMB) << "audio clears the size cap";
    controller->selectAudio(false);
    EXPECT_EQ(controller->options().maximumMB, 50) << "and video brings it back";
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("720")) << "an offered choice is kept";
}

TEST_F(QuickDownloadFlowTest, NoQualityForTheRecipeIsAProblemAndAVideoWithoutFormatsTurnsToAudio)
{
    RecipeOptions options;
    // The smallest quality is 10,000,000 bytes, about ten times this cap, so the offered list ends
    // up empty.
    options.maximumMB = 1; // nothing fits
    useRecipe(options);
    start();
    presentAndAnalyse(fourQualities());
    EXPECT_FALSE(controller->selectedFormatID());
    EXPECT_EQ(controller->selectionProblem(), QStringLiteral("No quality matches your recipe. Adjust it in Vantle."));
    EXPECT_FALSE(controller->canDownload());

    // The 1 MB recipe is still selected here. With no formats at all the card goes to audio by
    // itself, and the missing quality no longer counts as a problem.
    presentAndAnalyse(modeltest::video(QStringLiteral("Only sound")), kOtherLink);
    EXPECT_TRUE(controller->audioOnly());
    EXPECT_FALSE(controller->selectionProblem());
}

TEST_F(QuickDownloadFlowTest, DownloadQueuesTheChoiceInTheMainQueueAndFreezesTheCard)
{
    start();
    presentAndAnalyse(fourQualities());
    const QString folder = m_dir.filePath(QStringLiteral("Chosen"));
    // Opening the sheet only records the start folder and the callback in the fake host. The
    // destination changes when answerSheet runs that callback, within the same call.
    controller->chooseFolder();
    EXPECT_EQ(host.sheetStart, model->recipeSelection()->downloadDirectoryPath());
    host.answerSheet(folder);
    EXPECT_EQ(controller->destination(), folder);
    controller->selectFormat(QStringLiteral("480"));

    controller->download();
    // Checked with ASSERT because the next line dereferences the optional.
    ASSERT_TRUE(controller->queuedJobID());
    const std::optional<DownloadJob> job = model->queue()->job(*controller->queuedJobID());
    ASSERT_TRUE(job);
    // The copied link was the short form; the job has to carry the canonical watch address.
    EXPECT_EQ(job->url, kCanonical);
    EXPECT_EQ(job->destination, folder);
    EXPECT_FALSE(job->audioOnly);
    // Read without waiting: the queue hands the job to its engine during download() itself.
    ASSERT_EQ(modelEngine->downloads.size(), 1u) << "the queue started it";
    EXPECT_FALSE(controller->canDownload());

    // Frozen: quality, audio and folder no longer act; a second download queues nothing.
    controller->selectFormat(QStringLiteral("720"));
    controller->selectAudio(true);
    controller->chooseFolder();
    // Each of the four calls above must be ignored without an error, which the unchanged 480
    // choice, the closed sheet and the single job show.
    controller->download();
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("480"));
    EXPECT_FALSE(controller->audioOnly());
    EXPECT_FALSE(controller->isChoosingFolder());
    EXPECT_EQ(model->queue()->jobs().size(), 1);

    // Open Vantle no longer hands the link over, but closes the card and opens the window.
    const QString linkBefore = model->analysis()->linkText();
    controller->openApp();
    EXPECT_EQ(model->analysis()->linkText(), linkBefore);
    EXPECT_EQ(openDownloaderCalls, 1);
    EXPECT_FALSE(host.isPanelVisible());
    // Closing the card forgets the job's ID, but the job belongs to the model's queue and stays
    // there.
    EXPECT_FALSE(controller->queuedJobID());
    EXPECT_EQ(model->queue()->jobs().size(), 1) << "the queued download goes on";
}

TEST_F(QuickDownloadFlowTest, ARefusedDownloadTellsTheUserToOpenVantle)
{
    RecipeOptions options;
    options.fileType = RecipeFileType::mp3;
    options.maximumMB = 50; // the queue refuses audio under a size cap
    useRecipe(options);
    start();
    presentAndAnalyse(fourQualities());
    // The card itself sees nothing wrong with this combination; the refusal comes from the queue,
    // so the error can appear only after download() is called.
    ASSERT_TRUE(controller->canDownload());
    controller->download();
    EXPECT_EQ(controller->error(),
              QStringLiteral("This download could not be queued. Open Vantle to check your settings."));
    EXPECT_FALSE(controller->queuedJobID());
    // A refusal also blocks another attempt from the same card, although nothing was queued.
    EXPECT_FALSE(controller->canDownload());
    EXPECT_TRUE(model->queue()->jobs().isEmpty());
}

TEST_F(QuickDownloadFlowTest, OpenVantleHandsTheAnalysedVideoToTheMainWindow)
{
    start();
    presentAndAnalyse(fourQualities());
    controller->openApp();
    EXPECT_EQ(model->analysis()->linkText(), kCanonical.toString());
    ASSERT_TRUE(model->analysis()->video());
    EXPECT_EQ(model->analysis()->video()->title, QStringLiteral("Four qualities"));
    EXPECT_FALSE(model->analysis()->isAnalyzing());
    // The card and the model have separate engines. The card's engine ran the analysis, so a count
    // above 0 here would mean that the main window had started its own.
    EXPECT_EQ(modelEngine->analysisCount(), 0) << "the analysed video is adopted, not analysed again";
    EXPECT_EQ(openDownloaderCalls, 1);
    EXPECT_FALSE(host.isPanelVisible());
    EXPECT_FALSE(controller->url());

    // Before an analysis ended, the main window analyses the link itself.
    copyAndSettle(kOtherLink);
    controller->openApp();
    EXPECT_EQ(model->analysis()->linkText(), kOtherCanonical.toString());
    EXPECT_TRUE(waitUntil([&] { return modelEngine->analysisCount() == 1; }));
}

TEST_F(QuickDownloadFlowTest, FailuresShowTheEnginesMessageAndSignInLeadsToVantle)
{
    start();
    copyAndSettle(kLink);
    ASSERT_TRUE(engine->waitForCalls(1));
    // The two failures in this test differ in kind as well as text: this kind sets needsSession,
    // while the plain command failure below must leave it false.
    engine->fail(0, DownloadError::sessionRequired(QStringLiteral("Sign in to confirm you\u2019re not a bot.")));
    ASSERT_TRUE(waitUntil([&] { return controller->error().has_value(); }));
    EXPECT_EQ(controller->error(), QStringLiteral("Sign in to confirm you\u2019re not a bot."));
    EXPECT_TRUE(controller->needsSession());
    EXPECT_FALSE(controller->isLoading());

    // Retry analyses again and clears the message.
    controller->loadVideo();
    // Checked before the second analysis is even waited for: loadVideo() clears the old failure at
    // once and does not leave it up until the next answer.
    EXPECT_FALSE(controller->error());
    EXPECT_FALSE(controller->needsSession());
    ASSERT_TRUE(engine->waitForCalls(2));
    engine->fail(1, DownloadError::commandFailed(QStringLiteral("Video unavailable")));
    ASSERT_TRUE(waitUntil([&] { return controller->error().has_value(); }));
    EXPECT_EQ(controller->error(), QStringLiteral("Video unavailable"));
    EXPECT_FALSE(controller->needsSession());
}

TEST_F(QuickDownloadFlowTest, StaleAnalysesNeverReachTheCard)
{
    // Lets a cancelled call still deliver an answer, so that the test reaches the card's own check
    // for stale results and not just the engine's cancellation.
    engine->setEndOnCancel(false); // late answers arrive even after the cancel
    start();
    copyAndSettle(kLink);
    ASSERT_TRUE(engine->waitForCalls(1));
    // Retry while the first runs: the first is stopped and its answer dropped.
    controller->loadVideo();
    ASSERT_TRUE(engine->waitForCalls(2));
    EXPECT_TRUE(engine->call(0)->control->isCancelled());
    engine->succeed(0, modeltest::video(QStringLiteral("Stale")));
    modeltest::drainMainThread();
    // The answer passes through a worker before it reaches the main thread. Waiting for the pool
    // and draining again gives a wrongly accepted result the time to show up.
    platform::WorkerPool::waitForDone(5000);
    modeltest::drainMainThread();
    EXPECT_FALSE(controller->video());
    // The second analysis is still unanswered, so dropping the first answer must not end the
    // loading state either.
    EXPECT_TRUE(controller->isLoading());

    // Dismissed while running: the answer is dropped too.
    controller->dismiss();
    EXPECT_TRUE(engine->call(1)->control->isCancelled());
    // A complete video is sent this time, so an empty card afterwards can only mean that the
    // answer was dropped.
    engine->succeed(1, fourQualities());
    platform::WorkerPool::waitForDone(5000);
    modeltest::drainMainThread();
    EXPECT_FALSE(controller->video());
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(QuickDownloadFlowTest, DismissingDuringTheFolderSheetKeepsTheFolder)
{
    start();
    presentAndAnalyse(fourQualities());
    const QString before = controller->destination();
    controller->chooseFolder();
    ASSERT_TRUE(host.sheetOpen());
    // A quality is already chosen at this point; the open sheet alone holds the download back,
    // since the destination may still change.
    EXPECT_FALSE(controller->canDownload());
    controller->dismiss();
    EXPECT_FALSE(host.sheetOpen()) << "the sheet is ended";
    EXPECT_FALSE(controller->isChoosingFolder());
    EXPECT_EQ(controller->destination(), before);

    // Cancelling the sheet keeps the folder as well.
    presentAndAnalyse(fourQualities());
    controller->chooseFolder();
    // An empty optional is the sheet's cancel, the same answer endFolderSheet() gives when the
    // card is dismissed.
    host.answerSheet(std::nullopt);
    EXPECT_EQ(controller->destination(), before);
}

TEST_F(QuickDownloadFlowTest, WithTheModelReleasedOpenVantleStillClosesTheCardAndRunsTheAction)
{
    start();
    presentAndAnalyse(fourQualities());
    // The controller was started with a plain pointer to this model and now outlives it, the
    // reverse of the usual tear-down order. The later reset in TearDown does nothing on an empty
    // pointer.
    model.reset();
    controller->download();
    EXPECT_FALSE(controller->queuedJobID());
    controller->openApp();
    EXPECT_EQ(openDownloaderCalls, 1);
    EXPECT_FALSE(host.isPanelVisible());
    EXPECT_FALSE(controller->url());
}

TEST_F(QuickDownloadFlowTest, ThePictureComesFromTheLinkUntilTheAnalysisHasOne)
{
    start();
    copyAndSettle(kLink);
    // Read before any answer is given: the video ID in the link is enough to build this address.
    EXPECT_EQ(controller->thumbnailURL(), QUrl(QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg")));
    ASSERT_TRUE(engine->waitForCalls(1));
    VideoInfo info = fourQualities();
    // Same video ID but another file name, so the last check can tell the analysed picture from
    // the one derived from the link.
    info.thumbnailURL = QUrl(QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg"));
    engine->succeed(0, info);
    ASSERT_TRUE(waitUntil([&] { return controller->video().has_value(); }));
    EXPECT_EQ(controller->thumbnailURL(), info.thumbnailURL);
}

} // namespace
