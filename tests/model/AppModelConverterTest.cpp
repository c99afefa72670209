// The converter page against the fake engine: inspections end when the test answers them, conversions
// report what the test plays.
#include "QueueTestSupport.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <tuple>

using namespace queuetest;

namespace {

// Builds the answer a test gives to an inspection. The flags decide which codec fields are filled
// in, and everything else is fixed, so two calls with the same flags give values that compare
// equal. OnlyTheLastLoadedFilesInspectionIsShown relies on that to tell which answer was kept.
ConversionMediaInfo mediaInfo(bool video, bool audio)
{
    ConversionMediaInfo info;
    info.containerFormats = {QStringLiteral("matroska"), QStringLiteral("webm")};
    if (video)
        info.videoCodec = QStringLiteral("vp9");
    if (audio)
        info.audioCodec = QStringLiteral("opus");
    info.duration = 2.0;
    info.fileSize = 4096;
    return info;
}

ConversionResult converted(const QString& file)
{
    return ConversionResult::success(file);
}

// Starts every test with one completed queue job, jobID, whose downloaded file, source, really
// exists on disk. Tests pass jobID to load to link a conversion to that job, or no job to act as
// if the file had been chosen by hand.
class AppModelConverterTest : public QueueFixture {
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        // A finished download whose file is loaded into the converter.
        const auto id =
            model->queue()->enqueueQuickDownload(youtubeVideo(), youtubeLink(), QStringLiteral("22"), false,
                                                 RecipeOptions(), QUrl::fromLocalFile(m_dir.path()), std::nullopt);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // unset jobID, and the dereference below is reached only with a value.
        ASSERT_TRUE(id);
        jobID = *id;
        source = writeFile(QStringLiteral("download.webm"));
        // The size reported here matches the 4096 bytes that writeFile puts into a file by
        // default, so the job and the file on disk agree.
        engine->completeWithFile(0, source, 4096, true);
    }

    // Creates or overwrites a file in the fixture's directory and returns its path. The QFile
    // closes when the function returns, so the content is on disk before the caller hands the path
    // on. The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
    // value.
    QString writeFile(const QString& name, const QByteArray& content = QByteArray(4096, 'x'))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Loads file (linked to the job or not) and answers its inspection.
    void load(const QString& file, std::optional<QUuid> job, const ConversionMediaInfo& info = mediaInfo(true, true))
    {
        // The count is read before the file is loaded, which makes it the index of the inspection
        // about to be requested: the first load sees 0, waits for a count of 1 and answers number
        // 0. Reading it afterwards would race with the request.
        const int index = engine->inspectionCount();
        model->converter()->prepareConversion(QUrl::fromLocalFile(file), job);
        // A failed ASSERT leaves only this helper. The calling test carries on, so its own checks
        // may then fail as well.
        ASSERT_TRUE(engine->waitForInspections(index + 1));
        engine->answerInspection(index, info);
        // The answer need not have reached the page when answerInspection returns, so the helper
        // waits for the inspecting flag to drop. Callers can then check converterInfo and
        // canConvert without waiting.
        ASSERT_TRUE(waitUntil([&] { return !model->converter()->isInspectingConverterFile(); }));
    }

    QUuid jobID;
    QString source;
};

TEST_F(AppModelConverterTest, LoadingAFileResetsThePageAndInspectsIt)
{
    // A finished conversion first, so that loading has something to reset.
    load(source, jobID);
    model->converter()->setConverterPreset(ConversionPreset::webmVP9);
    model->converter()->startConversion();
    engine->convertLaunch(0, sleepingProcess(), QStringLiteral("Copying compatible streams"));
    engine->convertComplete(0, converted(writeFile(QStringLiteral("download - VP9.webm"))));
    ASSERT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);

    const QString chosen = QDir(m_dir.path()).filePath(QStringLiteral("other/clip.mkv"));
    // Only the folder is created; clip.mkv itself is not. The fake engine gives the inspection
    // result, so nothing in this test needs the file to be readable.
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    model->converter()->prepareConversion(QUrl::fromLocalFile(chosen), std::nullopt);
    // These checks follow prepareConversion without any wait, so the old output, method, progress
    // and status have to be cleared inside that call, not when the inspection is answered.
    EXPECT_EQ(model->converter()->converterInput(), QUrl::fromLocalFile(chosen));
    EXPECT_TRUE(model->converter()->isInspectingConverterFile());
    EXPECT_FALSE(model->converter()->converterInfo());
    EXPECT_EQ(model->converter()->converterOutputDirectory(), QUrl::fromLocalFile(QFileInfo(chosen).absolutePath()));
    // The finished run used webmVP9, so this shows the preset falling back to mp4H264 on load.
    // Tests that need another preset therefore set it after loading.
    EXPECT_EQ(model->converter()->converterPreset(), ConversionPreset::mp4H264);
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::idle);
    EXPECT_FALSE(model->converter()->converterFraction());
    EXPECT_FALSE(model->converter()->converterOutputBytes());
    EXPECT_FALSE(model->converter()->converterMethod());
    EXPECT_FALSE(model->converter()->converterOutput());
    EXPECT_FALSE(model->converter()->converterError());
    EXPECT_FALSE(model->converter()->deleteDownloadedSourceAfterConversion());
    EXPECT_FALSE(model->converter()->canTrashDownloadedSource());
    EXPECT_FALSE(model->converter()->canConvert());
    // The load at the top made inspection 0, so this file's is number 1 and a count of 2 means
    // that it has arrived.
    ASSERT_TRUE(engine->waitForInspections(2));
    EXPECT_EQ(engine->inspectedPath(1), chosen);

    engine->failInspection(1,
                           DownloadError::commandFailed(QStringLiteral("This file does not contain readable media.")));
    ASSERT_TRUE(waitUntil([&] { return !model->converter()->isInspectingConverterFile(); }));
    EXPECT_EQ(model->converter()->converterError(), QStringLiteral("This file does not contain readable media."));
    EXPECT_FALSE(model->converter()->converterInfo());
    EXPECT_FALSE(model->converter()->canConvert());

    // A file from the queue turns the Trash choice on.
    load(source, jobID);
    EXPECT_TRUE(model->converter()->deleteDownloadedSourceAfterConversion());
    EXPECT_TRUE(model->converter()->canTrashDownloadedSource());
    EXPECT_TRUE(model->converter()->canConvert());
}

TEST_F(AppModelConverterTest, OnlyTheLastLoadedFilesInspectionIsShown)
{
    const QString first = writeFile(QStringLiteral("first.mp4"));
    const QString second = writeFile(QStringLiteral("second.mp4"));
    model->converter()->prepareConversion(QUrl::fromLocalFile(first), std::nullopt);
    model->converter()->prepareConversion(QUrl::fromLocalFile(second), std::nullopt);
    ASSERT_TRUE(engine->waitForInspections(2));

    // The first answer arrives last but one: dropped.
    engine->answerInspection(engine->inspectionIndex(first), mediaInfo(false, true));
    ASSERT_TRUE(waitUntil([&] { return engine->answeredCount() == 1; }));
    // A dropped answer changes nothing on the page that could be waited for. Events are processed
    // for a while instead, to give a wrongly accepted answer time to show itself before the
    // checks.
    vantle::test::processEventsFor(100);
    EXPECT_TRUE(model->converter()->isInspectingConverterFile());
    EXPECT_FALSE(model->converter()->converterInfo());

    engine->answerInspection(engine->inspectionIndex(second), mediaInfo(true, false));
    ASSERT_TRUE(waitUntil([&] { return !model->converter()->isInspectingConverterFile(); }));
    EXPECT_EQ(model->converter()->converterInput(), QUrl::fromLocalFile(second));
    // The first file was answered as audio only and the second as video only, so this comparison
    // would fail if the first answer had been stored.
    EXPECT_EQ(model->converter()->converterInfo(), mediaInfo(true, false));
}

TEST_F(AppModelConverterTest, ConvertNeedsTheStreamThePresetNeedsAndNoRunningConversion)
{
    struct Case {
        bool video;
        bool audio;
        ConversionPreset preset;
        bool can;
    };
    // The same streams can pass or fail depending on the preset: audio alone is enough for
    // mp3Audio but not for webmVP9, and video alone is enough for mkvOriginal but not for
    // m4aAudio.
    const QList<Case> cases = {
        {true, true, ConversionPreset::mp4H264, true},    {true, false, ConversionPreset::mkvOriginal, true},
        {false, true, ConversionPreset::webmVP9, false},  {false, true, ConversionPreset::mp3Audio, true},
        {true, false, ConversionPreset::m4aAudio, false}, {true, true, ConversionPreset::m4aAudio, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ConversionPresets::rawValue(c.preset).toStdString());
        load(source, std::nullopt, mediaInfo(c.video, c.audio));
        // Has to come after load, because loading a file puts the preset back to its default and
        // would undo the choice.
        model->converter()->setConverterPreset(c.preset);
        EXPECT_EQ(model->converter()->canConvert(), c.can);
        // Called even when canConvert is false, to show that startConversion itself refuses and
        // does not depend on the caller checking first. The status then stays at the idle that
        // load left.
        model->converter()->startConversion();
        EXPECT_EQ(model->converter()->converterStatus(), c.can ? ConversionStatus::converting : ConversionStatus::idle);
        if (c.can) {
            EXPECT_FALSE(model->converter()->canConvert());
            // While converting, loading another file and a second start are ignored.
            const size_t runs = engine->conversions.size();
            model->converter()->startConversion();
            model->converter()->prepareConversion(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("else.mp4"))),
                                                  std::nullopt);
            EXPECT_EQ(engine->conversions.size(), runs);
            EXPECT_EQ(model->converter()->converterInput(), QUrl::fromLocalFile(source));
            EXPECT_EQ(engine->conversions.back().preset, c.preset);
            EXPECT_EQ(engine->conversions.back().source, source);
            EXPECT_EQ(engine->conversions.back().destination, m_dir.path());
            // The run has to be ended before the next round, since loading is ignored during a
            // conversion and the next load would wait for an inspection that is not requested.
            model->converter()->cancelConversion();
            // The run just started has index runs - 1. Refused cases add no entry: the first two
            // cases are runs 0 and 1, the third is refused, and the fourth is run 2.
            engine->convertComplete(static_cast<int>(runs) - 1,
                                    ConversionResult::failure(std::make_exception_ptr(CancellationError())));
        }
    }
}

TEST_F(AppModelConverterTest, ASuccessfulConversionUpdatesTheLinkedJobAndTrashesTheOriginal)
{
    load(source, jobID);
    model->converter()->setConverterPreset(ConversionPreset::mkvOriginal);
    model->converter()->startConversion();
    ASSERT_EQ(model->converter()->converterStatus(), ConversionStatus::converting);
    // Starting sets both values to zero, which differs from the empty values seen after a load. An
    // empty progress report further down brings them back to empty.
    EXPECT_EQ(model->converter()->converterFraction(), 0.0);
    EXPECT_EQ(model->converter()->converterOutputBytes(), 0);

    engine->convertLaunch(0, sleepingProcess(), QStringLiteral("Copying compatible streams"));
    EXPECT_EQ(model->converter()->converterMethod(), QStringLiteral("Copying compatible streams"));
    engine->convertProgress(0, 0.5, 2048);
    EXPECT_EQ(model->converter()->converterFraction(), 0.5);
    EXPECT_EQ(model->converter()->converterOutputBytes(), 2048);
    engine->convertProgress(0, std::nullopt, std::nullopt);
    EXPECT_FALSE(model->converter()->converterFraction());
    EXPECT_FALSE(model->converter()->converterOutputBytes());

    // The preset chosen after the start does not rename the result.
    model->converter()->setConverterPreset(ConversionPreset::mp3Audio);
    // The 777 bytes differ from the 4096 of the download, so the completedBytes check below can
    // pass only if the job's size was updated for the output.
    const QString output = writeFile(QStringLiteral("download - Original.mkv"), QByteArray(777, 'y'));
    engine->convertComplete(0, converted(output));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);
    EXPECT_EQ(model->converter()->converterFraction(), 1.0);
    EXPECT_EQ(model->converter()->converterOutput(), QUrl::fromLocalFile(output));
    EXPECT_FALSE(model->converter()->converterError());

    // A copy of the job as it stands after completion. The label is expected to name mkvOriginal,
    // the preset at the start, although mp3Audio is selected by now.
    const DownloadJob job = *model->queue()->job(jobID);
    EXPECT_EQ(job.fileURL, output);
    EXPECT_FALSE(job.requiresConversion);
    EXPECT_EQ(job.selectionLabel,
              QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(ConversionPreset::mkvOriginal));
    EXPECT_EQ(job.completedBytes, 777);
    EXPECT_EQ(job.status, DownloadStatus::completed);

    // The original went to the Trash; the output stays.
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(QFileInfo::exists(output));

    model->converter()->revealConversionOutput();
    EXPECT_EQ(desktop->revealed, QStringList{output});
}

TEST_F(AppModelConverterTest, TheOriginalIsTrashedOnlyForALinkedJobWithTheChoiceOnAndAnotherOutput)
{
    struct Case {
        const char* name;
        bool linked;
        bool choice;
        bool sameOutput;
        bool trashed;
    };
    // Only the first row meets all the conditions. Each of the others breaks one: the choice is
    // off, there is no linked job, or the output is the very file that would be trashed.
    const QList<Case> cases = {
        {"linked, choice on", true, true, false, true},
        {"linked, choice off", true, false, false, false},
        {"chosen by hand, choice switched on", false, true, false, false},
        {"output is the input", true, true, true, false},
    };
    // Serves both as the suffix that keeps file names apart and as the engine's conversion index.
    // That works because every case starts exactly one conversion.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = writeFile(QStringLiteral("input-%1.mp4").arg(run));
        // The explicit optional is needed because a QUuid and std::nullopt have no common type for
        // the conditional operator.
        load(input, c.linked ? std::optional<QUuid>(jobID) : std::nullopt);
        model->converter()->setDeleteDownloadedSourceAfterConversion(c.choice);
        model->converter()->startConversion();
        // In the last case the engine reports the input path itself as the result, so trashing the
        // original would remove the converted file.
        const QString output = c.sameOutput ? input : writeFile(QStringLiteral("output-%1.mkv").arg(run));
        engine->convertComplete(run++, converted(output));
        EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);
        EXPECT_FALSE(model->converter()->converterError());
        // In the last case input and output are one path, so this also checks that the result is
        // still there.
        EXPECT_EQ(QFileInfo::exists(input), !c.trashed);
        // A file chosen by hand never touches the queue.
        EXPECT_EQ(model->queue()->job(jobID)->fileURL == output, c.linked);
    }
}

TEST_F(AppModelConverterTest, ATrashFailureIsShownBesideTheCompletedStatus)
{
    load(source, jobID);
    model->converter()->startConversion();
    ASSERT_TRUE(QFile::remove(source)); // the original is gone before the conversion ends
    const QString output = writeFile(QStringLiteral("download - H264.mp4"));
    engine->convertComplete(0, converted(output));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);
    EXPECT_EQ(model->converter()->converterOutput(), QUrl::fromLocalFile(output));
    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(model->converter()->converterError());
    EXPECT_TRUE(model->converter()->converterError()->startsWith(
        QStringLiteral("Conversion succeeded, but the original could not be moved to Trash: ")))
        << model->converter()->converterError()->toStdString();
    // The fixed prefix is 68 characters long, so a size above 70 means that at least three
    // characters of an actual reason follow it.
    EXPECT_GT(model->converter()->converterError()->size(), 70);
    EXPECT_TRUE(QFileInfo::exists(output));
}

TEST_F(AppModelConverterTest, AFailedConversionShowsTheEnginesMessage)
{
    load(source, jobID);
    model->converter()->startConversion();
    engine->convertComplete(0, ConversionResult::failure(std::make_exception_ptr(
                                   DownloadError::commandFailed(QStringLiteral("This file has no video stream.")))));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::failed);
    EXPECT_EQ(model->converter()->converterError(), QStringLiteral("This file has no video stream."));
    EXPECT_FALSE(model->converter()->converterOutput());
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(model->queue()->job(jobID)->fileURL, source);
    // A new start is allowed after a failure.
    EXPECT_TRUE(model->converter()->canConvert());
}

TEST_F(AppModelConverterTest, CancelBeforeFFmpegStartedStopsItOnArrivalAndLateReportsChangeNothing)
{
    load(source, jobID);
    model->converter()->startConversion();
    model->converter()->cancelConversion();
    // The status changes as soon as Cancel is called, before the engine has reported anything
    // about the run.
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::cancelled);

    const auto process = sleepingProcess();
    // No process existed when Cancel was called, so there was nothing to stop then. The process
    // has to be stopped at the moment it is handed over, or it would keep running after the
    // cancel.
    engine->convertLaunch(0, process, QStringLiteral("Fast software encoding"));
    EXPECT_TRUE(wasStopped(process));
    engine->convertProgress(0, 0.7, 1000);
    // The zeros are the ones set at the start; the late 0.7 and 1000 must not replace them.
    EXPECT_EQ(model->converter()->converterFraction(), 0.0);
    EXPECT_EQ(model->converter()->converterOutputBytes(), 0);
    // The engine ends a cancelled run with a failure. It must not turn the status into failed or
    // leave an error text on the page.
    engine->convertComplete(0, ConversionResult::failure(std::make_exception_ptr(CancellationError())));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::cancelled);
    EXPECT_FALSE(model->converter()->converterError());
    EXPECT_TRUE(QFileInfo::exists(source));

    // Cancel of a running ffmpeg terminates it; cancel while not converting does nothing.
    model->converter()->startConversion();
    const auto running = sleepingProcess();
    engine->convertLaunch(1, running, QStringLiteral("Fast software encoding"));
    model->converter()->cancelConversion();
    EXPECT_TRUE(wasStopped(running));
    model->converter()->cancelConversion();
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::cancelled);
}

TEST_F(AppModelConverterTest, ACancelledRunsLateReportsNeverReachTheNextRun)
{
    load(source, jobID);
    model->converter()->setConverterPreset(ConversionPreset::mkvOriginal);
    model->converter()->startConversion();
    model->converter()->cancelConversion();

    // A new start before the cancelled run has reported anything.
    model->converter()->setConverterPreset(ConversionPreset::webmVP9);
    ASSERT_TRUE(model->converter()->canConvert());
    model->converter()->startConversion();
    ASSERT_EQ(engine->conversions.size(), 2u);
    const auto current = sleepingProcess();
    // The new run's launch is delivered before the cancelled one's. If the page kept whichever
    // process came last, the stale launch below would replace this process and its method text.
    engine->convertLaunch(1, current, QStringLiteral("Fast software encoding"));

    // The cancelled run's process is stopped, not taken for the new run's.
    const auto stale = sleepingProcess();
    engine->convertLaunch(0, stale, QStringLiteral("Copying compatible streams"));
    EXPECT_TRUE(wasStopped(stale));
    EXPECT_EQ(model->converter()->converterMethod(), QStringLiteral("Fast software encoding"));
    EXPECT_FALSE(current->terminationRequested());

    // Its progress and its success are ignored: no output, no relabelled job, no Trash.
    engine->convertProgress(0, 0.9, 9000);
    EXPECT_EQ(model->converter()->converterFraction(), 0.0);
    const QString staleOutput = writeFile(QStringLiteral("download - Original.mkv"));
    // The stale run reports success, the hardest case to ignore: accepting it would complete the
    // new run, change the job's file and trash the source.
    engine->convertComplete(0, converted(staleOutput));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::converting);
    EXPECT_FALSE(model->converter()->converterOutput());
    EXPECT_EQ(model->queue()->job(jobID)->fileURL, source);
    EXPECT_TRUE(QFileInfo::exists(source));

    // The new run's process is still the one Cancel stops.
    engine->convertProgress(1, 0.25, 100);
    EXPECT_EQ(model->converter()->converterFraction(), 0.25);
    model->converter()->cancelConversion();
    EXPECT_TRUE(wasStopped(current));
    engine->convertComplete(1, ConversionResult::failure(std::make_exception_ptr(CancellationError())));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::cancelled);

    // A third run completes and is labelled with its own preset.
    model->converter()->startConversion();
    const QString output = writeFile(QStringLiteral("download - VP9.webm"));
    engine->convertComplete(2, converted(output));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);
    EXPECT_EQ(model->queue()->job(jobID)->selectionLabel,
              QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(ConversionPreset::webmVP9));
}

TEST_F(AppModelConverterTest, ALoadedFileEndsTheLinkToACancelledRun)
{
    load(source, jobID);
    model->converter()->startConversion();
    model->converter()->cancelConversion();
    const QString other = writeFile(QStringLiteral("other.mp4"));
    // Loading is allowed again right after Cancel, although the engine has not yet reported the
    // end of run 0.
    load(other, std::nullopt);

    // The cancelled run's success arrives while the page shows another file.
    engine->convertComplete(0, converted(writeFile(QStringLiteral("late.mp4"))));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::idle);
    EXPECT_FALSE(model->converter()->converterOutput());
    EXPECT_EQ(model->queue()->job(jobID)->fileURL, source);
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(AppModelConverterTest, ALinkedJobThatIsNotInTheQueueIsSkipped)
{
    // A fresh UUID matches no job, so the page holds a link that leads nowhere. The conversion
    // must still complete.
    load(source, QUuid::createUuid());
    model->converter()->startConversion();
    const QString output = writeFile(QStringLiteral("download - H264.mp4"));
    // The whole list is saved before completion and compared afterwards, so an added job or a
    // change to an existing one would both show.
    const QList<DownloadJob> jobs = model->queue()->jobs();
    engine->convertComplete(0, converted(output));
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);
    EXPECT_EQ(model->queue()->jobs(), jobs);
}

TEST_F(AppModelConverterTest, PanelsGoThroughTheDesktopServices)
{
    // Cancelled panels change nothing.
    model->converter()->chooseConverterFile();
    model->converter()->chooseConverterOutputDirectory();
    EXPECT_EQ(desktop->filePanelMessages, QStringList{QStringLiteral("Choose a video or audio file to convert")});
    EXPECT_FALSE(model->converter()->converterInput());
    // With no file loaded, the folder panel opens at the queue's download directory. After a file
    // has been picked, it opens at that file's folder, as the last check shows.
    EXPECT_EQ(desktop->folderPanelStarts, QStringList{model->recipeSelection()->downloadDirectoryPath()});

    desktop->nextFile = source;
    model->converter()->chooseConverterFile();
    EXPECT_EQ(model->converter()->converterInput(), QUrl::fromLocalFile(source));
    // The picked file is the one the queue downloaded, yet the Trash choice stays off: the link
    // comes from the job id given to prepareConversion, not from matching paths.
    EXPECT_FALSE(model->converter()->canTrashDownloadedSource());
    EXPECT_FALSE(model->converter()->deleteDownloadedSourceAfterConversion());

    desktop->nextFolder = m_dir.filePath(QStringLiteral("out"));
    model->converter()->chooseConverterOutputDirectory();
    EXPECT_EQ(model->converter()->converterOutputDirectory(),
              QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("out"))));
    EXPECT_EQ(desktop->folderPanelStarts.last(), m_dir.path());
}

} // namespace

// The converter's own model, without the application model around it: its computed values have one signal
// that fires only when one of them changes, equal assignments are silent, and a converted download is
// announced with the job, the new file and the preset used.
TEST_F(AppModelConverterTest, TheConverterModelPublishesItsStateOnItsOwn)
{
    // Shares the fixture's engine, so inspection and conversion indices are read from the engine
    // below instead of being assumed to start at zero.
    ConverterModel converter(engine);
    QSignalSpy state(&converter, &ConverterModel::converterStateChanged);
    QSignalSpy preset(&converter, &ConverterModel::converterPresetChanged);
    QList<std::tuple<QUuid, QString, ConversionPreset>> announced;
    QObject::connect(&converter, &ConverterModel::linkedJobConverted, &converter,
                     [&](const QUuid& id, const QString& output, ConversionPreset used) {
                         announced.append({id, output, used});
                     });

    // A download's file: the Trash choice is offered at once, Convert only after the inspection.
    const int index = engine->inspectionCount();
    converter.prepareConversion(QUrl::fromLocalFile(source), jobID);
    EXPECT_TRUE(converter.canTrashDownloadedSource());
    EXPECT_FALSE(converter.canConvert());
    // One signal for the whole load, although input, directory and Trash choice are all set by it.
    // The second comes when the inspection makes canConvert true.
    EXPECT_EQ(state.count(), 1);
    ASSERT_TRUE(engine->waitForInspections(index + 1));
    engine->answerInspection(index, mediaInfo(true, false));
    ASSERT_TRUE(waitUntil([&] { return !converter.isInspectingConverterFile(); }));
    EXPECT_TRUE(converter.canConvert());
    EXPECT_EQ(state.count(), 2);

    // Equal values say nothing.
    preset.clear();
    converter.setConverterPreset(converter.converterPreset());
    converter.setDeleteDownloadedSourceAfterConversion(converter.deleteDownloadedSourceAfterConversion());
    converter.setConverterOutputDirectory(converter.converterOutputDirectory());
    EXPECT_EQ(preset.count(), 0);
    EXPECT_EQ(state.count(), 2);

    // An audio preset for a file without audio: Convert goes off, and back on with a video preset.
    converter.setConverterPreset(ConversionPreset::mp3Audio);
    EXPECT_FALSE(converter.canConvert());
    EXPECT_EQ(state.count(), 3);
    // Two preset changes but one state signal: webmVP9 turns canConvert back on, and mkvOriginal
    // leaves it on. The state count goes from 3 to 4, while the preset count reaches 3 with
    // mp3Audio included.
    converter.setConverterPreset(ConversionPreset::webmVP9);
    converter.setConverterPreset(ConversionPreset::mkvOriginal);
    EXPECT_TRUE(converter.canConvert());
    EXPECT_EQ(state.count(), 4);
    EXPECT_EQ(preset.count(), 3);

    converter.setDeleteDownloadedSourceAfterConversion(false);
    // Read before the start, so it is the index that the new run will get.
    const int conversion = static_cast<int>(engine->conversions.size());
    converter.startConversion();
    const QString output = writeFile(QStringLiteral("download - Original.mkv"));
    engine->convertComplete(conversion, converted(output));
    EXPECT_EQ(converter.converterStatus(), ConversionStatus::completed);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first(), std::make_tuple(jobID, output, ConversionPreset::mkvOriginal));
    // The application's model is not involved: the queue still shows the downloaded file.
    EXPECT_EQ(model->queue()->job(jobID)->fileURL, source);
    EXPECT_TRUE(QFileInfo::exists(source));
}

TEST_F(AppModelConverterTest, TheConvertersStateIsFollowedByTheApplicationsDerivedValues)
{
    // Both spies are created before the load, so they count the same span. Equal counts mean that
    // the application model signals once for every state change of the converter, with none missed
    // or doubled.
    QSignalSpy derived(model.get(), &AppModel::derivedValuesChanged);
    QSignalSpy converterState(model->converter(), &ConverterModel::converterStateChanged);
    load(source, jobID, mediaInfo(true, false));
    EXPECT_EQ(converterState.count(), 2); // the Trash choice, then Convert
    EXPECT_EQ(derived.count(), converterState.count());
}
