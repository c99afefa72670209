// The tool page offscreen over a real tools model: its source section, editor panel, activity card and
// recent compression outputs. Runs go through a stand-in runner that plays the service's callbacks, the
// preview through a fake player, file panels and the file manager through a recording desktop.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "ToolsModelTestSupport.h"
#include "editor/VideoEditorModel.h"
#include "engine/common/ByteText.h"
#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionService.h"
#include "platform/MainThread.h"
#include "platform/SettingsStore.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/RecentCompressionOutputListModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "tools/VideoToolsService.h"
#include "ui/AccessibilitySettings.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "ui/SmoothProgressRow.h"
#include "ui/ViewKit.h"
#include "views/tools/CompressOptions.h"
#include "views/tools/CompressionEstimateCard.h"
#include "views/tools/EditorErrorOverlay.h"
#include "views/tools/RecentOutputRow.h"
#include "views/tools/RecentOutputsView.h"
#include "views/tools/ToolActivityCard.h"
#include "views/tools/ToolOptionControls.h"
#include "views/tools/ToolsEmptyState.h"
#include "views/tools/ToolsSection.h"
#include "views/tools/VideoEditorPanel.h"
#include "views/tools/VideoToolsOptionsView.h"
#include "views/tools/VideoToolsView.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace toolsmodeltest;
using vantle::test::waitUntil;

namespace {

// File panels that answer what the test set, and a file manager that records what it was asked to do.
class RecordingDesktopServices : public FakePanels {
public:
    // Records the path and opens nothing, so a test can compare it with the path the page was
    // holding, even if that file is gone.
    void reveal(const QString& path) override { revealed << path; }
    bool openUrl(const QUrl& url) override
    {
        // Recorded before the answer is given, so a refused open still counts as asked for.
        opened << url;
        return opens;
    }
    QStringList revealed;
    QList<QUrl> opened;
    // The answer openUrl gives. A test sets it to false to play a file that no program opens.
    bool opens = true;
};

QString labelText(const QWidget* parent, const char* name)
{
    const auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    if (!label)
        return QStringLiteral("<none>");
    // An elided label's text() is what fits its width, so the full text is read here and the
    // expectations do not depend on the page's size. The test about long names reads text()
    // directly for that very reason.
    if (const auto* elided = qobject_cast<const viewkit::ElidedLabel*>(label))
        return elided->fullText();
    return label->text();
}

class ToolsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because models read stored state, such as the recent outputs, when they are
        // made; entries left by another test would otherwise appear in the lists. The desktop is
        // put in place before a page can ask it for a file.
        vantle::test::TestEnvironment::useFreshSettings();
        desktop = std::make_shared<RecordingDesktopServices>();
        platform::DesktopServices::setShared(desktop);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // Pages refer to their models and so go first. Once both are gone, background probes may
        // still be running: the pool is drained, and then the results they posted to this thread
        // are delivered. Doing it the other way round would leave posted events for the next test.
        pages.clear();
        models.clear();
        platform::DesktopServices::setShared(nullptr);
        AccessibilitySettings::shared().clearForced();
        ASSERT_TRUE(platform::WorkerPool::waitForDone(30000));
        QCoreApplication::sendPostedEvents();
    }

    // Builds a model with its outward links replaced: runs go to the fake runner, probes get a
    // fixed answer and the preview gets a fake player. The probe reports 50,000,000 bytes whatever
    // the file, which is the original size behind the percentages in the compress tests. A test
    // that wants the real service sets its own runner or inspector afterwards, before it sets
    // inputs.
    VideoToolsModel& makeModel(VideoTool tool)
    {
        auto model = std::make_unique<VideoToolsModel>(tool);
        model->setRunner(runner.runner());
        model->setInspector([](const QString&) { return probeOf(50000000); });
        // The editor takes ownership of the player, and the fixture keeps a plain pointer to the
        // latest one so that loadPreview can play its answers. The lambda holds the fixture, which
        // outlives the models.
        model->editor()->setPlayerFactory([this] {
            auto made = std::make_unique<editortest::FakePlayer>();
            player = made.get();
            return made;
        });
        model->setOutputDirectory(folder.path());
        // The vector holds pointers, so the returned reference stays valid when a later makeModel
        // makes the vector grow. Several tests keep two or more models at once.
        models.push_back(std::move(model));
        return *models.back();
    }

    // The page is shown because isVisible answers false for the children of a hidden window. It
    // stays alive and shown until TearDown, also when a loop goes on to the next case.
    VideoToolsView& makePage(VideoToolsModel& model)
    {
        auto page = std::make_unique<VideoToolsView>(model);
        page->resize(900, 1000);
        page->show();
        page->refreshNow();
        pages.push_back(std::move(page));
        return *pages.back();
    }

    // A file of the given size (sparse) in the test's folder.
    QString writeFile(const QString& name, qint64 bytes)
    {
        // Opening for writing empties an existing file, so writing the same name twice simply
        // gives it the new length. Loops that reuse their output names rely on that.
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(bytes));
        return path;
    }

    // Lets the fake player open the model's input (the last player made) as a clip of 2 s.
    void loadPreview(VideoToolsModel& model)
    {
        // The player is null until the editor first asks the factory for one, and its answer must
        // not be played before the editor is loading. A failed assertion leaves only this helper;
        // a caller that has to stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return player != nullptr && model.editor()->isLoading(); }, 20000));
        player->finishLoading(2);
        ASSERT_TRUE(waitUntil([&] { return !model.editor()->isLoading(); }, 20000));
    }

    // Lays the page out now, so positions can be compared.
    static void settle(QWidget&)
    {
        // A layout that runs can resize a child and so post another layout request, which is why
        // one round is not enough for nested layouts. The null receiver delivers the requests of
        // all widgets; the parameter merely lets the call name the page it is about.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Starts a run (the checks must pass) and leaves it to the test to play the callbacks.
    void start(VideoToolsModel& model)
    {
        // The compress tool turns a start down until its probe has answered, and that answer comes
        // from a worker thread. Other tools can start without it.
        if (model.selected() == VideoTool::compress) {
            ASSERT_TRUE(waitUntil([&] { return model.compression()->activeInfo().has_value(); }, 20000));
        }
        model.start();
        // The model's own error text is printed, so a refused start names the check that failed.
        ASSERT_TRUE(model.run()->isRunning()) << model.run()->error().toStdString();
    }

    std::shared_ptr<RecordingDesktopServices> desktop;
    QTemporaryDir folder;
    FakeRunner runner;
    // Not owned: it points into an editor that belongs to one of the models, and is null before
    // the first player is made.
    editortest::FakePlayer* player = nullptr;
    // Declared before the pages, so even without TearDown the members' reverse destruction would
    // let the pages go first.
    std::vector<std::unique_ptr<VideoToolsModel>> models;
    std::vector<std::unique_ptr<VideoToolsView>> pages;
};

// --- source section ---

TEST_F(ToolsPageTest, SourceSectionOfEveryToolWithoutAndWithInput)
{
    const QString clip = editortest::lumaClip25();
    const QString other = editortest::lumaClip2997();
    for (VideoTool tool : videotool::allCases()) {
        SCOPED_TRACE(videotool::title(tool).toStdString());
        const bool merge = tool == VideoTool::merge;
        // These two tools take a second file beside the video, so their row is expected both with
        // and without an input.
        const bool second = tool == VideoTool::replaceAudio || tool == VideoTool::subtitles;
        VideoToolsModel& model = makeModel(tool);
        VideoToolsView& page = makePage(model);

        EXPECT_EQ(page.windowTitle(), videotool::title(tool));
        EXPECT_EQ(page.titleLabel()->text(), videotool::title(tool));
        EXPECT_EQ(page.summaryLabel()->text(), videotool::summary(tool));

        // No input: the invitation, no source header, no editor panel.
        EXPECT_TRUE(page.emptyState()->isVisible());
        EXPECT_EQ(page.emptyState()->title()->text(), merge ? "Bring your clips together" : "Start with a video");
        EXPECT_EQ(page.emptyState()->hint()->text(), merge ? "Choose two or more videos, then arrange their order."
                                                           : "Choose a local or downloaded file to get started.");
        EXPECT_EQ(page.emptyState()->chooseButton()->text(), merge ? "Choose videos…" : "Choose video…");
        EXPECT_FALSE(page.sourceHeader()->isVisible());
        EXPECT_EQ(page.editorPanel(), nullptr);
        EXPECT_FALSE(page.activityCard()->isVisible());
        EXPECT_EQ(page.recentOutputs() != nullptr, tool == VideoTool::compress);
        // Has to be fatal, since the block below uses the row without checking it again.
        ASSERT_EQ(page.secondFileRow() != nullptr, second);
        if (second) {
            EXPECT_TRUE(page.secondFileRow()->isVisible());
            // Positions mean nothing until the layouts have run, so the page is settled before the
            // two are compared.
            settle(page);
            EXPECT_GT(page.secondFileRow()->y(), page.emptyState()->y());
            EXPECT_EQ(labelText(page.secondFileRow(), "secondFileName"),
                      tool == VideoTool::subtitles ? "No subtitle file selected" : "No replacement audio selected");
        }

        // With input: the header, one row per input except for merge, and the editor panel below.
        model.setInputs(merge ? QStringList{clip, other} : QStringList{clip});
        page.refreshNow();
        EXPECT_FALSE(page.emptyState()->isVisible());
        EXPECT_TRUE(page.sourceHeader()->isVisible());
        EXPECT_EQ(page.sourceHeaderLabel()->text(), merge ? "Videos to merge" : "Source video");
        EXPECT_EQ(page.sourceButton()->text(), merge ? "Add videos…" : "Change video…");
        // Merge is expected to list no clips in this section, while the other tools get exactly
        // one row for their one input.
        if (merge) {
            EXPECT_TRUE(page.inputRows().isEmpty());
        } else {
            ASSERT_EQ(page.inputRows().size(), 1);
            EXPECT_TRUE(page.inputRows().first()->isVisible());
            EXPECT_EQ(labelText(page.inputRows().first(), "inputName"), QFileInfo(clip).fileName());
        }
        ASSERT_NE(page.editorPanel(), nullptr);
        EXPECT_TRUE(page.editorPanel()->isVisible());
        // Addresses are compared, not contents: the panel must edit this very model and not
        // another one with equal values.
        EXPECT_EQ(&page.editorPanel()->model(), &model);
        settle(page);
        // The section and the panel have different parents, so both are mapped to the page first.
        // The panel's top may touch the section's bottom edge but not lie above it.
        const QWidget* source = page.findChild<QWidget*>(QStringLiteral("sourceSection"));
        EXPECT_GE(page.editorPanel()->mapTo(&page, QPoint()).y(),
                  source->mapTo(&page, QPoint(0, source->height())).y());
        if (second) {
            EXPECT_TRUE(page.secondFileRow()->isVisible());
        }
    }
}

TEST_F(ToolsPageTest, ChooseButtonsAskTheModelsPanels)
{
    const QString clip = editortest::lumaClip25();
    const QString other = editortest::lumaClip2997();
    VideoToolsModel& audio = makeModel(VideoTool::replaceAudio);
    VideoToolsView& page = makePage(audio);

    // What the file panel will answer. The recording also notes the panel's title and whether it
    // took one file or several, so the title and the mode are checked together.
    desktop->files = QStringList{clip};
    QTest::mouseClick(page.emptyState()->chooseButton(), Qt::LeftButton);
    EXPECT_EQ(desktop->asked, QStringList{"Choose video (one)"});
    EXPECT_EQ(audio.inputs(), QStringList{clip});

    const QString soundtrack = writeFile(QStringLiteral("New soundtrack.m4a"), 10);
    desktop->files = QStringList{soundtrack};
    QTest::mouseClick(page.secondFileButton(), Qt::LeftButton);
    // The model has the new file as soon as the click returns, but the row's text is read from the
    // page, which has to be refreshed first.
    page.refreshNow();
    EXPECT_EQ(desktop->asked.last(), "Choose audio (one)");
    EXPECT_EQ(labelText(page.secondFileRow(), "secondFileName"), "New soundtrack.m4a");

    // Merge adds to its clips from the header button.
    VideoToolsModel& merge = makeModel(VideoTool::merge);
    VideoToolsView& mergePage = makePage(merge);
    // One clip is set beforehand because the header, and with it the button clicked below, is
    // hidden while there is no input.
    merge.setInputs({clip});
    mergePage.refreshNow();
    desktop->files = QStringList{other};
    QTest::mouseClick(mergePage.sourceButton(), Qt::LeftButton);
    EXPECT_EQ(desktop->asked.last(), "Add videos (several)");
    // The new clip is added after the first instead of replacing it. The extra parentheses keep
    // the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(merge.inputs(), (QStringList{clip, other}));
}

TEST_F(ToolsPageTest, RemovingTheInputBringsBackTheEmptyStateAndDropsTheEditor)
{
    VideoToolsModel& model = makeModel(VideoTool::trimSplit);
    VideoToolsView& page = makePage(model);
    model.setInputs({editortest::lumaClip25()});
    page.refreshNow();
    ASSERT_EQ(page.inputRows().size(), 1);
    // A guarded pointer, because two things happen at different times: the page stops offering the
    // panel as soon as it is refreshed, while the widget itself may be deleted later. The last
    // line of the test waits for the second.
    QPointer<VideoEditorPanel> panel = page.editorPanel();
    ASSERT_TRUE(panel);

    auto* remove = page.inputRows().first()->findChild<SecondaryButton*>(QStringLiteral("removeInput"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), "Remove video");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_TRUE(model.inputs().isEmpty());
    page.refreshNow();
    EXPECT_TRUE(page.emptyState()->isVisible());
    EXPECT_FALSE(page.sourceHeader()->isVisible());
    EXPECT_TRUE(page.inputRows().isEmpty());
    EXPECT_EQ(page.editorPanel(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }, 5000));
}

TEST_F(ToolsPageTest, WhileARunGoesOnTheSourceCannotChange)
{
    VideoToolsModel& model = makeModel(VideoTool::replaceAudio);
    VideoToolsView& page = makePage(model);
    model.setInputs({editortest::lumaClip25()});
    // The second file is given before the start so that the run has all this tool works with; the
    // helper asserts that the start is accepted.
    model.setSecondary(writeFile(QStringLiteral("track.m4a"), 10));
    start(model);
    page.refreshNow();
    // The same button is asked again after the run, so this also relies on the input row being
    // kept, not rebuilt, while the run begins and ends.
    auto* remove = page.inputRows().first()->findChild<SecondaryButton*>(QStringLiteral("removeInput"));
    EXPECT_FALSE(page.sourceButton()->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(page.secondFileButton()->isEnabled());

    // A failed run gives the source back as well, so the user can choose another file and try
    // again.
    runner.completed(VideoToolResult{{}, std::make_exception_ptr(DownloadError::commandFailed(QStringLiteral("x")))});
    page.refreshNow();
    EXPECT_TRUE(page.sourceButton()->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(page.secondFileButton()->isEnabled());
}

TEST_F(ToolsPageTest, ALongFileNameStaysOnOneLineCutInTheMiddle)
{
    VideoToolsModel& model = makeModel(VideoTool::speed);
    VideoToolsView& page = makePage(model);
    // Narrow enough that the name cannot fit on one line.
    page.resize(420, 900);
    const QString name =
        QStringLiteral("A very long holiday recording from the summer by the sea, part one of many.mp4");
    // The file is not created: the row is expected to show the name of the path whether or not
    // something lies there.
    model.setInputs({folder.filePath(name)});
    page.refreshNow();
    QApplication::processEvents();
    // Reads the label's own text, since labelText would return the uncut name. Both ends must
    // survive the cut, because the start tells recordings apart and the end holds the part number
    // and the extension.
    auto* label = page.inputRows().first()->findChild<QLabel*>(QStringLiteral("inputName"));
    EXPECT_FALSE(label->text().contains(u'\n'));
    EXPECT_TRUE(label->text().contains(u'…')) << label->text().toStdString();
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("A very")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("many.mp4")));
}

TEST_F(ToolsPageTest, HoveringTheEmptyStateLiftsTheIllustrationUnlessMotionIsReduced)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "Reduce Motion" : "motion");
        // Set before the page is made and forced either way, so the result does not depend on the
        // setting of the machine that runs the test.
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, reduceMotion);
        VideoToolsModel& model = makeModel(VideoTool::gif);
        VideoToolsView& page = makePage(model);
        ToolsEmptyState* empty = page.emptyState();
        EXPECT_EQ(empty->illustrationScale(), 1.0);

        // Enter and leave events are built by hand, so the test does not depend on where a real
        // pointer is.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(empty, &enter);
        EXPECT_TRUE(empty->isHovering());
        // With Reduce Motion the scale has to stay at 1.0, and one round of events gives a wrongly
        // started animation the chance to show. With motion the scale travels to 1.025, so it is
        // awaited and compared with a tolerance for rounding.
        if (reduceMotion) {
            QCoreApplication::processEvents();
            EXPECT_EQ(empty->illustrationScale(), 1.0);
        } else {
            EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(empty->illustrationScale(), 1.025); }, 5000));
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(empty, &leave);
        EXPECT_FALSE(empty->isHovering());
        // Leaving has to end at exactly 1.0, the value a page starts with, or the illustration
        // would stay slightly enlarged after the first hover.
        EXPECT_TRUE(waitUntil([&] { return empty->illustrationScale() == 1.0; }, 5000));
    }
    AccessibilitySettings::shared().clearForced();
}

TEST_F(ToolsPageTest, ShowingTheCompressPageAgainRetriesAFailedProbe)
{
    VideoToolsModel& model = makeModel(VideoTool::compress);
    // Atomic because the inspector runs on a worker thread while the test reads the count on this
    // one.
    std::atomic<int> probes = 0;
    model.setInspector([&probes](const QString&) {
        // The increment yields the old value: the first probe sees 0 and throws, the second sees 1
        // and succeeds.
        if (probes++ == 0)
            throw std::runtime_error("ffprobe could not read the file");
        return probeOf(50000000);
    });
    VideoToolsView& page = makePage(model);
    model.setInputs({editortest::lumaClip25()});
    // The count alone says that the probe began. An idle pool says it has ended too, and the
    // posted events sent next bring its failure to the model. Starting earlier would give the same
    // message for another reason, a probe still on its way.
    ASSERT_TRUE(waitUntil([&] { return probes.load() == 1 && platform::WorkerPool::waitForDone(0); }, 20000));
    QCoreApplication::sendPostedEvents();
    model.start();
    EXPECT_EQ(model.run()->error(), "Wait for the video details to load.");

    // Hiding and showing the page is the only thing that happens between the refusal and the new
    // details, so the retry must come from being shown.
    page.hide();
    page.show();
    ASSERT_TRUE(waitUntil([&] { return model.compression()->activeInfo().has_value(); }, 20000));
    model.start();
    EXPECT_TRUE(model.run()->isRunning()) << model.run()->error().toStdString();
    // Shown again with the details in place: no new probe.
    page.hide();
    page.show();
    QCoreApplication::processEvents();
    // One failed probe and one retry. A third would mean that showing the page probes again
    // although the details are there.
    EXPECT_EQ(probes.load(), 2);
}

TEST_F(ToolsPageTest, AFileThatIsNotMediaSaysSoAtOnceOnEveryToolPage)
{
    const QString unreadable = QStringLiteral("This file does not contain readable media.");
    const QString junk = folder.filePath(QStringLiteral("clip.mp4"));
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("These are notes, not a video.\n");
    }
    for (VideoTool tool : videotool::allCases()) {
        SCOPED_TRACE(videotool::title(tool).toStdString());
        VideoToolsModel& model = makeModel(tool);
        model.setInspector(&ConversionService::inspect); // the real ffprobe, as the editor's
        VideoToolsView& page = makePage(model);
        // The options column is a separate view on the same model, so the page and the column are
        // checked against one probe result.
        VideoToolsOptionsView options(&model);
        options.resize(320, 900);
        options.show();
        model.setInputs({junk});

        // The fake player never answers: the message comes from ffprobe alone.
        EditorErrorOverlay* overlay = nullptr;
        // The overlay is looked up anew in each round because it may not exist until the failure
        // has reached the page, and existing is not enough: it must be visible.
        ASSERT_TRUE(waitUntil(
            [&] {
                page.refreshNow();
                overlay = page.findChild<EditorErrorOverlay*>();
                return overlay != nullptr && overlay->isVisible();
            },
            10000));
        EXPECT_EQ(overlay->message(), unreadable);
        // A preview could not help with a file that holds no media, so the button that offers one
        // stays hidden.
        EXPECT_FALSE(overlay->previewButton()->isVisible());

        // The options column says the same where it would invite the user to choose a video.
        if (tool == VideoTool::compress) {
            CompressionEstimateCard* card = options.controls()->compress()->estimateCard();
            // The card leaves its "no video" state once the failure arrives. The probe behind it
            // may finish at another moment than the one behind the overlay, so it has a wait of
            // its own.
            ASSERT_TRUE(waitUntil([&] { return card->shown().kind != CompressionEstimate::Kind::noVideo; }, 10000));
            EXPECT_EQ(card->shownTexts(), (QStringList{QStringLiteral("Size estimate"), unreadable}));
        }
        for (const QLabel* label : options.findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show together with the column, so the
            // invitation may still exist in a part that is hidden at the moment.
            if (label->isVisibleTo(&options)) {
                EXPECT_NE(label->text(), "Choose a video to see its original and estimated size.");
            }
        }
    }
}

// --- activity card ---

TEST_F(ToolsPageTest, ActivityCardFollowsARunThroughProgressBytesAndResults)
{
    struct Case {
        const char* name;
        int outputs;
        const char* title;
    };
    // One output and several differ in the title. Each case gets a new model and page, while the
    // runner is shared and holds the callbacks of the latest start.
    for (const Case& c : {Case{"one file", 1, "Ready"}, Case{"three files", 3, "3 files ready"}}) {
        SCOPED_TRACE(c.name);
        VideoToolsModel& model = makeModel(VideoTool::trimSplit);
        VideoToolsView& page = makePage(model);
        ToolActivityCard* card = page.activityCard();
        model.setInputs({editortest::lumaClip25()});
        loadPreview(model);
        model.options()->setTrimMode(TrimMode::splitIntoParts);
        start(model);
        page.refreshNow();
        ASSERT_TRUE(card->isVisible());
        EXPECT_TRUE(card->progressBlock()->isVisible());
        EXPECT_EQ(card->progressRow()->title(), "Preparing");
        // Zero is a known fraction: the row shows an empty bar. An unknown fraction, tested
        // further down, is no value at all and reads "Working".
        EXPECT_EQ(card->progressRow()->fraction(), 0.0);
        EXPECT_FALSE(card->bytesLabel()->isVisible());
        EXPECT_FALSE(card->errorBlock()->isVisible());
        EXPECT_FALSE(card->resultsBlock()->isVisible());

        // ffmpeg has written nothing yet: no bytes line; then it has.
        runner.progress(0.25, 0);
        page.refreshNow();
        EXPECT_FALSE(card->bytesLabel()->isVisible());
        // No fraction but a byte count, as when the length of the result is not known. Sizes are
        // decimal, so 2,500,000 bytes read as 2.5 MB, not as 2.4.
        runner.progress(std::nullopt, 2500000);
        page.refreshNow();
        EXPECT_FALSE(card->progressRow()->fraction().has_value());
        EXPECT_EQ(card->progressRow()->trailingText(), "Working");
        EXPECT_TRUE(card->bytesLabel()->isVisible());
        EXPECT_EQ(card->bytesLabel()->text(), "2.5 MB written");

        QStringList files;
        for (int i = 0; i < c.outputs; ++i)
            files << writeFile(QStringLiteral("clip - Part %1.mp4").arg(i + 1), 100);
        // A null error means success. The last progress had no fraction, yet the finished row must
        // read 100%, so the end state cannot come from the last progress alone.
        runner.completed(VideoToolResult{files, nullptr});
        page.refreshNow();
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->progressRow()->title(), "Finished");
        EXPECT_EQ(card->progressRow()->trailingText(), "100%");
        EXPECT_TRUE(card->resultsBlock()->isVisible());
        EXPECT_EQ(card->resultsTitle()->text(), c.title);
        const QList<QWidget*> rows = card->resultRows();
        ASSERT_EQ(rows.size(), c.outputs);
        settle(page);
        for (int i = 0; i < c.outputs; ++i) {
            EXPECT_EQ(labelText(rows[i], "resultName"), QFileInfo(files[i]).fileName());
            if (i > 0) {
                EXPECT_GT(rows[i]->y(), rows[i - 1]->y());
            }
        }
        // Show in Folder hands the stored path to the file manager, present or not.
        QFile::remove(files.last());
        // The file is removed after the card was filled. The button must keep working with the
        // path it was given, since the folder may still be worth seeing.
        auto* reveal = rows.last()->findChild<SecondaryButton*>(QStringLiteral("revealResult"));
        EXPECT_EQ(reveal->text(), "Show in Folder");
        EXPECT_EQ(reveal->accessibleName(), "Show " + QFileInfo(files.last()).fileName() + " in Folder");
        EXPECT_TRUE(reveal->isEnabled());
        QTest::mouseClick(reveal, Qt::LeftButton);
        EXPECT_EQ(desktop->revealed.last(), files.last());
    }
}

TEST_F(ToolsPageTest, ActivityCardShowsWhenRunningFailingOrHoldingResults)
{
    const QString clip = editortest::lumaClip25();
    // shownAfter is what the card does once the run has ended. It is false in a single case: a
    // successful compression moves to the recent outputs and leaves the card nothing to show. A
    // compression that misses its target size does keep the card, which has a test of its own.
    struct Case {
        const char* name;
        VideoTool tool;
        bool succeed;
        bool shownAfter;
    };
    const Case cases[] = {
        {"speed success leaves its results", VideoTool::speed, true, true},
        {"compress success goes to the recent outputs", VideoTool::compress, true, false},
        {"compress failure shows the error", VideoTool::compress, false, true},
        {"remove audio failure shows the error", VideoTool::removeAudio, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoToolsModel& model = makeModel(c.tool);
        VideoToolsView& page = makePage(model);
        ToolActivityCard* card = page.activityCard();
        model.setInputs({clip});
        page.refreshNow();
        EXPECT_FALSE(card->isVisible());
        start(model);
        page.refreshNow();
        EXPECT_TRUE(card->isVisible());
        if (c.succeed) {
            // The number of models made so far keeps the names apart: the first case writes "out
            // 1.mp4" and the second "out 2.mp4".
            runner.completed(
                VideoToolResult{{writeFile(QStringLiteral("out %1.mp4").arg(models.size()), 10)}, nullptr});
        } else {
            runner.completed(VideoToolResult{
                {},
                std::make_exception_ptr(DownloadError::commandFailed(QStringLiteral("Conversion failed: <b>x</b>")))});
        }
        page.refreshNow();
        EXPECT_EQ(card->isVisible(), c.shownAfter);
        if (!c.succeed) {
            // Only the error remains, as plain text.
            EXPECT_FALSE(card->progressBlock()->isVisible());
            EXPECT_FALSE(card->resultsBlock()->isVisible());
            EXPECT_TRUE(card->errorBlock()->isVisible());
            // An error text can quote file names or tool output, so characters that look like
            // markup must appear as they are. Plain text format is what keeps the label from
            // reading <b> as bold.
            EXPECT_EQ(card->errorLabel()->text(), "Conversion failed: <b>x</b>");
            EXPECT_EQ(card->errorLabel()->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(ToolsPageTest, ARejectedStartShowsProgressErrorAndTheEarlierResultsInOrder)
{
    VideoToolsModel& model = makeModel(VideoTool::gif);
    VideoToolsView& page = makePage(model);
    ToolActivityCard* card = page.activityCard();
    model.setInputs({editortest::lumaClip25()});
    loadPreview(model);
    // The first run needs a valid range, and 0 to 1 fits in the clip of 2 seconds that loadPreview
    // reported.
    model.editing()->setStartText(QStringLiteral("0"));
    model.editing()->setEndText(QStringLiteral("1"));
    start(model);
    runner.completed(VideoToolResult{{writeFile(QStringLiteral("clip - GIF.gif"), 10)}, nullptr});
    // The end now equals the start, an empty range, which the model turns down.
    model.editing()->setEndText(QStringLiteral("0"));
    // Started directly because the helper would assert that the run is going on. A refused start
    // must leave the earlier progress and results in place and add the error between them.
    model.start();
    ASSERT_FALSE(model.run()->isRunning());
    page.refreshNow();

    ASSERT_TRUE(card->isVisible());
    EXPECT_TRUE(card->progressBlock()->isVisible());
    EXPECT_TRUE(card->errorBlock()->isVisible());
    EXPECT_TRUE(card->resultsBlock()->isVisible());
    EXPECT_EQ(card->errorLabel()->text(), "Enter a valid start and end time in seconds.");
    EXPECT_EQ(card->resultsTitle()->text(), "Ready");
    settle(page);
    EXPECT_LT(card->progressBlock()->y(), card->errorBlock()->y());
    EXPECT_LT(card->errorBlock()->y(), card->resultsBlock()->y());
}

// --- recent outputs ---

RecentCompressionOutput entry(const QString& path, qint64 bytes, std::optional<qint64> original,
                              const QString& quality = QStringLiteral("Default"))
{
    RecentCompressionOutput output;
    // A new id per call, so two entries with the same path and sizes still count as different
    // outputs.
    output.id = QUuid::createUuid();
    output.path = path;
    // Fixed, and far enough from the turn of the year that the year shown is 2026 in any time
    // zone.
    output.createdAt = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    output.bytes = bytes;
    // Without a value the size of the source is unknown, and no saving can be worked out.
    output.originalBytes = original;
    output.quality = quality;
    return output;
}

TEST_F(ToolsPageTest, ACompressionLargerThanItsTargetSizeSaysSoOnTheCard)
{
    // Six seconds of 1080p in one megabyte: below what MPEG-4 accepts for two passes, and the one-pass
    // encode that follows comes out well over the target.
    const QString source = editortest::make(
        QStringLiteral("fullhd-6s.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=s=1920x1080:r=25:d=6"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=sample_rate=48000:duration=6"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac")});
    VideoToolsModel& model = makeModel(VideoTool::compress);
    // The real service and the real probe replace the fixture's fakes, because the size has to
    // come from an actual encode. Both are set before the input, which is what starts the probe.
    model.setRunner(&VideoToolsService::run);
    model.setInspector(&ConversionService::inspect);
    VideoToolsView& page = makePage(model);
    model.setInputs({source});
    model.compression()->setFormat(CompressionFormat::avi);
    model.compression()->setUsesTargetSize(true);
    model.compression()->setTargetSizeText(QStringLiteral("1"));
    model.compression()->setAccurateSize(true);
    start(model);
    // A real encode can be slow on a loaded machine, hence three minutes.
    ASSERT_TRUE(waitUntil([&] { return !model.run()->isRunning(); }, 180000));

    // The run finished and its file is there, larger than asked.
    EXPECT_TRUE(model.run()->error().isEmpty()) << model.run()->error().toStdString();
    EXPECT_EQ(model.run()->phase(), "Finished");
    ASSERT_EQ(model.run()->results().size(), 1);
    const QString output = model.run()->results().first();
    const qint64 bytes = QFileInfo(output).size();
    // The target of 1 MB is 1,000,000 bytes, so this asks for more than five percent above it and
    // leaves no doubt that the target was missed.
    EXPECT_GT(bytes, 1050000);

    page.refreshNow();
    ToolActivityCard* card = page.activityCard();
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }, 5000));
    EXPECT_EQ(card->progressRow()->title(), "Finished");
    // The block is there for its note about the size and not to announce a result, so the "Ready"
    // title stays hidden.
    EXPECT_FALSE(card->resultsTitle()->isVisible());
    const QList<QWidget*> rows = card->resultRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(labelText(rows.first(), "resultDetails"),
              QStringLiteral("AVI · ") + ByteText::size(bytes) + QStringLiteral(" · larger than the 1 MB target"));
    auto* reveal = rows.first()->findChild<SecondaryButton*>(QStringLiteral("revealResult"));
    ASSERT_NE(reveal, nullptr);
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(desktop->revealed, QStringList{output});

    // Remembered as every compression is.
    ASSERT_EQ(model.recentOutputs().size(), 1);
    // This local name hides the helper function entry for the rest of the test.
    const RecentCompressionOutput entry = model.recentOutputs().first();
    EXPECT_EQ(entry.path, output);
    EXPECT_EQ(entry.bytes, bytes);
    EXPECT_EQ(entry.originalBytes, QFileInfo(source).size());
    EXPECT_EQ(entry.quality, "Target size");
    // A second model, made only here, reads the list from the settings; equal lists show that the
    // output was stored and not merely kept in memory.
    EXPECT_EQ(VideoToolsModel(VideoTool::compress).recentOutputs(), model.recentOutputs());

    // The next run starts with a clean card.
    model.compression()->setUsesTargetSize(false);
    model.setRunner(runner.runner());
    start(model);
    EXPECT_FALSE(model.run()->missedTarget());
    page.refreshNow();
    EXPECT_FALSE(card->resultsBlock()->isVisible());
}

TEST(RecentOutputRowText, DetailsAndSaving)
{
    // Both texts are worked out from an entry and a flag, without a page. The flag says whether
    // the file is there, so the paths need not exist.
    struct Case {
        const char* name;
        qint64 bytes;
        std::optional<qint64> original;
        bool exists;
        const char* details;
        std::optional<QString> saving;
    };
    // The saving is the share of the original that is gone, cut to a whole percent: 600 of 1000
    // leaves 40, 999 of 1000 leaves 0.1 and shows 0, and 2,500,000 of 3,000,000 leaves 16.67 and
    // shows 16. There is no saving text when the output is as large as the source or larger, when
    // the source's size is unknown or zero, which could not be divided by, or when the file is
    // missing. The details round too: 1400 bytes read as 1 KB.
    const Case cases[] = {
        {"40 % smaller", 600, 1000, true, "MP4 · 600 bytes · Default", QStringLiteral("· 40% smaller")},
        {"a saving under one percent still shows", 999, 1000, true, "MP4 · 999 bytes · Default",
         QStringLiteral("· 0% smaller")},
        {"an empty file", 0, 1000, true, "MP4 · 0 B · Default", QStringLiteral("· 100% smaller")},
        {"cut toward zero", 2500000, 3000000, true, "MP4 · 2.5 MB · Default", QStringLiteral("· 16% smaller")},
        {"same size", 1000, 1000, true, "MP4 · 1 KB · Default", std::nullopt},
        {"grew", 1400, 1000, true, "MP4 · 1 KB · Default", std::nullopt},
        {"no source size", 600, std::nullopt, true, "MP4 · 600 bytes · Default", std::nullopt},
        {"source size zero", 600, 0, true, "MP4 · 600 bytes · Default", std::nullopt},
        {"missing file", 600, 1000, false, "File moved or removed", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecentCompressionOutput output =
            entry(QStringLiteral("/videos/clip - Compressed.mp4"), c.bytes, c.original);
        // The expected texts hold a middle dot outside ASCII, so they are decoded as UTF-8
        // explicitly.
        EXPECT_EQ(RecentOutputRow::detailsText(output, c.exists), QString::fromUtf8(c.details));
        EXPECT_EQ(RecentOutputRow::savingText(output, c.exists), c.saving);
    }
}

TEST_F(ToolsPageTest, RecentOutputsListTheStoredEntriesWithTheirActions)
{
    const QString present = writeFile(QStringLiteral("Beach - Compressed.mp4"), 600);
    const QString gone = folder.filePath(QStringLiteral("Old - Compressed.mov"));
    // Stored before the model is made, because that is when the list is read. The second file is
    // never created, so its row has to show the missing state from the start.
    recentcompressionoutputs::store({entry(present, 600, 1000), entry(gone, 300, 900, QStringLiteral("Target size"))});
    VideoToolsModel& model = makeModel(VideoTool::compress);
    VideoToolsView& page = makePage(model);
    RecentOutputsView* recent = page.recentOutputs();
    ASSERT_NE(recent, nullptr);
    EXPECT_FALSE(page.activityCard()->isVisible());

    EXPECT_TRUE(recent->countLabel()->isVisible());
    EXPECT_EQ(recent->countLabel()->text(), "2");
    EXPECT_TRUE(recent->clearButton()->isEnabled());
    EXPECT_EQ(recent->clearButton()->toolTip(), "Clear history. Your saved videos are kept.");
    EXPECT_TRUE(recent->noteLabel()->isVisible());
    EXPECT_EQ(recent->noteLabel()->text(), "Clearing this list keeps your saved files.");
    EXPECT_FALSE(recent->emptyLabel()->isVisible());
    ASSERT_EQ(recent->rows().size(), 2);

    // Rows stand in the order in which the entries were stored.
    RecentOutputRow* first = recent->rows()[0];
    EXPECT_EQ(labelText(first, "recentName"), "Beach - Compressed.mp4");
    EXPECT_EQ(first->detailsLabel()->text(), "MP4 · 600 bytes · Default");
    EXPECT_TRUE(first->savingLabel()->isVisible());
    EXPECT_EQ(first->savingLabel()->text(), "· 40% smaller");
    EXPECT_TRUE(first->dateLabel()->text().contains(QStringLiteral("2026")))
        << first->dateLabel()->text().toStdString();
    EXPECT_TRUE(first->openButton()->isEnabled());
    EXPECT_TRUE(first->revealButton()->isEnabled());
    EXPECT_EQ(first->revealButton()->toolTip(), "Show in Folder");
    EXPECT_EQ(first->revealButton()->accessibleName(), "Show Beach - Compressed.mp4 in Folder");

    RecentOutputRow* missing = recent->rows()[1];
    EXPECT_EQ(missing->detailsLabel()->text(), "File moved or removed");
    EXPECT_FALSE(missing->savingLabel()->isVisible());
    // A missing file can be neither opened nor shown, unlike on the activity card, where the
    // button stays enabled after the file has gone.
    EXPECT_FALSE(missing->openButton()->isEnabled());
    EXPECT_FALSE(missing->revealButton()->isEnabled());

    // Open and reveal go to the file manager; a file nothing opens is reported on the page.
    QTest::mouseClick(first->revealButton(), Qt::LeftButton);
    EXPECT_EQ(desktop->revealed, QStringList{present});
    QTest::mouseClick(first->openButton(), Qt::LeftButton);
    // The whole list is compared, so the click must have asked exactly once and with a file URL.
    EXPECT_EQ(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(present)});
    EXPECT_TRUE(model.run()->error().isEmpty());
    // The refusal reaches the user through the run's error: the row tells the model, and the
    // activity card, hidden until now, comes up to show it even though no run took place.
    desktop->opens = false;
    QTest::mouseClick(first->openButton(), Qt::LeftButton);
    EXPECT_EQ(model.run()->error(), "This output could not be opened.");
    page.refreshNow();
    EXPECT_TRUE(page.activityCard()->isVisible());
    EXPECT_EQ(page.activityCard()->errorLabel()->text(), "This output could not be opened.");
}

TEST_F(ToolsPageTest, RecentOutputsNoticeFilesMovedAwayAndBackWhenShownAgain)
{
    const QString path = writeFile(QStringLiteral("Clip - Compressed.mp4"), 600);
    recentcompressionoutputs::store({entry(path, 600, 1000)});
    VideoToolsModel& model = makeModel(VideoTool::compress);
    VideoToolsView& page = makePage(model);
    RecentOutputRow* row = page.recentOutputs()->rows().value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->openButton()->isEnabled());

    const QString moved = folder.filePath(QStringLiteral("elsewhere.mp4"));
    ASSERT_TRUE(QFile::rename(path, moved));
    // The check for the file must happen while the page is being shown: no events are processed
    // between show and the expectations, so an answer from the folder watch could not arrive in
    // time to pass this.
    page.hide();
    page.show();
    // The row must be updated in place. A rebuilt row would also leave the pointer used below
    // dangling.
    EXPECT_EQ(page.recentOutputs()->rows().value(0), row);
    EXPECT_EQ(row->detailsLabel()->text(), "File moved or removed");
    EXPECT_FALSE(row->openButton()->isEnabled());

    ASSERT_TRUE(QFile::rename(moved, path));
    page.hide();
    page.show();
    EXPECT_EQ(row->detailsLabel()->text(), "MP4 · 600 bytes · Default");
    EXPECT_TRUE(row->revealButton()->isEnabled());
}

TEST_F(ToolsPageTest, RecentOutputsNoticeFilesDeletedOrMovedWhileTheyStayOnScreen)
{
    // Outputs in two folders; one file is deleted and one moved away while the page stays shown, with no
    // window event at all: watching their folders is what brings the change. (The folder's notice can take
    // more than a second to arrive on a loaded machine under the sanitizers.)
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString deleted = writeFile(QStringLiteral("Deleted - Compressed.mp4"), 600);
    const QString kept = writeFile(QStringLiteral("Kept - Compressed.mp4"), 700);
    const QString moved = other.filePath(QStringLiteral("Moved - Compressed.mp4"));
    {
        QFile file(moved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(800));
    }
    recentcompressionoutputs::store({entry(deleted, 600, 1000), entry(kept, 700, 1000), entry(moved, 800, 1000)});
    VideoToolsModel& model = makeModel(VideoTool::compress);
    VideoToolsView& page = makePage(model);
    // A copy of the row pointers, compared at the end with the list then shown: files that go and
    // come back must change rows without replacing them.
    const QList<RecentOutputRow*> rows = page.recentOutputs()->rows();
    ASSERT_EQ(rows.size(), 3);
    for (RecentOutputRow* row : rows)
        ASSERT_TRUE(row->openButton()->isEnabled());

    // All four signs have to agree, so a row that changed its text but still offers its buttons
    // does not pass.
    const auto gone = [](RecentOutputRow* row) {
        return row->detailsLabel()->text() == QStringLiteral("File moved or removed") &&
               !row->openButton()->isEnabled() && !row->revealButton()->isEnabled() && !row->savingLabel()->isVisible();
    };
    ASSERT_TRUE(QFile::remove(deleted));
    EXPECT_TRUE(waitUntil([&] { return gone(rows[0]); }, 20000)) << rows[0]->detailsLabel()->text().toStdString();
    // The move also adds a file to the first folder. The row must still read as missing, because
    // an output is known by its path and not by its content.
    ASSERT_TRUE(QFile::rename(moved, folder.filePath(QStringLiteral("Moved here.mp4"))));
    EXPECT_TRUE(waitUntil([&] { return gone(rows[2]); }, 20000)) << rows[2]->detailsLabel()->text().toStdString();
    // This file shares its folder with the deleted one, so the notice concerned its folder too,
    // and it must not have been marked missing.
    EXPECT_EQ(rows[1]->detailsLabel()->text(), "MP4 · 700 bytes · Default");
    EXPECT_TRUE(rows[1]->openButton()->isEnabled());

    // A file put back is offered again the same way.
    writeFile(QStringLiteral("Deleted - Compressed.mp4"), 600);
    EXPECT_TRUE(waitUntil([&] { return rows[0]->openButton()->isEnabled(); }, 20000));
    EXPECT_EQ(rows[0]->detailsLabel()->text(), "MP4 · 600 bytes · Default");
    EXPECT_EQ(page.recentOutputs()->rows(), rows);
}

TEST_F(ToolsPageTest, ACompressRunAddsRowsAtTheTopAndKeepsTheOthers)
{
    const QString older = writeFile(QStringLiteral("Older - Compressed.mp4"), 500);
    recentcompressionoutputs::store({entry(older, 500, 1000)});
    VideoToolsModel& model = makeModel(VideoTool::compress);
    VideoToolsView& page = makePage(model);
    RecentOutputsView* recent = page.recentOutputs();
    RecentCompressionOutputListModel* list = recent->list();
    // Guarded, so that a row deleted and made again during the run is noticed, even if the new one
    // had the same text.
    QPointer<RecentOutputRow> kept = recent->rows().value(0);
    ASSERT_TRUE(kept);
    // Watching the list model from before the run shows how the change is made, not just how it
    // ends: rows that are reset would lose their animation and their state.
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(list, &QAbstractItemModel::modelReset);

    model.setInputs({editortest::lumaClip25()});
    model.compression()->setQuality(CompressionQuality::high);
    start(model);
    // Against the 50,000,000 bytes the fixture's probe reports, 20,000,000 is 60% smaller and
    // 30,000,000 is 40% smaller. The sizes come from the files, so these need their full length.
    const QStringList outputs{writeFile(QStringLiteral("New - Compressed.mp4"), 20000000),
                              writeFile(QStringLiteral("New - Compressed 2.mp4"), 30000000)};
    runner.completed(VideoToolResult{outputs, nullptr});
    page.refreshNow();

    // Arguments 1 and 2 of the signal are the first and last row, after the parent index. Two
    // outputs arrive as a single insertion of rows 0 to 1, in the order the run gave them, above
    // the older entry.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(recent->rows().size(), 3);
    EXPECT_EQ(recent->rows()[2], kept.data());
    EXPECT_EQ(labelText(recent->rows()[0], "recentName"), "New - Compressed.mp4");
    EXPECT_EQ(recent->rows()[0]->detailsLabel()->text(), "MP4 · 20 MB · High Quality");
    EXPECT_EQ(recent->rows()[0]->savingLabel()->text(), "· 60% smaller");
    EXPECT_EQ(recent->rows()[1]->savingLabel()->text(), "· 40% smaller");
    EXPECT_EQ(recent->countLabel()->text(), "3");
    settle(page);
    EXPECT_LT(recent->rows()[0]->y(), recent->rows()[1]->y());
    EXPECT_LT(recent->rows()[1]->y(), recent->rows()[2]->y());
    // A compress run that succeeded leaves no activity card.
    EXPECT_FALSE(page.activityCard()->isVisible());

    // Clearing removes every row in one step and keeps the files.
    QTest::mouseClick(recent->clearButton(), Qt::LeftButton);
    page.refreshNow();
    // A single removal of rows 0 to 2 covers the two new entries and the old one.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 0);
    EXPECT_EQ(removed.first().at(2).toInt(), 2);
    EXPECT_TRUE(recent->rows().isEmpty());
    EXPECT_TRUE(recent->emptyLabel()->isVisible());
    EXPECT_EQ(recent->emptyLabel()->text(), "Your compressed videos will appear here.");
    EXPECT_FALSE(recent->countLabel()->isVisible());
    EXPECT_FALSE(recent->noteLabel()->isVisible());
    EXPECT_FALSE(recent->clearButton()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(outputs.first()));
    // An emptied list is stored by removing its key, not by saving an empty list.
    EXPECT_FALSE(platform::SettingsStore::shared().contains(recentcompressionoutputs::settingsKey()));
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(ToolsPageTest, AFullRecentListDropsItsOldestRowWhenARunAddsOne)
{
    // Filled exactly to the limit, with paths that do not exist, so that a single new output
    // pushes one out.
    QList<RecentCompressionOutput> thirty;
    for (int i = 0; i < recentcompressionoutputs::kLimit; ++i)
        thirty << entry(folder.filePath(QStringLiteral("old %1.mp4").arg(i)), 10, 100);
    recentcompressionoutputs::store(thirty);
    VideoToolsModel& model = makeModel(VideoTool::compress);
    // A list model used without a page, so the signals counted below come from this one model.
    RecentCompressionOutputListModel list(&model);
    ASSERT_EQ(list.rowCount(), 30);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    model.setInputs({editortest::lumaClip25()});
    start(model);
    runner.completed(VideoToolResult{{writeFile(QStringLiteral("fresh.mp4"), 10)}, nullptr});

    // With rows 0 to 29 in use, the oldest is row 29. It is removed as one row and the new output
    // inserted at 0. The 29 rows between move down by one without a change signal, since their
    // content is the same.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.first().at(1).toInt(), 29);
    EXPECT_EQ(removed.first().at(2).toInt(), 29);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 0);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(list.rowCount(), 30);
    // After the separate steps, each row must match the tools model again; an insertion and a
    // removal in the wrong places would keep the count at 30 but shift the rows.
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ(list.output(row), model.recentOutputs().at(row));
    EXPECT_EQ(list.data(list.index(0), Qt::DisplayRole).toString(), "fresh.mp4");
    // The file of the new entry was written by this test, while the older paths were never
    // created, so the role has to answer per row and not for the list as a whole.
    EXPECT_TRUE(list.data(list.index(0), RecentCompressionOutputListModel::ExistsRole).toBool());
    EXPECT_FALSE(list.data(list.index(1), RecentCompressionOutputListModel::ExistsRole).toBool());
}

} // namespace

// --- motion ---

TEST_F(ToolsPageTest, UnderReduceMotionSectionsComeAndGoAtOnce)
{
    // Forced before the page is made, so its sections know it from the beginning.
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    VideoToolsModel& model = makeModel(VideoTool::removeAudio);
    VideoToolsView& page = makePage(model);
    ToolsSection* editor = page.editorSection();
    ToolsSection* activity = page.activitySection();

    model.setInputs({editortest::lumaClip25()});
    page.refreshNow();
    QPointer<VideoEditorPanel> panel = page.editorPanel();
    ASSERT_TRUE(panel);
    // Checked straight after the refresh, without a wait: the section must already be at its end,
    // and no fading effect may have been put on the panel.
    EXPECT_FALSE(editor->isAnimating());
    EXPECT_EQ(editor->progress(), 1.0);
    EXPECT_EQ(panel->graphicsEffect(), nullptr);
    settle(page);
    EXPECT_EQ(editor->height(), panel->height());

    start(model);
    page.refreshNow();
    EXPECT_FALSE(activity->isAnimating());
    EXPECT_TRUE(page.activityCard()->isVisible());
    settle(page);
    // The card sits at the top of its section, and the section is as high as the card, so no gap
    // is left of the kind an animation would close.
    EXPECT_EQ(page.activityCard()->y(), 0);
    EXPECT_EQ(activity->height(), page.activityCard()->height());

    // The run is ended before the input is taken away, because the source cannot change while a
    // run goes on.
    runner.completed(VideoToolResult{{writeFile(QStringLiteral("out.mp4"), 10)}, nullptr});
    model.setInputs({});
    page.refreshNow();
    EXPECT_FALSE(editor->isAnimating());
    EXPECT_FALSE(editor->isVisible());
    // The section is closed at once, but the panel's deletion may wait for the event loop.
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }, 5000));
    AccessibilitySettings::shared().clearForced();
}

TEST_F(ToolsPageTest, WithMotionSectionsAnimateToTheirEndState)
{
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, false);
    VideoToolsModel& model = makeModel(VideoTool::removeAudio);
    VideoToolsView& page = makePage(model);
    ToolsSection* editor = page.editorSection();
    ToolsSection* activity = page.activitySection();

    // The editor panel fades in while its place opens.
    model.setInputs({editortest::lumaClip25()});
    page.refreshNow();
    QPointer<VideoEditorPanel> panel = page.editorPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // No events are processed between the refresh and these lines, so the animation has begun but
    // cannot have finished, however slow the machine is.
    EXPECT_TRUE(editor->isAnimating());
    EXPECT_LT(editor->progress(), 1.0);
    // The end state is awaited as a whole. The effect used for fading must be gone too, not just
    // fully opaque, and the section's height must have caught up with the panel's.
    EXPECT_TRUE(waitUntil(
        [&] {
            settle(page);
            return !editor->isAnimating() && editor->height() == panel->height() && !panel->graphicsEffect();
        },
        5000));

    // The activity card rises from the bottom of its place and settles in it.
    start(model);
    page.refreshNow();
    ToolActivityCard* card = page.activityCard();
    EXPECT_TRUE(card->isVisible());
    EXPECT_TRUE(activity->isAnimating());
    // At the start the card lies below the top of its section; it reaches 0 as the section opens
    // to the card's full height.
    EXPECT_GT(card->y(), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            settle(page);
            return !activity->isAnimating() && card->y() == 0 && activity->height() == card->height() &&
                   !card->graphicsEffect();
        },
        5000));

    // A failed run keeps the card; removing the input takes the panel away at once while its place
    // closes, and the card moves up.
    runner.completed(VideoToolResult{{}, std::make_exception_ptr(DownloadError::commandFailed(QStringLiteral("x")))});
    page.refreshNow();
    EXPECT_TRUE(card->isVisible());
    // Measured while the panel still takes up its place, in the page's coordinates, so the move
    // caused by the closing section can be seen.
    const int cardTop = card->mapTo(&page, QPoint()).y();
    model.setInputs({});
    page.refreshNow();
    // The page gives the panel up at once although its section is still visible and closing. Code
    // that asks for the panel in this phase gets null.
    EXPECT_EQ(page.editorPanel(), nullptr);
    EXPECT_TRUE(editor->isAnimating());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }, 5000));
    EXPECT_TRUE(waitUntil(
        [&] {
            settle(page);
            return !editor->isAnimating() && !editor->isVisible() && card->mapTo(&page, QPoint()).y() < cardTop;
        },
        5000));

    // Clearing the error lets the card leave the same way.
    model.run()->setError(QString());
    page.refreshNow();
    // The card itself goes at once, and the empty section closes over the animation. The wait
    // below is for the section to hide at the end.
    ASSERT_FALSE(card->isVisible());
    EXPECT_TRUE(activity->isAnimating());
    EXPECT_TRUE(waitUntil([&] { return !activity->isAnimating() && !activity->isVisible(); }, 5000));
    AccessibilitySettings::shared().clearForced();
}

// With motion, the page follows the activity card while it comes in, until all of it stands in view; a scroll of
// the user's own as the card changes is left alone.
TEST_F(ToolsPageTest, ACardComingInAnimatedIsFollowedIntoViewUnlessTheUserScrolls)
{
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, false);
    VideoToolsModel& model = makeModel(VideoTool::removeAudio);
    VideoToolsView& page = makePage(model);
    page.resize(900, 480); // the editor panel alone fills the visible part
    model.setInputs({editortest::lumaClip25()});
    // The wrapper ends the test if the helper fails, because a fatal failure inside a helper
    // returns from the helper alone.
    ASSERT_NO_FATAL_FAILURE(loadPreview(model));
    // A section still opening would change the scroll range and could be mistaken for the page
    // following the card.
    ASSERT_TRUE(waitUntil([&] { return !page.editorSection()->isAnimating(); }, 5000));
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    ToolsSection* activity = page.activitySection();
    // The whole section has to lie inside the visible part, so its rectangle is mapped to the
    // viewport, where scrolling has already been taken into account. Layouts are settled first, or
    // the rectangle could be out of date.
    const auto cardInView = [&] {
        settle(page);
        QWidget* viewport = page.scrollArea()->viewport();
        return activity->isVisible() &&
               viewport->rect().contains(QRect(activity->mapTo(viewport, QPoint()), activity->size()));
    };

    ASSERT_NO_FATAL_FAILURE(start(model));
    page.refreshNow();
    EXPECT_TRUE(activity->isAnimating());
    EXPECT_TRUE(waitUntil([&] { return !activity->isAnimating() && cardInView(); }, 5000))
        << "scrolled to " << bar->value() << " of " << bar->maximum();
    // Rules out that the card was in view all along: the page really had to scroll.
    EXPECT_GT(bar->value(), 0);

    // The run fails, and the user scrolls back up as the card changes: the page stays where the user put it.
    runner.completed(VideoToolResult{{}, std::make_exception_ptr(DownloadError::commandFailed(QStringLiteral("x")))});
    // An action on the bar is reported as a user's scroll is, through actionTriggered, which
    // setValue would not emit. It comes after the result and before the page has processed it, the
    // moment when following the card and obeying the user conflict.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    // The page is left to refresh by itself here. The error's appearance shows that it has taken
    // up the result, so a late scroll would have had its chance before the position is checked.
    EXPECT_TRUE(waitUntil(
        [&] {
            settle(page);
            return page.activityCard()->errorLabel()->isVisible() && !activity->isAnimating();
        },
        5000));
    // Position 0 and a card out of view together show that the page stayed where the user put it,
    // with the card still below the edge.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(cardInView());
    AccessibilitySettings::shared().clearForced();
}

TEST_F(ToolsPageTest, RecentOutputRowsLeaveAnimatedOrAtOnce)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "Reduce Motion" : "motion");
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, reduceMotion);
        // Clearing in the first pass removed the stored entries, so the two are stored again for
        // the second pass, before its model is made.
        recentcompressionoutputs::store({entry(writeFile(QStringLiteral("A - Compressed.mp4"), 10), 10, 100),
                                         entry(writeFile(QStringLiteral("B - Compressed.mp4"), 10), 10, 100)});
        VideoToolsModel& model = makeModel(VideoTool::compress);
        VideoToolsView& page = makePage(model);
        RecentOutputsView* recent = page.recentOutputs();
        ASSERT_EQ(recent->rows().size(), 2);
        QPointer<RecentOutputRow> row = recent->rows().first();
        // Kept apart from the row, because it is this parent that closes and hides, while the row
        // inside it is deleted.
        QWidget* holder = row->parentWidget();

        QTest::mouseClick(recent->clearButton(), Qt::LeftButton);
        // The list of rows is empty and the hint is shown as soon as the click returns, even while
        // the old rows are still on their way out.
        EXPECT_TRUE(recent->rows().isEmpty());
        EXPECT_TRUE(recent->emptyLabel()->isVisible());
        // The rows' places close over the animation, or at once under Reduce Motion.
        EXPECT_EQ(holder->isVisible(), !reduceMotion);
        EXPECT_TRUE(waitUntil([&] { return !holder->isVisible() && row.isNull(); }, 5000));
    }
    AccessibilitySettings::shared().clearForced();
}
