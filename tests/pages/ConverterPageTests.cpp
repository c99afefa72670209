// The converter page, its output-format panel and Convert bar over a real model with the queue fakes.
#include "PagesTestSupport.h"

#include "app/ChoiceCard.h"
#include "engine/common/ByteText.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "model/AppModel.h"
#include "pages/ConvertBar.h"
#include "pages/ConverterOptions.h"
#include "pages/ConverterPage.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "ui/SmoothProgressRow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCoreApplication>

using queuetest::waitUntil;

namespace {

// Holds the three views that share one converter model. The tests drive them through their buttons
// or through the model, and play the engine's side by hand: an inspection or conversion stays open
// until the test answers it by its index, which makes the states in between visible.
class ConverterPageTest : public pagestest::PageFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the views are built on its model.
        PageFixture::SetUp();
        page = std::make_unique<ConverterPage>(model->converter());
        options = std::make_unique<ConverterOptions>(model->converter());
        bar = std::make_unique<ConvertBar>(model->converter());
    }
    void TearDown() override
    {
        // The views are built on the converter of the base fixture's model, so they go before the
        // base tears down.
        page.reset();
        options.reset();
        bar.reset();
        PageFixture::TearDown();
    }
    // A complete video description. Its 192 seconds read as "3:12" in the detail line.
    static ConversionMediaInfo videoInfo()
    {
        ConversionMediaInfo info;
        info.videoCodec = QStringLiteral("h264");
        info.audioCodec = QStringLiteral("aac");
        info.width = 1920;
        info.height = 1080;
        info.duration = 192;
        info.fileSize = 24'300'000;
        return info;
    }
    // Loads a file and answers its inspection.
    void load(const QString& name, const ConversionMediaInfo& info, std::optional<QUuid> job = std::nullopt)
    {
        // The count before the call is also the index of the inspection about to start: with 2 so
        // far, the new one is number 2 and the wait is for 3.
        const int before = engine->inspectionCount();
        model->converter()->prepareConversion(QUrl::fromLocalFile(m_dir.filePath(name)), job);
        ASSERT_TRUE(engine->waitForInspections(before + 1));
        engine->answerInspection(before, info);
        // The answer reaches the model later, so a caller can rely on the loaded state once this
        // wait is over.
        ASSERT_TRUE(waitUntil([&] { return !model->converter()->isInspectingConverterFile(); }));
    }

    std::unique_ptr<ConverterPage> page;
    std::unique_ptr<ConverterOptions> options;
    std::unique_ptr<ConvertBar> bar;
};

} // namespace

TEST_F(ConverterPageTest, DetailLineDropsMissingParts)
{
    // With nothing absent the order is resolution, codec, size, duration. The codec "h264" is
    // shown in capitals.
    ConversionMediaInfo full = videoInfo();
    EXPECT_EQ(ConverterPage::detailLine(full),
              QStringLiteral("1920 × 1080 · H264 · ") + ByteText::size(24'300'000) + QStringLiteral(" · 3:12"));
    // A width alone makes no resolution, so the whole "1920 × 1080" part goes, together with its
    // separator.
    ConversionMediaInfo noHeight = full;
    noHeight.height.reset();
    EXPECT_EQ(ConverterPage::detailLine(noHeight),
              QStringLiteral("H264 · ") + ByteText::size(24'300'000) + QStringLiteral(" · 3:12"));
    // The audio codec does not appear in the line, even when there is no video. 65 seconds become
    // "1:05", with the seconds padded to two digits.
    ConversionMediaInfo audio;
    audio.audioCodec = QStringLiteral("mp3");
    audio.duration = 65;
    audio.fileSize = 1000;
    EXPECT_EQ(ConverterPage::detailLine(audio), ByteText::size(1000) + QStringLiteral(" · 1:05"));
    // Without a duration the line ends at the size, with no separator left hanging.
    ConversionMediaInfo sizeOnly;
    sizeOnly.fileSize = 5;
    sizeOnly.videoCodec = QStringLiteral("vp9");
    EXPECT_EQ(ConverterPage::detailLine(sizeOnly), QStringLiteral("VP9 · ") + ByteText::size(5));
}

TEST_F(ConverterPageTest, LoadingAFileRefreshesThePageOnceAndItsInspectionOnceMore)
{
    // prepareConversion changes about a dozen fields at once (input, folder, preset, progress, errors,
    // inspection flag…): the page refreshes once for all of them, and once more for the inspection's answer.
    QCoreApplication::processEvents();
    // Read after the pending events have run, so a refresh left over from building the page is not
    // counted below.
    const int before = page->refresher()->refreshCount();
    const int inspections = engine->inspectionCount();
    model->converter()->prepareConversion(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("clip.mkv"))),
                                          std::nullopt);
    // The refresh comes later than the changes that ask for it, so the count is read once nothing
    // is pending.
    ASSERT_TRUE(waitUntil([&] { return !page->refresher()->isPending(); }));
    EXPECT_EQ(page->refresher()->refreshCount(), before + 1);
    EXPECT_TRUE(page->showsFileCard());

    ASSERT_TRUE(engine->waitForInspections(inspections + 1));
    engine->answerInspection(inspections, videoInfo());
    // Both conditions are needed: the model may have its answer while the page's refresh for it is
    // still outstanding.
    ASSERT_TRUE(
        waitUntil([&] { return !model->converter()->isInspectingConverterFile() && !page->refresher()->isPending(); }));
    EXPECT_EQ(page->refresher()->refreshCount(), before + 2);
    EXPECT_EQ(page->detailText(), ConverterPage::detailLine(videoInfo()));
}

TEST_F(ConverterPageTest, ContentFollowsTheConverterState)
{
    // No input: the empty state only; the panel still offers all seven presets.
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_FALSE(page->showsFileCard());
    EXPECT_FALSE(page->showsDestination());
    EXPECT_FALSE(page->showsTrashSwitch());
    EXPECT_FALSE(page->showsProgressCard());
    EXPECT_EQ(options->shownPresets(), ConversionPresets::allCases());
    // With no file there is nothing to convert.
    EXPECT_FALSE(bar->button()->isEnabled());

    // Choosing a file goes through the model's panel.
    desktop->nextFile = m_dir.filePath(QStringLiteral("clip.mov"));
    // The fake desktop hands over the file set just before, so no real file dialog opens.
    page->chooseButton()->click();
    ASSERT_TRUE(engine->waitForInspections(1));
    EXPECT_EQ(desktop->filePanelMessages.size(), 1);
    EXPECT_TRUE(page->showsFileCard());
    EXPECT_EQ(page->fileName(), QStringLiteral("clip.mov"));
    // The inspection has started but is not answered yet, so the placeholder stands where the
    // detail line will be.
    EXPECT_EQ(page->detailText(), QStringLiteral("Reading file…"));
    EXPECT_TRUE(page->showsDestination());
    // The destination starts as the folder of the chosen file, written with the platform's
    // separators.
    EXPECT_EQ(page->destinationPath(), QDir::toNativeSeparators(m_dir.path()));
    EXPECT_FALSE(page->showsTrashSwitch()) << "a chosen file is not a download";
    engine->answerInspection(0, videoInfo());
    ASSERT_TRUE(waitUntil([&] { return !model->converter()->isInspectingConverterFile(); }));
    EXPECT_EQ(page->detailText(), ConverterPage::detailLine(videoInfo()));
    EXPECT_TRUE(bar->button()->isEnabled());
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Convert video"));

    // Converting: the progress card; both Change buttons disabled; presets stay active.
    bar->button()->click();
    ASSERT_EQ(engine->conversions.size(), 1u);
    EXPECT_TRUE(page->showsProgressCard());
    EXPECT_EQ(page->progressHeading(), QStringLiteral("Preparing conversion"));
    EXPECT_FALSE(page->fileChangeButton()->isEnabled());
    EXPECT_FALSE(page->folderChangeButton()->isEnabled());
    EXPECT_FALSE(bar->button()->isEnabled());
    // The launch brings the heading that replaces "Preparing conversion"; until then the page has
    // only its own text to show.
    engine->convertLaunch(0, queuetest::sleepingProcess(), QStringLiteral("Copying streams"));
    // A fraction of 0.5 is the 50 awaited from the accessible value further down, and 2048 is the
    // number of bytes written so far.
    engine->convertProgress(0, 0.5, 2048);
    EXPECT_EQ(page->progressHeading(), QStringLiteral("Copying streams"));
    EXPECT_EQ(page->writtenText(), ByteText::size(2048) + QStringLiteral(" written"));
    // Assistive technology reads the row as a progress bar at the conversion's percentage.
    QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(page->findChild<SmoothProgressRow*>());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(progress->text(QAccessible::Name), QStringLiteral("Converting"));
    // Waited for rather than read at once, so the row may reach the value after the progress
    // report.
    EXPECT_TRUE(waitUntil(
        [&] { return progress->valueInterface() && progress->valueInterface()->currentValue() == QVariant(50); }));
    // Choosing a preset during a conversion is allowed: it moves the selection and renames the
    // button from "Convert video" to "Convert audio".
    options->card(ConversionPreset::mp3Audio)->click();
    EXPECT_EQ(model->converter()->converterPreset(), ConversionPreset::mp3Audio);
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Convert audio"));
    EXPECT_TRUE(options->card(ConversionPreset::mp3Audio)->isSelected());
    EXPECT_FALSE(options->card(ConversionPreset::mp4H264)->isSelected());

    // Cancel ends in the cancelled state: no status card.
    page->cancelButton()->click();
    // The state changes on the press of Cancel, before the engine has reported any end.
    ASSERT_TRUE(waitUntil([&] { return model->converter()->converterStatus() != ConversionStatus::converting; }));
    // The engine's own end comes after the cancellation and must bring back neither the progress
    // card nor a completion card.
    engine->convertComplete(0, ConversionResult::failure(std::make_exception_ptr(CancellationError())));
    EXPECT_FALSE(page->showsProgressCard());
    EXPECT_FALSE(page->showsCompletionCard());
    EXPECT_TRUE(page->fileChangeButton()->isEnabled());
}

TEST_F(ConverterPageTest, CompletionCardAndTrashSwitchOfADownload)
{
    // A finished download brought in by the queue's convert action.
    engine->setAnalysisResult(sampleVideo());
    model->analysis()->setLinkText(queuetest::youtubeLink().toString());
    model->analysis()->analyze(false);
    ASSERT_TRUE(waitUntil([&] { return model->analysis()->video().has_value(); }));
    // Puts the analysed video into the queue, which gives the engine a download to complete and
    // the test a job to refer to.
    model->enqueueDownload();
    const QString file = m_dir.filePath(QStringLiteral("download.webm"));
    engine->completeWithFile(0, file);
    // Passing the job's id is what marks the file as a download. A file from the panel comes
    // without one and gets no trash switch.
    load(QStringLiteral("download.webm"), videoInfo(), jobAt(0));

    EXPECT_TRUE(page->showsTrashSwitch());
    EXPECT_TRUE(page->trashSwitch()->isChecked());
    // The switch starts on, so this click turns it off, and the model must follow.
    page->trashSwitch()->click();
    EXPECT_FALSE(model->converter()->deleteDownloadedSourceAfterConversion());
    bar->button()->click();
    ASSERT_EQ(engine->conversions.size(), 1u);
    EXPECT_TRUE(page->showsTrashSwitch()) << "disabled, not hidden, while converting";
    EXPECT_FALSE(page->trashSwitch()->isEnabled());

    const QString output = m_dir.filePath(QStringLiteral("download - H264.mp4"));
    engine->convertComplete(0, ConversionResult::success(output));
    ASSERT_TRUE(waitUntil([&] { return model->converter()->converterStatus() != ConversionStatus::converting; }));
    // Leaving the converting state could also mean a failure, so the end state is checked
    // separately.
    ASSERT_EQ(model->converter()->converterStatus(), ConversionStatus::completed);
    EXPECT_TRUE(page->showsCompletionCard());
    EXPECT_EQ(page->completionFileName(), QStringLiteral("download - H264.mp4"));
    page->showButton()->click();
    // The whole output path is handed to the desktop, although the card shows just the file name.
    EXPECT_EQ(desktop->revealed, QStringList{output});
    EXPECT_TRUE(page->trashSwitch()->isEnabled());
}

TEST_F(ConverterPageTest, ErrorCardShowsTheModelsMessage)
{
    const int before = engine->inspectionCount();
    // Loaded without the `load` helper, since that answers with a readable file and this
    // inspection has to fail.
    model->converter()->prepareConversion(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("broken.mp4"))));
    ASSERT_TRUE(engine->waitForInspections(before + 1));
    engine->failInspection(before,
                           DownloadError::commandFailed(QStringLiteral("This file does not contain readable media.")));
    ASSERT_TRUE(waitUntil([&] { return model->converter()->converterError().has_value(); }));
    EXPECT_TRUE(page->showsErrorCard());
    EXPECT_EQ(page->errorText(), *model->converter()->converterError());
    // The file stays chosen after the failure, but without a successful inspection it cannot be
    // converted.
    EXPECT_FALSE(bar->button()->isEnabled());
}
