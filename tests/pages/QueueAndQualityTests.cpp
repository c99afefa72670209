// The quality panel, the Download bar and the queue section over a real model with the queue fakes.
#include "PagesTestSupport.h"

#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "ui/ThumbnailView.h"

#include "app/ChoiceCard.h"
#include "engine/common/DownloadError.h"
#include "model/AppModel.h"
#include "pages/DownloadBar.h"
#include "pages/DownloadPage.h"
#include "pages/LineLimitedLabel.h"
#include "pages/PageKit.h"
#include "pages/QualityContent.h"
#include "pages/QueueSection.h"
#include "pages/SegmentedSwitch.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "views/downloads/ByteProgressRow.h"
#include "views/downloads/QueueRow.h"

#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

using queuetest::waitUntil;

namespace {

// Holds the quality panel and the Download bar as two separate widgets over one model, so a click
// in one reaches the other only through the model's signals. Neither widget is ever shown: the
// tests use clicks, synthetic input and state getters, which work on hidden widgets.
class QualityPanelTest : public pagestest::PageFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because both widgets are built on its model, and Reduce
        // Motion is then already forced when they are created.
        PageFixture::SetUp();
        content = std::make_unique<QualityContent>(model.get());
        bar = std::make_unique<DownloadBar>(model.get());
    }
    void TearDown() override
    {
        // The widgets were given a raw pointer to the model, so they have to go before the base
        // class takes its state down.
        content.reset();
        bar.reset();
        PageFixture::TearDown();
    }
    std::unique_ptr<QualityContent> content;
    std::unique_ptr<DownloadBar> bar;
};

// Builds a whole DownloadPage instead of the bare queue section, so the tests can also check the
// heading and the video card. Page changes are only recorded in the log; no window follows them
// here.
class QueueSectionTest : public pagestest::PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // The recorder captures the address of the fixture's log, so the page must not outlive the
        // fixture; TearDown destroys it in time.
        page = std::make_unique<DownloadPage>(model.get(), log.recorder());
    }
    void TearDown() override
    {
        page.reset();
        PageFixture::TearDown();
    }
    // Gives the text by which shownItems() names a job's line; group headings appear there as
    // plain text. The index is the one jobAt() takes, not the place on screen: under RECENT,
    // item(3) can stand before item(1).
    QString item(int jobIndex) const { return QStringLiteral("job:") + jobAt(jobIndex).toString(QUuid::WithoutBraces); }
    QueueSection* queue() const { return page->queue(); }
    std::unique_ptr<DownloadPage> page;
};

} // namespace

// Walks one panel through placeholder, video, audio and back to video. Each step starts from the
// state the previous one left, so the order of the blocks matters.
TEST_F(QualityPanelTest, ContentFollowsTheVideoAndTheMediaType)
{
    // Before any analysis: the placeholder for the current media type; the switch still works.
    EXPECT_EQ(content->mode(), QStringLiteral("placeholder"));
    EXPECT_EQ(content->placeholderTitle(), QStringLiteral("Video qualities appear here"));
    EXPECT_FALSE(bar->button()->isEnabled());
    // Segment 1 is audio and segment 0 is video. The click has to reach the model first; the title
    // and the bar's text then show that both widgets follow it.
    content->mediaSwitch()->segment(1)->click();
    EXPECT_TRUE(model->audioOnly());
    EXPECT_EQ(content->placeholderTitle(), QStringLiteral("Audio options appear here"));
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Download audio"));
    content->mediaSwitch()->segment(0)->click();
    EXPECT_FALSE(model->audioOnly());

    analyseSample();
    EXPECT_EQ(content->mode(), QStringLiteral("video"));
    // The expected cards come from the model's own list, so the test checks that the panel mirrors
    // the model in number, order and label.
    const QList<VideoFormat> formats = model->availableDownloadFormats();
    // A fatal check, because the loop and the lines after it index the cards by position and would
    // read past the end of a shorter list.
    ASSERT_EQ(content->qualityCards().size(), formats.size());
    ASSERT_EQ(formats.size(), 2);
    // Titles are the format labels; subtitles the displayed size (or its stand-in) and the codec family.
    for (int i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(content->qualityCards().at(i)->title(), formats.at(i).label());
        const QString name = content->qualityCards().at(i)->accessibleName();
        EXPECT_TRUE(name.endsWith(QStringLiteral(" · H.264"))) << qPrintable(name);
    }
    // 1080p pairs an exact video size with an exact audio size; 720p carries its own audio.
    EXPECT_TRUE(
        content->qualityCards().at(0)->accessibleName().contains(formats.at(0).displayedSourceSize()->previewLabel()));
    EXPECT_EQ(content->estimateNote(), QString()) << "all sizes are exact";

    // Choosing a card selects its format; the note speaks of the selected one.
    content->qualityCards().at(1)->click();
    // The card click is checked in the model first and then in the cards, so a card that only
    // marked itself as selected would fail here.
    EXPECT_EQ(model->selectedFormatID(), formats.at(1).id);
    EXPECT_TRUE(content->qualityCards().at(1)->isSelected());
    EXPECT_FALSE(content->qualityCards().at(0)->isSelected());
    EXPECT_EQ(content->formatNote(), QStringLiteral("MP4 · original quality. No video conversion."));
    // This time the selection is cleared in the model and not by a click, which checks the other
    // direction: the note empties and the card loses its mark.
    model->setSelectedFormatID(std::nullopt);
    EXPECT_EQ(content->formatNote(), QString());
    EXPECT_FALSE(content->qualityCards().at(1)->isSelected());

    // Audio: the always-selected MP3 row and "Download audio".
    content->mediaSwitch()->segment(1)->click();
    EXPECT_EQ(content->mode(), QStringLiteral("audio"));
    EXPECT_TRUE(content->mp3Card()->isSelected());
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Download audio"));
    content->mediaSwitch()->segment(0)->click();
    EXPECT_EQ(content->mode(), QStringLiteral("video"));
    EXPECT_EQ(bar->button()->text(), QStringLiteral("Download video"));
}

// Every input makes the full round trip from video to audio and back, so the next one again starts
// at video.
TEST_F(QualityPanelTest, MediaTypeSwitchFollowsEveryKindOfInputOnce)
{
    // Each way a person can switch: the pointer, the keyboard, and the accessibility action (a checkable
    // segment offers "Toggle"). Every switch to the other segment changes the model once; a segment already on is a
    // no-op.
    auto* audio = content->mediaSwitch()->segment(1);
    auto* video = content->mediaSwitch()->segment(0);
    // Looks up the named action before using it, so a segment that stops offering it fails with
    // the action's name. ASSERT macros leave only the enclosing function, here the lambda; after
    // such a failure the loop carries on to its wait, which then fails because nothing was
    // switched.
    auto accessibleAction = [](QPushButton* button, const QString& action) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(action)) << qPrintable(action);
        accessible->actionInterface()->doAction(action);
    };
    // The third entry captures accessibleAction by reference, which is fine while the list and the
    // lambda live in the same test body. The names become the trace text in a failure message.
    const QList<std::pair<const char*, std::function<void(QPushButton*)>>> inputs = {
        {"pointer", [](QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }},
        {"keyboard",
         [](QPushButton* button) {
             // The key goes to a button that has asked for focus. A push button is clicked when
             // Space is released, and keyClick sends both the press and the release.
             button->setFocus();
             QTest::keyClick(button, Qt::Key_Space);
         }},
        {"accessibility toggle",
         [&](QPushButton* button) { accessibleAction(button, QAccessibleActionInterface::toggleAction()); }},
    };
    for (const auto& [name, use] : inputs) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(model->audioOnly());
        // A new spy for each input starts the count at zero: 1 after the switch to audio, 2 after
        // the switch back. A count of 2 after the first step would mean that one input had changed
        // the model twice.
        QSignalSpy changes(model.get(), &AppModel::audioOnlyChanged);
        use(audio);
        ASSERT_TRUE(waitUntil([&] { return model->audioOnly(); }));
        EXPECT_EQ(changes.size(), 1);
        EXPECT_TRUE(audio->isChecked());
        EXPECT_EQ(content->placeholderTitle(), QStringLiteral("Audio options appear here"));

        use(video);
        ASSERT_TRUE(waitUntil([&] { return !model->audioOnly(); }));
        EXPECT_EQ(changes.size(), 2);
        EXPECT_TRUE(video->isChecked());
        EXPECT_FALSE(audio->isChecked());
        EXPECT_EQ(content->placeholderTitle(), QStringLiteral("Video qualities appear here"));

        // The segment that is already on: nothing changes.
        use(video);
        // Pending events are delivered before counting; otherwise a late change from the second
        // use of the same segment could go unnoticed.
        QCoreApplication::processEvents();
        EXPECT_EQ(changes.size(), 2);
        EXPECT_TRUE(video->isChecked());
    }
}

// A combo box has no caption of its own, so a screen reader depends on the label relation to say
// what the picker is for.
TEST_F(QualityPanelTest, SubtitlePickerIsLabelledForAssistiveTechnology)
{
    analyseSample();
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(content->subtitlePicker());
    ASSERT_NE(picker, nullptr);
    QStringList labels;
    for (const auto& [label, relation] : picker->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    // Comparing the complete list makes the test fail on a missing label and also on a second one.
    EXPECT_EQ(labels, QStringList{QStringLiteral("Subtitles")});
}

TEST_F(QualityPanelTest, UnknownAndEstimatedSizesAndNoMatchingFormat)
{
    VideoInfo info = sampleVideo();
    info.formats[0].exactBytes.reset();
    // The video part and the audio part of the first format both lose their exact size, so the
    // estimate of 40'000'000 bytes set next is what its card has to show.
    info.formats[0].exactAudioBytes.reset();
    info.formats[0].estimatedBytes = 40'000'000;
    info.formats[1].exactBytes.reset();
    info.formats[1].directMP4 = false;
    // The copy is made after the edits so that recipeFormats carries the same changed sizes and
    // MP4 flag as formats.
    info.recipeFormats = info.formats;
    analyseSample(info);
    const QList<VideoFormat> formats = model->availableDownloadFormats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_TRUE(content->qualityCards().at(0)->accessibleName().contains(QStringLiteral("Estimated")));
    EXPECT_TRUE(
        content->qualityCards().at(1)->accessibleName().contains(QStringLiteral("Size shown during download · ")));
    EXPECT_EQ(content->estimateNote(), QStringLiteral("File sizes are estimates and may change after saving."));
    model->setSelectedFormatID(formats.at(1).id);
    EXPECT_EQ(content->formatNote(),
              QStringLiteral("Original quality. Convert after downloading for any player playback."));

    // A recipe that no format fits: the no-match label and no cards.
    DownloadRecipe recipe;
    // A limit of 144 lies below both sample formats, 1080p and 720p, so the list of available
    // formats becomes empty and the Download button has nothing to offer.
    recipe.options.maximumHeight = 144;
    // The recipe names the folder already in use, so applying it changes the format choice and
    // leaves the download folder alone.
    recipe.folderPath = model->recipeSelection()->downloadDirectoryPath();
    model->recipeSelection()->applyOnce(recipe);
    EXPECT_TRUE(content->showsNoMatch());
    EXPECT_TRUE(content->qualityCards().isEmpty());
    EXPECT_FALSE(bar->button()->isEnabled());
}

// Checks the picker in both directions: a user's choice must reach the model, and a choice made in
// the model must show in the picker.
TEST_F(QualityPanelTest, SubtitlePickerStoresNoneOrTheTrackId)
{
    analyseSample();
    QComboBox* picker = content->subtitlePicker();
    EXPECT_TRUE(content->showsSubtitlePicker());
    // The four entries are "None" at index 0 and three tracks; the test reads tracks up to index
    // 2.
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(picker->currentData().toString(), model->selectedSubtitleID());
    const int track = picker->findData(model->analysis()->video()->subtitleTracks.at(1).id());
    // findData returns -1 when nothing matches, and 0 is the "None" entry, so only a value above 0
    // is a real track.
    ASSERT_GT(track, 0);
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the test
    // emits it by hand. The emission does not move the current index; what is checked is the value
    // that arrives in the model.
    Q_EMIT picker->activated(track);
    EXPECT_EQ(model->selectedSubtitleID(), model->analysis()->video()->subtitleTracks.at(1).id());
    Q_EMIT picker->activated(0);
    EXPECT_EQ(model->selectedSubtitleID(), QStringLiteral("none"));
    // The model's choice shows in the picker.
    model->setSelectedSubtitleID(model->analysis()->video()->subtitleTracks.at(2).id());
    EXPECT_EQ(picker->currentData().toString(), model->analysis()->video()->subtitleTracks.at(2).id());

    VideoInfo bare = sampleVideo();
    bare.subtitleTracks.clear();
    model->analysis()->setLinkText(queuetest::youtubeLink(QStringLiteral("bbbbbbbbbbb")).toString());
    // The result is set before analyze() because the fake engine answers at once with whatever it
    // holds.
    engine->setAnalysisResult(bare);
    model->analysis()->analyze(false);
    // Both conditions are needed: the model may briefly have no video, and the earlier sample with
    // its tracks must not end the wait.
    ASSERT_TRUE(
        waitUntil([&] { return model->analysis()->video() && model->analysis()->video()->subtitleTracks.isEmpty(); }));
    EXPECT_TRUE(content->showsNoSubtitles());
    EXPECT_FALSE(content->showsSubtitlePicker());
}

// Emits the model's signals by hand while no value has changed, so the panel does nothing but read
// the model again. A refresh that wrote back through the media-type operations would show up as a
// change of the download options.
TEST_F(QualityPanelTest, RefreshingFromTheModelKeepsTheSizeCap)
{
    analyseSample();
    DownloadRecipe recipe;
    recipe.options.maximumMB = 100;
    recipe.folderPath = model->recipeSelection()->downloadDirectoryPath();
    model->recipeSelection()->applyOnce(recipe);
    // Makes sure that the cap of 100 is really in place; without it the final comparison would say
    // nothing about the refreshes.
    ASSERT_EQ(model->recipeSelection()->downloadOptions().maximumMB, std::optional<qint64>(100));
    // The spy starts after the recipe has been applied, so the change made by applyOnce is not
    // counted.
    QSignalSpy options(model->recipeSelection(), &RecipeSelectionModel::downloadOptionsChanged);
    // Every refresh path of the panel: none of them may call the media-type operations.
    Q_EMIT model->audioOnlyChanged();
    Q_EMIT model->analysis()->videoChanged();
    Q_EMIT model->derivedValuesChanged();
    Q_EMIT model->selectedSubtitleIDChanged();
    // The signal count also catches a refresh that altered the options and then put the same value
    // back, which the comparison of the cap alone would miss.
    EXPECT_EQ(options.count(), 0);
    EXPECT_EQ(model->recipeSelection()->downloadOptions().maximumMB, std::optional<qint64>(100));
    EXPECT_FALSE(model->audioOnly());
}

TEST_F(QualityPanelTest, DownloadButtonFollowsCanDownloadAndQueues)
{
    analyseSample();
    ASSERT_TRUE(model->selectedFormatID().has_value());
    EXPECT_EQ(bar->button()->isEnabled(), model->canDownload());
    ASSERT_TRUE(model->canDownload());
    bar->button()->click();
    ASSERT_EQ(model->queue()->jobs().size(), 1);
    // The button is compared with canDownload() and not with a fixed value, so the rule stays in
    // the model and the bar only has to follow it.
    model->setSelectedFormatID(QStringLiteral("no-such-format"));
    EXPECT_EQ(bar->button()->isEnabled(), model->canDownload());
}

// Takes four jobs through finishing, failing, retrying and cancelling, and after each stage
// compares the whole list of headings and lines. The later blocks depend on the states left by the
// earlier ones.
TEST_F(QueueSectionTest, GroupsJobsAndBindsRowActionsById)
{
    analyseSample();
    EXPECT_TRUE(page->isLoadedLayout());
    EXPECT_TRUE(queue()->shownItems().isEmpty());
    EXPECT_EQ(queue()->countText(), QString());
    EXPECT_EQ(page->headingSubtitle(), QStringLiteral("Save video or audio from a link."));

    for (int i = 0; i < 4; ++i)
        model->enqueueDownload();
    ASSERT_EQ(model->queue()->jobs().size(), 4);
    EXPECT_EQ(page->headingSubtitle(), QStringLiteral("Add a link while your downloads continue."));
    EXPECT_EQ(queue()->shownItems(), (QStringList{QStringLiteral("IN PROGRESS"), item(0), QStringLiteral("QUEUED"),
                                                  item(1), item(2), item(3)}));

    // First finishes with a file, second fails, third runs, fourth is cancelled while queued.
    const QString file = m_dir.filePath(QStringLiteral("first.mp4"));
    engine->completeWithFile(0, file, 1000, true); // a file that needs converting, so its row offers it
    // The engine numbers downloads in the order they start. Only one runs at a time here, so
    // finishing download 0 starts job 1 and the count goes from 1 to 2; the failure of download 1
    // then starts job 2 and makes it 3.
    ASSERT_EQ(engine->downloads.size(), 2u);
    engine->completeWithError(1, DownloadError::commandFailed(QStringLiteral("HTTP Error 500")));
    ASSERT_EQ(engine->downloads.size(), 3u);
    // The fourth job has never started, so it has no download in the engine and is cancelled
    // through its row. The same button does different work by status: Cancel for a waiting or
    // running job, Show for a finished one, Retry for a failed or cancelled one.
    queue()->line(jobAt(3))->actionButton()->click();
    EXPECT_EQ(statusOf(jobAt(3)), DownloadStatus::cancelled);

    // Job 2 alone is still active, so the QUEUED heading disappears together with its last line.
    // RECENT reads 3, 1, 0, the reverse of the order in which those jobs ended.
    EXPECT_EQ(queue()->shownItems(), (QStringList{QStringLiteral("IN PROGRESS"), item(2), QStringLiteral("RECENT"),
                                                  item(3), item(1), item(0)}));
    EXPECT_EQ(queue()->countText(), QStringLiteral("4"));
    EXPECT_EQ(queue()->line(jobAt(0))->actionButton()->accessibleName(), QStringLiteral("Show"));
    EXPECT_EQ(queue()->line(jobAt(1))->actionButton()->accessibleName(), QStringLiteral("Retry"));
    EXPECT_EQ(queue()->line(jobAt(2))->actionButton()->accessibleName(), QStringLiteral("Cancel"));
    EXPECT_EQ(queue()->line(jobAt(3))->actionButton()->accessibleName(), QStringLiteral("Retry"));

    // A retrying job stays under IN PROGRESS.
    engine->retrying(2, 1);
    EXPECT_EQ(statusOf(jobAt(2)), DownloadStatus::retrying);
    EXPECT_EQ(queue()->shownItems().mid(0, 2), (QStringList{QStringLiteral("IN PROGRESS"), item(2)}));

    // Show reveals the job's file; convert on a job without a file does nothing; with one it loads the
    // converter and switches to it.
    queue()->line(jobAt(0))->actionButton()->click();
    EXPECT_EQ(desktop->revealed, QStringList{file});
    queue()->convertJob(jobAt(1));
    EXPECT_TRUE(log.pages.isEmpty());
    EXPECT_FALSE(model->converter()->converterInput().has_value());
    // The page is never shown in this test, so isVisible() would be false for every button.
    // isVisibleTo() asks whether the button would appear if its row did.
    ASSERT_TRUE(queue()->line(jobAt(0))->convertButton()->isVisibleTo(queue()->line(jobAt(0))));
    queue()->line(jobAt(0))->convertButton()->click();
    ASSERT_EQ(log.pages.size(), 1);
    EXPECT_EQ(log.pages.first(), WorkspacePage::converter());
    EXPECT_EQ(model->converter()->converterInput(), std::optional<QUrl>(QUrl::fromLocalFile(file)));
    EXPECT_TRUE(model->converter()->canTrashDownloadedSource());

    // Retry on the failed job requeues it.
    queue()->line(jobAt(1))->actionButton()->click();
    // The job waits and does not run at once, because job 2 is still retrying and keeps the only
    // active place.
    EXPECT_EQ(statusOf(jobAt(1)), DownloadStatus::queued);
    EXPECT_EQ(queue()->shownItems().mid(0, 4),
              (QStringList{QStringLiteral("IN PROGRESS"), item(2), QStringLiteral("QUEUED"), item(1)}));
}

// One session error has to reach two places, the banner above the queue and the failed job's own
// button. Both lead to the settings page, so the log grows by one entry for each click.
TEST_F(QueueSectionTest, SignInBannerAndSignInRowAction)
{
    analyseSample();
    EXPECT_FALSE(queue()->isBannerVisible());
    model->enqueueDownload();
    engine->completeWithError(0, DownloadError::sessionRequired(QStringLiteral("Sign in to YouTube.")));
    ASSERT_TRUE(model->queue()->needsSession());
    EXPECT_TRUE(queue()->isBannerVisible());
    EXPECT_EQ(queue()->line(jobAt(0))->actionButton()->accessibleName(), QStringLiteral("Sign in"));
    queue()->line(jobAt(0))->actionButton()->click();
    ASSERT_EQ(log.pages.size(), 1);
    EXPECT_EQ(log.pages.last(), WorkspacePage::settings());
    queue()->findChild<SecondaryButton*>(QStringLiteral("bannerSettings"))->click();
    EXPECT_EQ(log.pages.size(), 2);
    queue()->findChild<SecondaryButton*>(QStringLiteral("bannerRetry"))->click();
    // Only leaving the failed state is checked, since the retried job may already be running or
    // still be waiting.
    EXPECT_NE(statusOf(jobAt(0)), DownloadStatus::failed);
}

// Compares widget pointers before and after an update, because a row that was rebuilt could show
// the right figures and still lose its focus or animation state.
TEST_F(QueueSectionTest, ProgressUpdatesTheLineInPlace)
{
    analyseSample();
    model->enqueueDownload();
    engine->launch(0, queuetest::sleepingProcess());
    DownloadProgress progress;
    progress.downloaded = 1'000'000;
    progress.total = 50'000'000;
    progress.formatID = QStringLiteral("137");
    engine->progress(0, progress);
    QueueRow* line = queue()->line(jobAt(0));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->byteRows().size(), 2);
    ByteProgressRow* video = line->byteRows().at(0);
    progress.downloaded = 2'000'000;
    engine->progress(0, progress);
    EXPECT_EQ(queue()->line(jobAt(0)), line) << "progress within one status keeps the row";
    EXPECT_EQ(line->byteRows().at(0), video) << "and its byte rows";
    EXPECT_EQ(video->stage().downloadedBytes, 2'000'000);
    // The share is 2'000'000 of 50'000'000 bytes, which is 4.0%. Since motion is off, the text can
    // be read right after the update without waiting.
    EXPECT_EQ(video->stateText(), QStringLiteral("4.0%")) << "no glide under Reduce Motion";

    // A change of status moves the same row to its new group.
    model->queue()->cancel(jobAt(0));
    EXPECT_EQ(queue()->line(jobAt(0)), line);
    EXPECT_TRUE(line->statusText().endsWith(QStringLiteral(" · Cancelled")));
}

// Records what is painted, in window coordinates.
class PaintRecorder : public QObject {
public:
    // The union of all painted areas since the test last cleared it.
    QRegion painted;
    // Class and object name of each painted widget, kept for the failure message so that it tells
    // who painted outside the line.
    QStringList painters;
    // Restarted by each widget paint and invalid until the first one, which lets the test wait for
    // a quiet moment.
    QElapsedTimer sinceLastPaint;

protected:
    // Installed on the application, the filter sees events before their receivers do. It returns
    // false so that every event, the paint included, still reaches its widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Objects that are not widgets can receive paint events as well, and the static_cast below
        // is valid only for a widget.
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            sinceLastPaint.start();
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            // The event's region uses the widget's own coordinates. Moving it to the window's
            // makes areas of different widgets comparable: a widget at (20, 300) that paints a
            // 50x10 area at its origin adds that area at (20, 300).
            painted += region.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
            painters << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                            widget->objectName();
        }
        return false;
    }
};

// Measures the cost of one progress update on screen: the page is allowed to settle, the record is
// cleared, one update is sent, and whatever is painted after that must lie inside the running
// job's line.
TEST_F(QueueSectionTest, AProgressTickRepaintsOnlyItsOwnLine)
{
    // Three jobs: one running, two waiting, on a page that is on screen.
    analyseSample();
    model->enqueueDownload();
    model->enqueueDownload();
    model->enqueueDownload();
    ASSERT_EQ(model->queue()->jobs().size(), 3);
    engine->launch(0, queuetest::sleepingProcess());
    DownloadProgress progress;
    progress.downloaded = 1'000'000;
    progress.total = 50'000'000;
    progress.formatID = QStringLiteral("137");
    engine->progress(0, progress);
    PaintRecorder recorder;
    // The recorder is in place before the page is shown, because the settling check below relies
    // on having seen the first paints.
    qApp->installEventFilter(&recorder);
    // The lines have to lie in the visible part of the page. A line scrolled out of view gets no
    // paint event, and the wait below would run out.
    page->resize(900, 1400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QueueRow* running = queue()->line(jobAt(0));
    ASSERT_NE(running, nullptr);
    const QList<QueueRow*> lines{running, queue()->line(jobAt(1)), queue()->line(jobAt(2))};
    const QStringList shown = queue()->shownItems();
    QSignalSpy rows(model->queue()->listModel(), &QAbstractItemModel::dataChanged);

    // Let the page settle: its first paints have covered the lines, their fade-in has ended (it ends by
    // removing its effect) and nothing has painted for a moment.
    ASSERT_TRUE(waitUntil([&] {
        for (QueueRow* l : lines) {
            if (l->graphicsEffect() || !recorder.painted.contains(QRect(l->mapTo(l->window(), QPoint()), l->size())))
                return false;
        }
        // The timer's validity is tested first, since elapsed() has no meaning before a paint has
        // started it. A pause of more than 200 ms counts as settled.
        return recorder.sinceLastPaint.isValid() && recorder.sinceLastPaint.elapsed() > 200;
    }));
    QCoreApplication::processEvents();
    // From here on the record holds only what follows the progress update.
    recorder.painted = QRegion();
    recorder.painters.clear();

    progress.downloaded = 2'000'000;
    engine->progress(0, progress);
    // An update only schedules a repaint, which comes later through the event loop. The wait
    // catches the first paint, and the extra round of events collects others that are already due.
    ASSERT_TRUE(waitUntil([&] { return !recorder.painted.isEmpty(); }));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&recorder);

    // One row changed, by its bytes; the section kept every line and its order.
    ASSERT_EQ(rows.size(), 1);
    // dataChanged carries the first index, the last index and the roles. Row 0 in both indexes
    // means that no other job was reported as changed.
    EXPECT_EQ(rows.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(rows.at(0).at(1).value<QModelIndex>().row(), 0);
    const QList<int> roles = rows.at(0).at(2).value<QList<int>>();
    // Qt treats an empty role list as a change of everything. Requiring the bytes role by name
    // therefore also rejects such a general change.
    EXPECT_TRUE(roles.contains(DownloadJobListModel::TransferredBytesRole));
    EXPECT_FALSE(roles.contains(DownloadJobListModel::StatusRole));
    EXPECT_EQ(queue()->shownItems(), shown);
    EXPECT_EQ((QList<QueueRow*>{queue()->line(jobAt(0)), queue()->line(jobAt(1)), queue()->line(jobAt(2))}), lines);
    // The row must have taken in the new values in full; a line that painted little because it was
    // left stale would fail here.
    EXPECT_EQ(running->rowData(), QueueRowData::fromJob(*model->queue()->job(jobAt(0))));
    ASSERT_FALSE(running->byteRows().isEmpty());
    EXPECT_EQ(running->byteRows().at(0)->stage().downloadedBytes, 2'000'000);

    // What was painted lies inside the running job's line: the rest of the page stays as it was.
    const QRect line(running->mapTo(running->window(), QPoint(0, 0)), running->size());
    // The line is a rectangle, so the painted region lies inside it exactly when the region's
    // bounding rectangle does.
    const QRect painted = recorder.painted.boundingRect();
    EXPECT_TRUE(line.contains(painted)) << "painted " << painted.x() << "," << painted.y() << " " << painted.width()
                                        << "x" << painted.height() << ", line " << line.x() << "," << line.y() << " "
                                        << line.width() << "x" << line.height() << ": "
                                        << recorder.painters.join(u',').toStdString();
    model->queue()->cancel(jobAt(0));
}

TEST_F(QueueSectionTest, AnalysingWithJobsKeepsTheLoadedLayoutWithTheNextDownloadCard)
{
    analyseSample();
    model->enqueueDownload();
    // A new link clears the shown video; the jobs keep the loaded layout with the next-download card.
    model->analysis()->setLinkText(queuetest::youtubeLink(QStringLiteral("ccccccccccc")).toString());
    ASSERT_FALSE(model->analysis()->video().has_value());
    EXPECT_TRUE(page->isLoadedLayout());
    EXPECT_EQ(page->statusForm(), QStringLiteral("empty"));
    auto* title = page->findChild<pagekit::LineLimitedLabel*>(QStringLiteral("summaryTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fullText(), QStringLiteral("Add another video"));
    // isHidden() is true only for a widget that was itself hidden, while isVisible() would be
    // false for everything on this page, which is not on screen.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("summaryReady"))->isHidden());
    model->queue()->cancel(jobAt(0));
}

TEST_F(QueueSectionTest, VideoCardLoadsAnHttpThumbnailAndRefusesOtherSchemes)
{
    vantle::test::LoopbackHttpServer server;
    QImage picture(32, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.addPage(QStringLiteral("/thumb.png"), png, QByteArrayLiteral("image/png"));
    const QString local = m_dir.filePath(QStringLiteral("local.png"));
    // The same picture is saved as a readable local file, so a missing thumbnail later cannot be
    // explained by a bad image or path.
    ASSERT_TRUE(picture.save(local));

    auto* thumbnail = page->findChild<ThumbnailView*>(QStringLiteral("thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    VideoInfo info = sampleVideo();
    info.thumbnailURL = QUrl(server.url(QStringLiteral("/thumb.png")));
    analyseSample(info);
    // This successful load shows that the card, the server and the picture work together, which
    // gives the refusal below its meaning.
    EXPECT_TRUE(waitUntil([&] { return thumbnail->hasImage(); }));

    // A file: address from a page's metadata is never read.
    info.thumbnailURL = QUrl::fromLocalFile(local);
    model->analysis()->setLinkText(queuetest::youtubeLink(QStringLiteral("ddddddddddd")).toString());
    engine->setAnalysisResult(info);
    model->analysis()->analyze(false);
    ASSERT_TRUE(waitUntil(
        [&] { return model->analysis()->video() && model->analysis()->video()->thumbnailURL == info.thumbnailURL; }));
    // A refusal sends no signal to wait for, so events run for 200 ms to give a wrong load the
    // time to finish. The check that follows also requires the first video's picture to be gone.
    vantle::test::processEventsFor(200);
    EXPECT_FALSE(thumbnail->hasImage());
}
