// The options column of the video tools offscreen, over real tool models with a stand-in runner, probe,
// player and file panels: the run button, the settings of each tool, the quality picker and the size
// estimate.
#include "AccessibleElements.h"
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "ToolsModelTestSupport.h"
#include "editor/VideoEditorModel.h"
#include "engine/common/CancellationError.h"
#include "platform/MainThread.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "views/tools/CompressOptions.h"
#include "views/tools/CompressionEstimateCard.h"
#include "views/tools/CompressionQualityPicker.h"
#include "views/tools/CompressionQualityRow.h"
#include "views/tools/EditorRangeControls.h"
#include "views/tools/OptionPicker.h"
#include "views/tools/SecondsField.h"
#include "views/tools/ToolOptionControls.h"
#include "views/tools/ToolRunButton.h"
#include "views/tools/VideoToolsOptionsView.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

using namespace toolsmodeltest;
using vantle::test::waitUntil;

namespace {

// Replaces the field's text by typing: all of it selected, then the new text typed over it (an empty text by
// Backspace).
void typeOver(QLineEdit* field, const char* text)
{
    field->setFocus();
    field->selectAll();
    // Typing an empty string sends no key at all, so the selected text would stay in the field.
    // Backspace deletes the selection as a real key press.
    if (*text == 0)
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, QString::fromUtf8(text));
}

// Picks the entry that reads `text` the way a keyboard user does: Home, then Down to it.
void pick(QComboBox* box, const QString& text)
{
    // findText gives -1 for a missing entry. A failed assertion here leaves only this helper, so
    // the calling test goes on and fails again at its own check of the model.
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // Home goes to entry 0 from wherever the box stands, which makes the number of Down presses
    // equal to the index: the entry at index 2 takes Home, Down, Down.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    // Catches a box where the key presses landed on another entry, for instance because one on the
    // way was skipped.
    ASSERT_EQ(box->currentText(), text);
}

class ToolOptionsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Done before any model is made, so that choices stored by an earlier test cannot become
        // the starting values of this one.
        vantle::test::TestEnvironment::useFreshSettings();
        panels = std::make_shared<FakePanels>();
        // The fixture keeps its own pointer to the panels, so a test can set the answer of the
        // next folder panel after they have been installed.
        platform::DesktopServices::setShared(panels);
    }
    void TearDown() override
    {
        // The order matters: the columns and models go first, then the shared panels, and after
        // that the jobs still on the workers are waited for. Sending the posted events last
        // delivers what those jobs left behind here, not in the middle of the next test.
        release();
        platform::DesktopServices::setShared(nullptr);
        ASSERT_TRUE(platform::WorkerPool::waitForDone(30000));
        QCoreApplication::sendPostedEvents();
    }

    // Lets go of the columns and models made so far.
    void release()
    {
        // The columns hold plain pointers to the models, so they have to go first. The player
        // belonged to a model that is now gone, so the pointer to it is cleared as well.
        views.clear();
        models.clear();
        player = nullptr;
    }

    // A model of tool with the stand-in runner, player and probe (the probe answers `probe`, or fails
    // when it is none).
    VideoToolsModel* make(VideoTool tool, std::optional<ConversionMediaInfo> probe = probeOf(50000000))
    {
        auto model = std::make_unique<VideoToolsModel>(tool);
        // Runs are recorded in runner.requests and stay open until the test calls
        // runner.completed, so the state during a run can be checked without any timing.
        model->setRunner(runner.runner());
        // The probe answer is captured by value, because the call comes later and on a worker
        // thread, when the argument of make() no longer exists.
        model->setInspector([probe](const QString&) -> ConversionMediaInfo {
            // An exception is how a probe reports failure to the model, so a missing answer is
            // turned into one.
            if (!probe)
                throw std::runtime_error("unreadable");
            return *probe;
        });
        // The factory may be called well after make() has returned. The player is handed over to
        // the caller and only a plain pointer is kept, so with several models in a test the
        // pointer means the player made last.
        model->editor()->setPlayerFactory([this] {
            auto made = std::make_unique<editortest::FakePlayer>();
            player = made.get();
            return made;
        });
        // Moving the owner into the list leaves the model itself in place, so the returned pointer
        // stays valid while the list grows, until release() or the end of the test.
        models.push_back(std::move(model));
        return models.back().get();
    }

    // Makes a column over a model from make(). It has a fixed size and is really shown, since
    // isVisible() is false for the children of a hidden window and positions are only meaningful
    // after a layout.
    VideoToolsOptionsView* column(VideoToolsModel* model)
    {
        auto view = std::make_unique<VideoToolsOptionsView>(model);
        view->resize(320, 900);
        view->show();
        views.push_back(std::move(view));
        return views.back().get();
    }

    // Chooses the inputs and lets the preview finish loading, as the tools page does; the fake player plays
    // them as a clip of duration seconds.
    void choose(VideoToolsModel* model, const QStringList& inputs, double duration = 30)
    {
        model->setInputs(inputs);
        // A failure here ends choose() but not the test that called it. A caller that cannot go on
        // without the clip wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil(
            [&] {
                // Looked at again on every poll, because the player may not have been made yet at
                // the first one. Without this answer from the fake player the editor would go on
                // loading until the time limit.
                if (player && model->editor()->isLoading())
                    player->finishLoading(duration);
                return !model->editor()->isLoading();
            },
            20000));
    }

    std::shared_ptr<FakePanels> panels;
    FakeRunner runner;
    // Not owned. It is null until a model asks the factory for a player, and again after
    // release().
    editortest::FakePlayer* player = nullptr;
    std::vector<std::unique_ptr<VideoToolsModel>> models;
    // Declared after the models, so that even without release() the columns would be destroyed
    // before the models they point to.
    std::vector<std::unique_ptr<VideoToolsOptionsView>> views;
};

// --- run button ---

TEST(ToolRunButtonTitles, ByToolModeAndRunState)
{
    // The trim mode changes the title for the trim tool alone in this table, which is why that
    // tool has three rows. The other rows pass trimClip just to fill the argument.
    const struct {
        VideoTool tool;
        TrimMode trimMode;
        const char* idle;
    } cases[] = {
        {VideoTool::compress, TrimMode::trimClip, "Compress Video"},
        {VideoTool::speed, TrimMode::trimClip, "Change Speed"},
        {VideoTool::removeAudio, TrimMode::trimClip, "Remove Audio"},
        {VideoTool::replaceAudio, TrimMode::trimClip, "Replace Audio"},
        {VideoTool::trimSplit, TrimMode::trimClip, "Trim video"},
        {VideoTool::trimSplit, TrimMode::splitAtMarkers, "Split video"},
        {VideoTool::trimSplit, TrimMode::splitIntoParts, "Split video"},
        {VideoTool::cropResize, TrimMode::trimClip, "Crop & Resize"},
        {VideoTool::merge, TrimMode::trimClip, "Merge videos"},
        {VideoTool::subtitles, TrimMode::trimClip, "Add Subtitles"},
        {VideoTool::cleanup, TrimMode::trimClip, "Audio Cleanup"},
        {VideoTool::gif, TrimMode::trimClip, "Create GIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.idle) + " / " + trimmode::title(c.trimMode).toStdString());
        const TrimMode mode = c.trimMode;
        EXPECT_EQ(toolrunbutton::title(c.tool, mode, false, false), QString::fromUtf8(c.idle));
        // Once a run is on, the title no longer depends on the tool or the mode, and the
        // cancelling state takes the place of "Cancel" while the run is still counted as running.
        EXPECT_EQ(toolrunbutton::title(c.tool, mode, true, false), "Cancel");
        EXPECT_EQ(toolrunbutton::title(c.tool, mode, true, true), "Cancelling…");
    }
}

// Takes each tool through idle, ready, running, cancelling and idle again. The fake runner holds
// the run open, so each state lasts until the test moves on to the next.
TEST_F(ToolOptionsTest, RunButtonIsDisabledWithoutInputAndFollowsARunToItsEnd)
{
    for (VideoTool tool : videotool::allCases()) {
        SCOPED_TRACE(videotool::title(tool).toStdString());
        // Starts the pass with no model or player left from the previous tool, so choose() cannot
        // talk to the wrong player.
        release();
        VideoToolsModel* model = make(tool);
        VideoToolsOptionsView* view = column(model);
        ToolRunButton* button = view->runButton();
        view->flush();
        // options() can be null for a tool without such settings, and the title then falls back to
        // the plain trim mode, which does not alter the title of another tool.
        const QString idle = toolrunbutton::idleTitle(tool, model->options() != nullptr ? model->options()->trimMode()
                                                                                        : TrimMode::trimClip);
        EXPECT_EQ(button->text(), idle);
        EXPECT_EQ(button->symbol(), "sparkles");
        EXPECT_FALSE(button->isEnabled());

        QStringList inputs{QStringLiteral("/media/one.mp4")};
        // Merging refuses a single clip, so this tool gets a second one. Without it the click
        // below would produce an error in place of a request.
        if (tool == VideoTool::merge)
            inputs << QStringLiteral("/media/two.mp4");
        // Set for all tools alike, because replacing audio and adding subtitles refuse to run
        // without a second file.
        model->setSecondary(QStringLiteral("/media/extra.file"));
        choose(model, inputs);
        // An input alone is not enough for compressing: the button also needs a plan, which comes
        // only after the probe has answered on a worker.
        if (tool == VideoTool::compress) {
            ASSERT_TRUE(waitUntil([&] { return model->compression()->plan().has_value(); }));
        }
        view->flush();
        EXPECT_TRUE(button->isEnabled());

        // The requests of the earlier tools are still in the list, so the check is for one more
        // and not for a fixed number.
        const qsizetype before = runner.requests.size();
        QTest::mouseClick(button, Qt::LeftButton);
        // If the model refused the run, its error text is printed with the failure, which tells
        // more than the count.
        ASSERT_EQ(runner.requests.size(), before + 1) << model->run()->error().toStdString();
        EXPECT_EQ(runner.requests.last().tool, tool);
        view->flush();
        EXPECT_EQ(button->text(), "Cancel");
        EXPECT_EQ(button->symbol(), "xmark");
        // The same button now cancels, so it has to stay enabled while the settings and the folder
        // button are locked against changes during the run.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(view->settingsCard()->isEnabled());
        EXPECT_FALSE(view->changeFolderButton()->isEnabled());

        // A press during the run asks for a cancel; the button then waits for the run to end.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(model->run()->isCancelling());
        view->flush();
        EXPECT_EQ(button->text(), "Cancelling…");
        EXPECT_FALSE(button->isEnabled());
        // The second press must be taken as a cancel and not as a second run.
        EXPECT_EQ(runner.requests.size(), before + 1);

        // The runner reports a cancelled run as an error of type CancellationError. Until this
        // result arrives the button stays on "Cancelling…", and afterwards the same input can be
        // run again.
        VideoToolResult cancelled;
        cancelled.error = std::make_exception_ptr(CancellationError());
        runner.completed(cancelled);
        view->flush();
        EXPECT_EQ(button->text(), idle);
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(view->settingsCard()->isEnabled());
        EXPECT_TRUE(view->changeFolderButton()->isEnabled());
    }
}

// Goes through the cases in which the button is enabled but the model turns the run down.
TEST_F(ToolOptionsTest, RunButtonLeavesTheChecksToTheModel)
{
    // The button checks only for an input: a missing second file or a single merge clip is the
    // model's refusal, reported through its error.
    const struct {
        VideoTool tool;
        QStringList inputs;
        const char* error;
    } cases[] = {
        {VideoTool::replaceAudio, {"/media/one.mp4"}, "Choose a replacement audio file."},
        {VideoTool::subtitles, {"/media/one.mp4"}, "Choose a subtitle file."},
        {VideoTool::merge, {"/media/one.mp4"}, "Choose at least two videos to merge."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        VideoToolsModel* model = make(c.tool);
        VideoToolsOptionsView* view = column(model);
        choose(model, c.inputs);
        view->flush();
        // Needed before the click: a disabled button would ignore it, and the empty error that
        // follows would look like a fault of the model.
        ASSERT_TRUE(view->runButton()->isEnabled());
        QTest::mouseClick(view->runButton(), Qt::LeftButton);
        EXPECT_EQ(model->run()->error(), QString::fromUtf8(c.error));
        EXPECT_FALSE(model->run()->isRunning());
        // The whole list must be empty, not just unchanged, because none of the cases so far may
        // have reached the runner.
        EXPECT_TRUE(runner.requests.isEmpty());
    }
}

TEST_F(ToolOptionsTest, CompressRunButtonWaitsForThePlan)
{
    // The probe answers only when the test opens the gate.
    auto gate = std::make_shared<std::promise<void>>();
    // A shared future can be copied along with the lambda that captures it, and more than one call
    // of the inspector can wait on it.
    std::shared_future<void> opened = gate->get_future().share();
    VideoToolsModel* model = make(VideoTool::compress);
    // Replaces the inspector installed by make(). This has to happen before the inputs are chosen,
    // since choosing them is what starts the probe.
    model->setInspector([opened](const QString&) {
        opened.wait();
        return probeOf(50000000);
    });
    VideoToolsOptionsView* view = column(model);
    // The preview loads on its own, so choose() returns although the probe is still blocked. From
    // here on the plan is the one thing the button lacks.
    choose(model, {QStringLiteral("/media/one.mp4")});
    view->flush();
    EXPECT_FALSE(view->runButton()->isEnabled());
    gate->set_value();
    EXPECT_TRUE(waitUntil([&] {
        // The button follows the model at a flush, so each poll needs one. Waiting on the button
        // alone would depend on when the column refreshes itself.
        view->flush();
        return view->runButton()->isEnabled();
    }));

    // Options the planner rejects take the plan away again.
    model->compression()->setUsesTargetSize(true);
    // A target of 0.5 is too small for this clip, so the planner gives a message and no plan, and
    // the button goes back to disabled.
    model->compression()->setTargetSizeText(QStringLiteral("0.5"));
    view->flush();
    EXPECT_FALSE(view->runButton()->isEnabled());

    // A probe that fails leaves the button disabled.
    VideoToolsModel* broken = make(VideoTool::compress, std::nullopt);
    VideoToolsOptionsView* brokenView = column(broken);
    choose(broken, {QStringLiteral("/media/broken.mp4")});
    // The expected state is the one the button already has, so there is no change to wait for. The
    // probe is run to its end and its result delivered first, as otherwise the check could pass
    // before the failure had arrived.
    ASSERT_TRUE(platform::WorkerPool::waitForDone(30000));
    QCoreApplication::sendPostedEvents();
    brokenView->flush();
    EXPECT_FALSE(brokenView->runButton()->isEnabled());
}

// --- output folder ---

TEST_F(ToolOptionsTest, OutputFolderShowsThePathWholeAndChangesThroughThePanel)
{
    VideoToolsModel* model = make(VideoTool::gif);
    VideoToolsOptionsView* view = column(model);
    // The path comes to 284 characters, far more than three lines of a 320 pixel column. The
    // folder names contain no spaces, so wrapping at words alone could not fit them.
    const QString deep = QStringLiteral("/home/someone/Videos/") + QString(40, QLatin1Char('a')) + QStringLiteral("/") +
                         QString(60, QLatin1Char('b')) + QStringLiteral("/") + QString(80, QLatin1Char('c')) +
                         QStringLiteral("/") + QString(80, QLatin1Char('d'));
    // The answer the fake folder panel gives when the button below opens it.
    panels->folder = deep;
    QTest::mouseClick(view->changeFolderButton(), Qt::LeftButton);
    ASSERT_EQ(model->outputDirectory(), deep);
    view->flush();
    // Lets the layout give the text its final height, which is measured below.
    QApplication::processEvents();
    QPlainTextEdit* folder = view->folderText();
    // The whole path can be selected and copied, but the column shows at most three lines of it.
    EXPECT_EQ(folder->toPlainText(), deep);
    EXPECT_TRUE(folder->isReadOnly());
    EXPECT_TRUE(folder->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The limits are taken from the font in use. With a line spacing of 16 pixels, the height must
    // be above 32 and no more than 50, the last 2 being an allowance beyond three full lines.
    const int line = folder->fontMetrics().lineSpacing();
    EXPECT_GT(folder->height(), line * 2);
    EXPECT_LE(folder->height(), line * 3 + 2);

    panels->folder = std::nullopt; // the panel is cancelled: nothing changes
    QTest::mouseClick(view->changeFolderButton(), Qt::LeftButton);
    EXPECT_EQ(model->outputDirectory(), deep);
}

// --- settings of each tool ---

TEST_F(ToolOptionsTest, ControlsWriteTheModel)
{
    using namespace tooloptions;
    // Each case works one control the way a user or a tool for accessibility would, then asks the
    // model for the new value. Sliders hold whole steps: the zoom slider counts thousandths above
    // 1, so 1500 is written as 2.5, while the crop sliders at their ends give 0.0 and 1.0.
    const struct {
        const char* name;
        VideoTool tool;
        std::function<void(ToolOptionControls&)> act;
        std::function<bool(const VideoToolsModel&)> written;
    } cases[] = {
        {"goal", VideoTool::compress,
         [](ToolOptionControls& c) { pick(c.compress()->goalPicker()->box(), QStringLiteral("Smaller file")); },
         [](const VideoToolsModel& m) { return m.compression()->goal() == CompressionGoal::smallerFile; }},
        {"resolution", VideoTool::compress,
         [](ToolOptionControls& c) { pick(c.compress()->resolutionPicker()->box(), QStringLiteral("720p")); },
         [](const VideoToolsModel& m) { return m.compression()->resolution() == CompressionResolution::lines720; }},
        {"format", VideoTool::compress,
         [](ToolOptionControls& c) { pick(c.compress()->formatPicker()->box(), QStringLiteral("WebM")); },
         [](const VideoToolsModel& m) { return m.compression()->format() == CompressionFormat::webm; }},
        {"codec", VideoTool::compress,
         [](ToolOptionControls& c) { pick(c.compress()->codecPicker()->box(), QStringLiteral("HEVC")); },
         [](const VideoToolsModel& m) { return m.compression()->codec() == CompressionCodec::hevc; }},
        {"audio", VideoTool::compress,
         [](ToolOptionControls& c) { pick(c.compress()->audioPicker()->box(), QStringLiteral("Remove audio")); },
         [](const VideoToolsModel& m) { return m.compression()->audio() == CompressionAudio::remove; }},
        {"target size by click", VideoTool::compress,
         [](ToolOptionControls& c) { QTest::mouseClick(c.compress()->targetSizeToggle(), Qt::LeftButton); },
         [](const VideoToolsModel& m) { return m.compression()->usesTargetSize(); }},
        {"target size by an accessibility toggle", VideoTool::compress,
         [](ToolOptionControls& c) {
             // Goes through the accessibility interface of the toggle and not through a click, so
             // the toggle has to reach the model for screen reader users too.
             QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(c.compress()->targetSizeToggle());
             a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         },
         [](const VideoToolsModel& m) { return m.compression()->usesTargetSize(); }},
        {"target size text", VideoTool::compress,
         [](ToolOptionControls& c) { QTest::keyClicks(c.compress()->targetSizeField(), QStringLiteral("25.5")); },
         [](const VideoToolsModel& m) { return m.compression()->targetSizeText() == "25.5"; }},
        {"accurate size", VideoTool::compress,
         [](ToolOptionControls& c) { c.compress()->accurateSizeToggle()->toggle(); },
         [](const VideoToolsModel& m) { return m.compression()->accurateSize(); }},
        {"speed in quarters", VideoTool::speed,
         [](ToolOptionControls& c) {
             // The speed starts at 1.5, which is step 6 of the slider in quarters. Two steps to
             // the right make 8 quarters, which is 2.0.
             QTest::keyClick(c.speedSlider(), Qt::Key_Right);
             QTest::keyClick(c.speedSlider(), Qt::Key_Right);
         },
         [](const VideoToolsModel& m) { return m.options()->speed() == 2.0; }},
        {"speed stops at 4", VideoTool::speed,
         [](ToolOptionControls& c) { QTest::keyClick(c.speedSlider(), Qt::Key_End); },
         [](const VideoToolsModel& m) { return m.options()->speed() == 4.0; }},
        {"speed stops at 0.25", VideoTool::speed,
         [](ToolOptionControls& c) { QTest::keyClick(c.speedSlider(), Qt::Key_Home); },
         [](const VideoToolsModel& m) { return m.options()->speed() == 0.25; }},
        {"trim action", VideoTool::trimSplit,
         [](ToolOptionControls& c) { pick(c.picker("Action")->box(), QStringLiteral("Split into parts")); },
         [](const VideoToolsModel& m) { return m.options()->trimMode() == TrimMode::splitIntoParts; }},
        {"trim start", VideoTool::trimSplit,
         [](ToolOptionControls& c) {
             // Selected first so that the typed text replaces what the field holds. Otherwise it
             // would be inserted into the old text.
             QLineEdit* field = c.secondsField("Start (seconds)")->field();
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("1.25"));
         },
         [](const VideoToolsModel& m) { return m.editing()->startText() == "1.25"; }},
        {"trim end keeps any text", VideoTool::trimSplit,
         [](ToolOptionControls& c) {
             // The text is not a number, yet the model has to take it as typed. Judging it is left
             // to the message under the field and to the run.
             QLineEdit* field = c.secondsField("End (seconds)")->field();
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("9x"));
         },
         [](const VideoToolsModel& m) { return m.editing()->endText() == "9x"; }},
        {"canvas", VideoTool::cropResize,
         [](ToolOptionControls& c) { pick(c.picker("Canvas")->box(), QStringLiteral("1080 × 1920")); },
         [](const VideoToolsModel& m) { return m.options()->canvas() == OutputCanvas::portrait1080; }},
        {"zoom", VideoTool::cropResize, [](ToolOptionControls& c) { c.zoomSlider()->setValue(1500); },
         [](const VideoToolsModel& m) { return m.editing()->cropZoom() == 2.5; }},
        {"horizontal", VideoTool::cropResize,
         [](ToolOptionControls& c) { QTest::keyClick(c.horizontalSlider(), Qt::Key_Home); },
         [](const VideoToolsModel& m) { return m.editing()->cropX() == 0.0; }},
        {"vertical", VideoTool::cropResize,
         [](ToolOptionControls& c) { QTest::keyClick(c.verticalSlider(), Qt::Key_End); },
         [](const VideoToolsModel& m) { return m.editing()->cropY() == 1.0; }},
        {"captions", VideoTool::subtitles,
         [](ToolOptionControls& c) { pick(c.picker("Captions")->box(), QStringLiteral("Burn into video")); },
         [](const VideoToolsModel& m) { return m.options()->subtitleMode() == SubtitleMode::burnIn; }},
        {"treatment", VideoTool::cleanup,
         [](ToolOptionControls& c) { pick(c.picker("Treatment")->box(), QStringLiteral("Reduce noise")); },
         [](const VideoToolsModel& m) { return m.options()->cleanup() == AudioCleanup::reduceNoise; }},
        {"gif width", VideoTool::gif,
         [](ToolOptionControls& c) { pick(c.picker("Width")->box(), QStringLiteral("720 px")); },
         [](const VideoToolsModel& m) { return m.options()->gifWidth() == 720; }},
        {"gif frame rate", VideoTool::gif,
         [](ToolOptionControls& c) { pick(c.picker("Frame rate")->box(), QStringLiteral("24 fps")); },
         [](const VideoToolsModel& m) { return m.options()->gifFPS() == 24; }},
        {"gif start", VideoTool::gif,
         [](ToolOptionControls& c) {
             QLineEdit* field = c.secondsField("Start (seconds)")->field();
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("3"));
         },
         [](const VideoToolsModel& m) { return m.editing()->startText() == "3"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoToolsModel* model = make(c.tool);
        VideoToolsOptionsView* view = column(model);
        // Opens the group that is folded away at the start, so that its controls are on show as
        // they would be for a user.
        if (c.tool == VideoTool::compress)
            view->controls()->compress()->moreOptionsToggle()->click();
        view->flush();
        // The model must not have the expected value beforehand, or the case would pass even if
        // the control did nothing.
        ASSERT_FALSE(c.written(*model));
        // No flush follows the action: controls write to the model at once, and a flush is needed
        // only for the other direction.
        c.act(*view->controls());
        EXPECT_TRUE(c.written(*model));
    }
}

// Follows a text from the accessibility call through the field and the model into the request
// given to the runner, where it has become a number.
TEST_F(ToolOptionsTest, TextSetThroughAccessibilityReachesTheRun)
{
    // Dictation and automation set a field's whole text without a key press; the run uses it as typed text.
    const struct {
        const char* name;
        VideoTool tool;
        // Brings the model into the mode in which the field is shown, for example splitting into
        // parts for the part length. Cases without such a condition do nothing here.
        std::function<void(VideoToolsModel&)> prepare;
        std::function<QLineEdit*(ToolOptionControls&)> field;
        QString text;
        std::function<bool(const VideoToolRequest&)> used;
    } cases[] = {
        {"trim start", VideoTool::trimSplit, [](VideoToolsModel&) {},
         [](ToolOptionControls& c) { return c.secondsField("Start (seconds)")->field(); }, QStringLiteral("1.5"),
         [](const VideoToolRequest& r) { return r.start == 1.5; }},
        {"trim end", VideoTool::trimSplit, [](VideoToolsModel&) {},
         [](ToolOptionControls& c) { return c.secondsField("End (seconds)")->field(); }, QStringLiteral("7"),
         [](const VideoToolRequest& r) { return r.end == 7.0; }},
        {"part length", VideoTool::trimSplit,
         [](VideoToolsModel& m) { m.options()->setTrimMode(TrimMode::splitIntoParts); },
         [](ToolOptionControls& c) { return c.secondsField("Length of each part (seconds)")->field(); },
         QStringLiteral("12"), [](const VideoToolRequest& r) { return r.trim.segmentLength == 12.0; }},
        {"gif end", VideoTool::gif, [](VideoToolsModel&) {},
         [](ToolOptionControls& c) { return c.secondsField("End (seconds)")->field(); }, QStringLiteral("2"),
         [](const VideoToolRequest& r) { return r.start == 0.0 && r.end == 2.0; }},
        {"target size", VideoTool::compress, [](VideoToolsModel& m) { m.compression()->setUsesTargetSize(true); },
         [](ToolOptionControls& c) { return c.compress()->targetSizeField(); }, QStringLiteral("25"),
         [](const VideoToolRequest& r) {
             // Both have to arrive: a number without the switch would not say that the size is to
             // be aimed at.
             return r.compression.usesTargetSize && r.compression.targetMegabytes == 25.0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        release();
        VideoToolsModel* model = make(c.tool);
        VideoToolsOptionsView* view = column(model);
        choose(model, {QStringLiteral("/media/one.mp4")});
        c.prepare(*model);
        view->flush();
        QLineEdit* field = c.field(*view->controls());
        // A hidden field could still be filled through code, so this makes sure that the case
        // tests something a user can reach.
        ASSERT_TRUE(field->isVisibleTo(view));
        ASSERT_TRUE(vantle::test::setTextThroughAccessibility(field, c.text));
        EXPECT_EQ(field->text(), c.text);
        // Compressing needs a plan for the target size before its button is enabled, and the plan
        // depends on a probe from a worker.
        if (c.tool == VideoTool::compress) {
            ASSERT_TRUE(waitUntil([&] { return model->compression()->plan().has_value(); }));
        }
        view->flush();
        // The runner keeps the requests of the earlier cases, since release() drops only models
        // and columns.
        const qsizetype before = runner.requests.size();
        QTest::mouseClick(view->runButton(), Qt::LeftButton);
        ASSERT_EQ(runner.requests.size(), before + 1) << model->run()->error().toStdString();
        EXPECT_TRUE(c.used(runner.requests.last()));
        // Starting the run reads the text but must not rewrite it, for instance from "7" to "7.0".
        EXPECT_EQ(field->text(), c.text);
        // Ends the run that was started, so that none is left open when the next pass releases the
        // model.
        VideoToolResult cancelled;
        cancelled.error = std::make_exception_ptr(CancellationError());
        runner.completed(cancelled);
    }
}

// Guards against an echo: if the column put the model's text back into the field after each key,
// the cursor would jump and the change signals would multiply.
TEST_F(ToolOptionsTest, TypingInTheMiddleOfAFieldKeepsTheCursorAndIsWrittenOnce)
{
    VideoToolsModel* model = make(VideoTool::gif);
    VideoToolsOptionsView* view = column(model);
    view->flush();
    QLineEdit* field = view->controls()->secondsField("End (seconds)")->field();
    QSignalSpy endChanges(model->editing(), &ToolEditingModel::endTextChanged);
    field->setFocus();
    // setText emits textChanged but not textEdited, so this reaches the model only if the field
    // listens to any change of its text.
    field->setText(QStringLiteral("15"));
    ASSERT_EQ(model->editing()->endText(), QStringLiteral("15"));
    // Between the 1 and the 5, so that the typed 2 gives "125" with the cursor at 2. Had the text
    // been set anew at the flush, the cursor would stand at the end, at 3.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_2);
    view->flush();
    EXPECT_EQ(model->editing()->endText(), QStringLiteral("125"));
    EXPECT_EQ(field->text(), QStringLiteral("125"));
    EXPECT_EQ(field->cursorPosition(), 2);
    // One change for "15" and one for "125".
    EXPECT_EQ(endChanges.count(), 2);

    // The model's own change shows in the field without being written back.
    model->editing()->setEndText(QStringLiteral("4"));
    view->flush();
    EXPECT_EQ(field->text(), QStringLiteral("4"));
    // The third change is the setEndText call above. A fourth would mean that showing the text had
    // also written it.
    EXPECT_EQ(endChanges.count(), 3);
}

TEST_F(ToolOptionsTest, ResetCropPutsTheFrameBackInTheMiddle)
{
    VideoToolsModel* model = make(VideoTool::cropResize);
    VideoToolsOptionsView* view = column(model);
    // All three values are moved away from their defaults, so that a reset which forgets one of
    // them is noticed.
    model->editing()->setCropX(0.1);
    model->editing()->setCropY(0.9);
    model->editing()->setCropZoom(3.0);
    view->flush();
    ToolOptionControls* controls = view->controls();
    EXPECT_EQ(controls->zoomCaption()->text(), QStringLiteral("Zoom · 3.00×"));
    QTest::mouseClick(view->findChild<SecondaryButton*>("resetCrop"), Qt::LeftButton);
    // The model is checked before the flush and the controls after it, which tells a failed reset
    // apart from a column that does not follow.
    EXPECT_EQ(model->editing()->cropX(), 0.5);
    EXPECT_EQ(model->editing()->cropY(), 0.5);
    EXPECT_EQ(model->editing()->cropZoom(), 1.0);
    view->flush();
    EXPECT_EQ(controls->zoomCaption()->text(), QStringLiteral("Zoom · 1.00×"));
    // The slider counts thousandths, so a centre of 0.5 is 500. The zoom slider counts from 1.0,
    // which makes no zoom 0.
    EXPECT_EQ(controls->horizontalSlider()->value(), 500);
    EXPECT_EQ(controls->zoomSlider()->value(), 0);
}

TEST_F(ToolOptionsTest, ModelChangesShowWithoutBeingWrittenBack)
{
    // Values the controls cannot express exactly (the crop overlay's, a speed between quarters) show
    // at the nearest step and stay in the model as they are.
    VideoToolsModel* crop = make(VideoTool::cropResize);
    VideoToolsOptionsView* cropView = column(crop);
    // The spies are in place before the values are set, so they count the test's own change as
    // well as any that the controls would add.
    QSignalSpy xChanges(crop->editing(), &ToolEditingModel::cropXChanged);
    QSignalSpy zoomChanges(crop->editing(), &ToolEditingModel::cropZoomChanged);
    crop->editing()->setCropX(0.25037);
    crop->editing()->setCropZoom(1.23456);
    crop->options()->setCanvas(OutputCanvas::square1080);
    cropView->flush();
    // 0.25037 is 250.37 thousandths and shows as 250. The zoom 1.23456 is 234.56 thousandths above
    // 1, which rounds up to 235 and is not cut off to 234, while the caption gives two decimals.
    EXPECT_EQ(cropView->controls()->horizontalSlider()->value(), 250);
    EXPECT_EQ(cropView->controls()->zoomSlider()->value(), 235);
    EXPECT_EQ(cropView->controls()->zoomCaption()->text(), QStringLiteral("Zoom · 1.23×"));
    EXPECT_EQ(cropView->controls()->picker("Canvas")->box()->currentText(), QStringLiteral("1080 × 1080"));
    EXPECT_EQ(crop->editing()->cropX(), 0.25037);
    EXPECT_EQ(crop->editing()->cropZoom(), 1.23456);
    // Only the test's own change is counted. Moving the sliders to 250 and 235 must not send 0.25
    // or 1.235 back, or opening the column would shift a crop made in the overlay.
    EXPECT_EQ(xChanges.count(), 1);
    EXPECT_EQ(zoomChanges.count(), 1);

    VideoToolsModel* speed = make(VideoTool::speed);
    VideoToolsOptionsView* speedView = column(speed);
    speedView->flush();
    EXPECT_EQ(speedView->controls()->speedHeading()->text(), QStringLiteral("Playback speed: 1.50×"));
    // The default of 1.5 is six quarters.
    EXPECT_EQ(speedView->controls()->speedSlider()->value(), 6);
    // 1.3 lies between the steps for 1.25 and 1.5. The heading shows the model's value and not
    // that of the slider step, and the model keeps 1.3.
    speed->options()->setSpeed(1.3);
    speedView->flush();
    EXPECT_EQ(speed->options()->speed(), 1.3);
    EXPECT_EQ(speedView->controls()->speedHeading()->text(), QStringLiteral("Playback speed: 1.30×"));
    // The heading takes the decimal sign from the locale it is given, here a comma.
    EXPECT_EQ(tooloptions::speedHeading(1.5, QLocale(QLocale::German)), QStringLiteral("Playback speed: 1,50×"));

    VideoToolsModel* gif = make(VideoTool::gif);
    VideoToolsOptionsView* gifView = column(gif);
    QSignalSpy startChanges(gif->editing(), &ToolEditingModel::startTextChanged);
    // The trailing zeros have to survive, which shows that the text is passed on as it is and not
    // turned into a number and back.
    gif->editing()->setStartText(QStringLiteral("2.500"));
    gif->options()->setGifFPS(10);
    gif->options()->setGifWidth(999); // not an entry: the picker shows none
    gifView->flush();
    EXPECT_EQ(gifView->controls()->secondsField("Start (seconds)")->field()->text(), "2.500");
    EXPECT_EQ(gifView->controls()->picker("Frame rate")->box()->currentText(), "10 fps");
    EXPECT_EQ(gifView->controls()->picker("Width")->box()->currentIndex(), -1);
    // The picker has no entry for this width, and emptying its selection must not replace the
    // width in the model.
    EXPECT_EQ(gif->options()->gifWidth(), 999);
    EXPECT_EQ(startChanges.count(), 1);
}

TEST_F(ToolOptionsTest, TrimGroupFollowsTheMode)
{
    VideoToolsModel* model = make(VideoTool::trimSplit);
    VideoToolsOptionsView* view = column(model);
    ToolOptionControls* controls = view->controls();
    // Flushes before looking, so the answer belongs to the mode set last.
    auto shown = [&](const char* title) {
        view->flush();
        return controls->secondsField(title)->isVisibleTo(view);
    };
    // Does not flush by itself, so it has to be asked after shown(), which brings the column up to
    // date.
    auto markers = [&] { return view->findChild<QLabel*>("markersCaption")->isVisibleTo(view); };
    // A new model starts in the mode that trims one clip, which uses the two times and neither a
    // part length nor markers.
    EXPECT_TRUE(shown("Start (seconds)"));
    EXPECT_TRUE(shown("End (seconds)"));
    EXPECT_FALSE(shown("Length of each part (seconds)"));
    EXPECT_FALSE(markers());

    model->options()->setTrimMode(TrimMode::splitIntoParts);
    EXPECT_FALSE(shown("Start (seconds)"));
    EXPECT_TRUE(shown("Length of each part (seconds)"));
    EXPECT_FALSE(markers());
    // The length a new model starts with.
    EXPECT_EQ(controls->secondsField("Length of each part (seconds)")->field()->text(), "60");

    model->options()->setTrimMode(TrimMode::splitAtMarkers);
    EXPECT_FALSE(shown("Start (seconds)"));
    EXPECT_FALSE(shown("Length of each part (seconds)"));
    EXPECT_TRUE(markers());
    // The mode was set in the model and not in the picker, so the picker has to follow it too.
    EXPECT_EQ(controls->picker("Action")->box()->currentText(), "Split at markers");
    view->flush();
    EXPECT_EQ(view->runButton()->text(), "Split video");
}

// Checks three readers of the same typed text together: the field that keeps it, the message below
// it, and the range controls that turn it into a selection within the clip.
TEST_F(ToolOptionsTest, TypedTimesAreNamedWhereTypedAndTheSelectionStaysInsideTheClip)
{
    const QString notATime = QStringLiteral("Enter a time in seconds, such as 2.5.");
    const QString endPast = QStringLiteral("The end time is beyond the end of this video.");
    const QString startPast = QStringLiteral("The start time is beyond the end of this video.");
    for (VideoTool tool : {VideoTool::trimSplit, VideoTool::gif}) {
        SCOPED_TRACE(videotool::title(tool).toStdString());
        release();
        VideoToolsModel* model = make(tool);
        VideoToolsOptionsView* view = column(model);
        // The length comes from the fake player, not from the file. All limits in the table below
        // rest on these 6 seconds, so the test stops if loading fails.
        ASSERT_NO_FATAL_FAILURE(choose(model, {editortest::lumaClip25()}, 6)); // played as a 6 s clip
        ASSERT_EQ(model->editor()->duration(), 6);
        // Works on the same model as the column but is not part of it. It lives for one pass of
        // the loop and is gone before release() drops the model in the next.
        EditorRangeControls range(*model);
        const struct {
            const char* field;
            const char* typed;
            // Refers to the strings above instead of copying them. For the rows with {} the
            // language keeps the empty temporary alive as long as the table.
            const QString& message; // what the field says under the text, empty for nothing
            const char* selected;
            const char* in;
            const char* out;
        } cases[] = {
            {"End (seconds)", "7.5", endPast, "5.00s selected", "IN  00:01.00", "OUT  00:06.00"},
            {"End (seconds)", "1e20", endPast, "5.00s selected", "IN  00:01.00", "OUT  00:06.00"},
            {"End (seconds)", "6.05", {}, "5.00s selected", "IN  00:01.00", "OUT  00:06.00"},
            {"End (seconds)", "6.2", endPast, "5.00s selected", "IN  00:01.00", "OUT  00:06.00"},
            {"End (seconds)", "3.5", {}, "2.50s selected", "IN  00:01.00", "OUT  00:03.50"},
            {"End (seconds)", "abc", notATime, "5.00s selected", "IN  00:01.00", "OUT  00:06.00"},
            {"Start (seconds)", "9", startPast, "0.00s selected", "IN  00:06.00", "OUT  00:06.00"},
            {"Start (seconds)", "5", {}, "0.00s selected", "IN  00:05.00", "OUT  00:05.00"},
            {"Start (seconds)", "2", {}, "2.00s selected", "IN  00:02.00", "OUT  00:04.00"},
            {"Start (seconds)", "abc", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
            {"Start (seconds)", "1,5", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
            {"Start (seconds)", "-1", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
            {"Start (seconds)", "", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
            {"Start (seconds)", "nan", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
            {"Start (seconds)", "inf", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
            {"Start (seconds)", "00:03", notATime, "4.00s selected", "IN  00:00.00", "OUT  00:04.00"},
        };
        // Each row starts from 1 to 4. An end of 7.5 is cut to 6, leaving 5.00 seconds, and an end
        // that cannot be read also counts as the clip's end. A start of 9 is cut to 6, and since
        // the end may not lie before it, the end moves along and nothing is selected. An
        // unreadable start counts as 0, which leaves 4.00 seconds.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.typed);
            // Puts valid times back into both fields, so a row does not depend on what the one
            // before it typed.
            model->editing()->setStartText(QStringLiteral("1"));
            model->editing()->setEndText(QStringLiteral("4"));
            view->flush();
            tooloptions::SecondsField* seconds = view->controls()->secondsField(QString::fromUtf8(c.field));
            QLineEdit* field = seconds->field();
            // The message of the previous row has to be gone once the text is valid again.
            ASSERT_FALSE(seconds->messageLabel()->isVisibleTo(view));
            typeOver(field, c.typed);
            // An end of 6.05 is cut to 6 without a message and 6.2 is named, so a slight overshoot
            // is tolerated. "1e20" is a number and is therefore named as past the end, while "nan"
            // and "inf" are refused as times although number parsers commonly accept them.
            view->flush();
            // The flush of the column does not reach these separate range controls, so they are
            // refreshed on their own before their texts are read.
            range.refreshNow();
            // The field keeps what was typed and, under it, names a text that is not a time inside the clip;
            // the panel's selection stays inside the clip.
            EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(seconds->messageLabel()->isVisibleTo(view), !c.message.isEmpty());
            EXPECT_EQ(seconds->message(), c.message);
            // The same words go into the accessible description, so that a screen reader tells of
            // the problem on the field itself. It has to be empty again when there is nothing to
            // say.
            EXPECT_EQ(field->accessibleDescription(), c.message);
            EXPECT_EQ(range.lengthText(), QString::fromUtf8(c.selected));
            EXPECT_EQ(range.inText(), QString::fromUtf8(c.in));
            EXPECT_EQ(range.outText(), QString::fromUtf8(c.out));
        }
        // Only the field with the wrong text says so.
        model->editing()->setStartText(QStringLiteral("x"));
        view->flush();
        EXPECT_TRUE(view->controls()->secondsField("Start (seconds)")->messageLabel()->isVisibleTo(view));
        EXPECT_FALSE(view->controls()->secondsField("End (seconds)")->messageLabel()->isVisibleTo(view));
    }
}

// The part length of "Split into parts" names a text that is not a length greater than zero as it is typed, with
// the words the run would refuse it with.
TEST_F(ToolOptionsTest, APartLengthThatIsNotALengthIsNamedWhereTyped)
{
    const QString notALength = QStringLiteral("Enter a segment length greater than zero.");
    VideoToolsModel* model = make(VideoTool::trimSplit);
    VideoToolsOptionsView* view = column(model);
    // The length field is shown only in this mode, and a hidden field would make the visibility
    // checks below meaningless.
    model->options()->setTrimMode(TrimMode::splitIntoParts);
    view->flush();
    tooloptions::SecondsField* seconds =
        view->controls()->secondsField(QStringLiteral("Length of each part (seconds)"));
    QLineEdit* field = seconds->field();
    EXPECT_FALSE(seconds->messageLabel()->isVisibleTo(view)); // "60"
    // Text that is no number and numbers that are not above zero get the same message. "1e1"
    // passes, being 10, whereas a comma or the form 00:30 is not read as a length.
    const struct {
        const char* typed;
        bool named;
    } cases[] = {{"abc", true}, {"1,5", true},  {"0", true},    {"-2", true},
                 {"", true},    {"2.5", false}, {"1e1", false}, {"00:30", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // No reset is needed between the rows, as the whole text is replaced. The valid "2.5"
        // comes after an empty text that was named, so it also shows that the message goes away.
        typeOver(field, c.typed);
        view->flush();
        EXPECT_EQ(field->text(), QString::fromUtf8(c.typed));
        // The model takes the text whether or not it is a length, so field and model stay equal
        // while someone is still typing.
        EXPECT_EQ(model->options()->segmentText(), QString::fromUtf8(c.typed));
        EXPECT_EQ(seconds->messageLabel()->isVisibleTo(view), c.named);
        EXPECT_EQ(seconds->message(), c.named ? notALength : QString());
        EXPECT_EQ(field->accessibleDescription(), c.named ? notALength : QString());
    }
}

TEST_F(ToolOptionsTest, GifPopUpsLineUpBesideTheirTitles)
{
    VideoToolsOptionsView* view = column(make(VideoTool::gif));
    view->flush();
    // Lets the layout run, since the positions compared below are not final before that.
    QApplication::processEvents();
    tooloptions::OptionPicker* width = view->controls()->picker("Width");
    tooloptions::OptionPicker* rate = view->controls()->picker("Frame rate");
    ASSERT_NE(width, nullptr);
    ASSERT_NE(rate, nullptr);
    // Each title stays visible beside its pop-up; the pop-ups start and end at the same place.
    EXPECT_TRUE(width->titleLabel()->isVisible());
    EXPECT_TRUE(rate->titleLabel()->isVisible());
    // The two boxes sit in different pickers, so their own positions cannot be compared. Both are
    // mapped to the column first.
    const QRect widthBox(width->box()->mapTo(view, QPoint()), width->box()->size());
    const QRect rateBox(rate->box()->mapTo(view, QPoint()), rate->box()->size());
    EXPECT_EQ(widthBox.left(), rateBox.left());
    EXPECT_EQ(widthBox.right(), rateBox.right());
    EXPECT_LT(widthBox.top(), rateBox.top());
    // The box may begin no further left than the right edge of its title, so the two do not
    // overlap.
    EXPECT_GE(widthBox.left(), width->titleLabel()->mapTo(view, QPoint(width->titleLabel()->width(), 0)).x());
}

TEST_F(ToolOptionsTest, SubtitleCaptionFollowsTheMode)
{
    VideoToolsModel* model = make(VideoTool::subtitles);
    VideoToolsOptionsView* view = column(model);
    // Looked up once and read in both modes, so the column is expected to change the text of this
    // label and not to replace the label.
    auto* caption = view->findChild<QLabel*>("subtitleCaption");
    view->flush();
    EXPECT_EQ(caption->text(), "Fast MKV output with a switchable subtitle track.");
    model->options()->setSubtitleMode(SubtitleMode::burnIn);
    view->flush();
    EXPECT_EQ(caption->text(), "MP4 output with captions always visible. This re-encodes video.");
}

TEST_F(ToolOptionsTest, CompressCaptionsAndGroupsFollowTheOptions)
{
    // Which of the two captions is shown depends on the goal and on the format that will be
    // written, as the table lays out.
    const QString software = QStringLiteral("Uses software encoding for better compression. This takes longer.");
    const QString hardware = QStringLiteral("Uses your computer’s video encoder when available for a faster result.");
    // Software is named for the smaller file goal and for WebM or AVI output, including a .webm
    // input that keeps its format. The codec choice is hidden for WebM, AVI and FLV. FLV shows
    // that the two are separate: with the fast goal it has the hardware caption but no codec
    // choice.
    const struct {
        CompressionGoal goal;
        const char* input;
        CompressionFormat format;
        QString caption;
        bool codecChoice;
    } cases[] = {
        {CompressionGoal::balanced, "/m/a.mp4", CompressionFormat::sameAsInput, hardware, true},
        {CompressionGoal::fast, "/m/a.mp4", CompressionFormat::webm, software, false},
        {CompressionGoal::balanced, "/m/a.mp4", CompressionFormat::avi, software, false},
        {CompressionGoal::fast, "/m/a.webm", CompressionFormat::sameAsInput, software, false},
        {CompressionGoal::fast, "/m/a.mp4", CompressionFormat::flv, hardware, false},
        {CompressionGoal::balanced, "/m/a.mp4", CompressionFormat::mkv, hardware, true},
        {CompressionGoal::balanced, "/m/a.mp4", CompressionFormat::mov, hardware, true},
        {CompressionGoal::balanced, "/m/a.xyz", CompressionFormat::sameAsInput, hardware, true}, // container unknown
        {CompressionGoal::smallerFile, "/m/a.mp4", CompressionFormat::mp4, software, true},
        {CompressionGoal::smallerFile, "/m/a.mp4", CompressionFormat::flv, software, false},
    };
    VideoToolsModel* model = make(VideoTool::compress);
    VideoToolsOptionsView* view = column(model);
    CompressOptions* compress = view->controls()->compress();
    view->flush();
    EXPECT_FALSE(compress->moreOptions()->isVisibleTo(view));
    // isVisibleTo() also takes hidden parents into account, so the folded group is opened once
    // before the rows look at the visibility of anything inside it.
    compress->moreOptionsToggle()->click();
    EXPECT_TRUE(compress->moreOptions()->isVisibleTo(view));
    for (const auto& c : cases) {
        SCOPED_TRACE(compressiongoal::title(c.goal).toStdString() + " " + c.input + " " +
                     compressionformat::rawValue(c.format).toStdString());
        // One model serves all rows, so each row sets the goal, the input and the format, and
        // nothing is carried over from the row before.
        model->compression()->setGoal(c.goal);
        // The inputs are set without choose(), because the captions and groups follow from the
        // path and the options and need neither a preview nor a probe.
        model->setInputs({QString::fromUtf8(c.input)});
        model->compression()->setFormat(c.format);
        view->flush();
        EXPECT_EQ(compress->goalCaption()->text(), c.caption);
        EXPECT_EQ(compress->codecGroup()->isVisibleTo(view), c.codecChoice);
        // Compared with the model's own text, so this checks that the column shows it, not how it
        // is worded.
        EXPECT_EQ(compress->formatCaption()->text(), model->compression()->formatDetail());
        EXPECT_EQ(compress->formatPicker()->box()->currentText(), compressionformat::rawValue(c.format));
        EXPECT_EQ(compress->goalPicker()->box()->currentText(), compressiongoal::title(c.goal));
    }
}

// Goes into the target size mode by a click and out of it through the model, so both directions of
// the toggle are covered.
TEST_F(ToolOptionsTest, TargetSizeSwapsTheQualityControlsForTheSizeField)
{
    VideoToolsModel* model = make(VideoTool::compress);
    VideoToolsOptionsView* view = column(model);
    CompressOptions* compress = view->controls()->compress();
    view->flush();
    EXPECT_TRUE(compress->qualityPicker()->isEnabled());
    EXPECT_EQ(compress->qualityCaption()->text(), compressionquality::detail(CompressionQuality::standard));
    EXPECT_FALSE(compress->targetSizeGroup()->isVisibleTo(view));

    QTest::mouseClick(compress->targetSizeToggle(), Qt::LeftButton);
    view->flush();
    // With a target size the quality level has no say, so its picker is disabled and the caption
    // gives the reason.
    EXPECT_FALSE(compress->qualityPicker()->isEnabled());
    EXPECT_EQ(compress->qualityCaption()->text(), "The target size determines the video bitrate and quality.");
    EXPECT_TRUE(compress->targetSizeGroup()->isVisibleTo(view));
    // A disabled picker does not open.
    QTest::mouseClick(compress->qualityPicker(), Qt::LeftButton);
    EXPECT_FALSE(compress->qualityPicker()->isPresented());

    // Both values are set in the model while the group is shown and have to turn up in its
    // controls.
    model->compression()->setTargetSizeText(QStringLiteral("12"));
    model->compression()->setAccurateSize(true);
    view->flush();
    EXPECT_EQ(compress->targetSizeField()->text(), "12");
    EXPECT_TRUE(compress->accurateSizeToggle()->isChecked());
    // Leaving the mode through the model must also clear the check mark of the toggle, not just
    // hide the group.
    model->compression()->setUsesTargetSize(false);
    view->flush();
    EXPECT_FALSE(compress->targetSizeToggle()->isChecked());
    EXPECT_FALSE(compress->targetSizeGroup()->isVisibleTo(view));
}

// --- quality picker ---

TEST_F(ToolOptionsTest, QualityPickerChoosesALevelFromItsList)
{
    VideoToolsModel* model = make(VideoTool::compress);
    VideoToolsOptionsView* view = column(model);
    CompressionQualityPicker* picker = view->controls()->compress()->qualityPicker();
    EXPECT_EQ(picker->shownText(), "Default");
    EXPECT_EQ(picker->accessibleName(), "Video quality, Default");
    EXPECT_FALSE(picker->isPresented());

    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(picker->isPresented());
    QList<CompressionQualityRow*> rows = picker->popup()->rows();
    // The loop below goes by the number of rows, so an empty list would pass it unnoticed without
    // this check.
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < rows.size(); ++i) {
        const CompressionQuality level = compressionquality::allCases().at(i);
        EXPECT_EQ(rows.at(i)->level(), level);
        EXPECT_EQ(rows.at(i)->accessibleName(), compressionquality::rawValue(level));
        // The standard level is the one a new model has, so its row and no other carries the mark.
        EXPECT_EQ(rows.at(i)->isChecked(), level == CompressionQuality::standard);
    }

    // A click anywhere on a row, its empty right part included, chooses it and closes the list.
    CompressionQualityRow* low = rows.at(4);
    // Four pixels from the right edge is well away from the text of the row.
    QTest::mouseClick(low, Qt::LeftButton, {}, QPoint(low->width() - 4, low->height() / 2));
    EXPECT_EQ(model->compression()->quality(), CompressionQuality::low);
    // Closing is waited for, as it need not be finished when the click returns.
    EXPECT_TRUE(waitUntil([&] { return !picker->isPresented(); }, 5000));
    EXPECT_EQ(picker->shownText(), compressionquality::rawValue(CompressionQuality::low));
    EXPECT_EQ(picker->accessibleName(), "Video quality, " + compressionquality::rawValue(CompressionQuality::low));
    // The picker's own text was right before this flush. The caption beside it belongs to the
    // column and is read after one.
    view->flush();
    EXPECT_EQ(view->controls()->compress()->qualityCaption()->text(),
              compressionquality::detail(CompressionQuality::low));

    // Choosing the chosen level again only closes the list.
    QSignalSpy changes(model->compression(), &CompressionOptionsModel::qualityChanged);
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(picker->isPresented());
    EXPECT_TRUE(picker->popup()->rows().at(4)->isChecked());
    // The rows are asked for again, as the ones read earlier belong to the list that has been
    // closed.
    QTest::mouseClick(picker->popup()->rows().at(4), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !picker->isPresented(); }, 5000));
    EXPECT_EQ(changes.count(), 0);

    // The keyboard starts on the chosen level; Down and Return choose the next one.
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(picker->isPresented());
    // The list opens with "low" current, at index 4. One press of Down moves to index 5, the last
    // of the six rows.
    QTest::keyClick(picker->popup(), Qt::Key_Down);
    QTest::keyClick(picker->popup(), Qt::Key_Return);
    EXPECT_EQ(model->compression()->quality(), CompressionQuality::veryLow);
    EXPECT_TRUE(waitUntil([&] { return !picker->isPresented(); }, 5000));

    // The list closes when the picker is disabled under it.
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(picker->isPresented());
    // Turning on the target size disables the picker at the next flush. A list left open could
    // still choose a level that no longer counts.
    model->compression()->setUsesTargetSize(true);
    view->flush();
    EXPECT_TRUE(waitUntil([&] { return !picker->isPresented(); }, 5000));
}

// --- size estimate ---

TEST(CompressionEstimateTexts, FromProbeAndPlan)
{
    using Kind = CompressionEstimate::Kind;
    // Fills in just the parts of a plan that the estimate reads. No estimated size stands for a
    // clip whose duration is unknown.
    auto plan = [](std::optional<qint64> estimate, double uncertainty, bool usesHEVC = false,
                   bool qualityWarning = false) {
        CompressionPlan made;
        made.estimatedBytes = estimate;
        made.uncertainty = uncertainty;
        made.usesHEVC = usesHEVC;
        made.qualityWarning = qualityWarning;
        return made;
    };
    auto info = [](qint64 size, std::optional<QString> codec = QStringLiteral("h264")) {
        ConversionMediaInfo made;
        made.fileSize = size;
        made.videoCodec = codec;
        return made;
    };
    const QString compact = QStringLiteral("This video may already be compact. The output could be larger.");
    // In the worked example 505 bytes with an uncertainty of 0.1 give 454.5 to 555.5, and both
    // ends drop the fraction: 454 and 555. The saving is 95 of 600, or 15.8 percent, shown as 15.
    // An output as large as the source or larger gets the remark about a compact video instead.
    const struct {
        const char* name;
        std::optional<ConversionMediaInfo> info;
        std::optional<CompressionPlan> plan;
        std::optional<QString> message;
        Kind kind;
        const char* original;
        const char* range;
        QString savings;
        // The HEVC note needs a source codec spelled exactly "hevc" and a plan that does not write
        // HEVC, so the rows in capitals and without a codec expect none.
        bool hevc, warning;
    } cases[] = {
        {"no probe", std::nullopt, plan(100, 0.1), std::nullopt, Kind::noVideo, "", "", {}, false, false},
        {"worked example", info(600), plan(505, 0.1), std::nullopt, Kind::estimate, "600 bytes", "454 bytes–555 bytes",
         "About 15% less space at the estimate midpoint", false, false},
        {"megabytes", info(80000000), plan(20000000, 0.2), std::nullopt, Kind::estimate, "80 MB", "16 MB–24 MB",
         "About 75% less space at the estimate midpoint", false, false},
        {"equal size is compact", info(600), plan(600, 0.1), std::nullopt, Kind::estimate, "600 bytes",
         "540 bytes–660 bytes", compact, false, false},
        {"larger output", info(600), plan(700, 0.2), std::nullopt, Kind::estimate, "600 bytes", "560 bytes–840 bytes",
         compact, false, false},
        {"empty source", info(0), plan(0, 0.2), std::nullopt, Kind::estimate, "Zero KB", "Zero KB–Zero KB", compact,
         false, false},
        {"largest estimate", info(1000), plan(qint64(1) << 62, 0.2), std::nullopt, Kind::estimate, "1 KB",
         "3.69 EB–5.53 EB", compact, false, false},
        {"hevc to h264", info(600, QStringLiteral("hevc")), plan(300, 0.1), std::nullopt, Kind::estimate, "600 bytes",
         "270 bytes–330 bytes", "About 50% less space at the estimate midpoint", true, false},
        {"hevc kept", info(600, QStringLiteral("hevc")), plan(300, 0.1, true), std::nullopt, Kind::estimate,
         "600 bytes", "270 bytes–330 bytes", "About 50% less space at the estimate midpoint", false, false},
        {"codec in capitals", info(600, QStringLiteral("HEVC")), plan(300, 0.1), std::nullopt, Kind::estimate,
         "600 bytes", "270 bytes–330 bytes", "About 50% less space at the estimate midpoint", false, false},
        {"no codec", info(600, std::nullopt), plan(300, 0.1), std::nullopt, Kind::estimate, "600 bytes",
         "270 bytes–330 bytes", "About 50% less space at the estimate midpoint", false, false},
        {"quality warning", info(600), plan(300, 0.1, false, true), std::nullopt, Kind::estimate, "600 bytes",
         "270 bytes–330 bytes", "About 50% less space at the estimate midpoint", false, true},
        {"planner message",
         info(600),
         std::nullopt,
         QStringLiteral("Too small."),
         Kind::planMessage,
         "600 bytes",
         "",
         {},
         false,
         false},
        {"no duration",
         info(600),
         plan(std::nullopt, 0.2),
         std::nullopt,
         Kind::waitingForDuration,
         "600 bytes",
         "",
         {},
         false,
         false},
    };
    // The largest estimate, 2 to the power of 62, is about 4.61 EB. A fifth more is 5.53 EB, which
    // still fits a signed 64-bit number, so the range must not overflow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CompressionEstimate shown = compressionestimate::make(c.info, c.plan, c.message);
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_EQ(shown.original, QString::fromUtf8(c.original));
        EXPECT_EQ(shown.range, QString::fromUtf8(c.range));
        EXPECT_EQ(shown.savings, c.savings);
        EXPECT_EQ(shown.hevcNote, c.hevc);
        EXPECT_EQ(shown.qualityWarning, c.warning);
        // The planner's message is passed on as it is, and without one the text must be empty and
        // not some default.
        EXPECT_EQ(shown.message, c.message.value_or(QString()));
    }
    // The same numbers as in the worked example, here as bare bytes before any formatting.
    EXPECT_EQ(compressionestimate::bounds(505, 0.1), std::make_pair(qint64(454), qint64(555)));

    // A probe that failed says why, and only while there are no details.
    const QString unreadable = QStringLiteral("This file does not contain readable media.");
    const CompressionEstimate failed = compressionestimate::make(std::nullopt, std::nullopt, std::nullopt, unreadable);
    EXPECT_EQ(failed.kind, Kind::probeFailed);
    EXPECT_EQ(failed.message, unreadable);
    // With details at hand the error text is ignored and the normal estimate is made.
    EXPECT_EQ(compressionestimate::make(info(600), plan(300, 0.1), std::nullopt, unreadable).kind, Kind::estimate);
}

// Takes the card from the invitation to choose a video through an estimate and a planner message
// back to the invitation, with no flush in between: the card follows the model by itself.
TEST_F(ToolOptionsTest, EstimateCardFollowsTheProbeAndTheOptions)
{
    VideoToolsModel* model = make(VideoTool::compress);
    VideoToolsOptionsView* view = column(model);
    CompressionEstimateCard* card = view->controls()->compress()->estimateCard();
    const QStringList asks{QStringLiteral("Size estimate"),
                           QStringLiteral("Choose a video to see its original and estimated size.")};
    EXPECT_EQ(card->shownTexts(), asks);

    // choose() would run the event loop while waiting for the preview, and the probe could arrive
    // before the next check. Setting the inputs directly keeps the state before its arrival
    // visible.
    model->setInputs({QStringLiteral("/media/one.mp4")});
    EXPECT_EQ(card->shownTexts(), asks); // the probe has not arrived
    ASSERT_TRUE(waitUntil([&] { return card->shown().kind == CompressionEstimate::Kind::estimate; }));
    QStringList texts = card->shownTexts();
    // At least six and not exactly six, since notes on the codec or the quality may stand between
    // the savings and the closing line. The closing line is therefore read from the end.
    ASSERT_GE(texts.size(), 6);
    EXPECT_EQ(texts.mid(0, 3), (QStringList{"Size estimate", "Original", "50 MB"}));
    EXPECT_EQ(texts.at(3), "Estimated output");
    EXPECT_TRUE(texts.at(5).startsWith("About ")) << texts.at(5).toStdString();
    EXPECT_EQ(texts.last(), "An estimate, not an exact file size. Video detail affects the result.");

    // A target size the planner rejects: the size row, then its message, and no range.
    model->compression()->setUsesTargetSize(true);
    // A target this small gets no plan, so the card falls back to the row with the original size
    // and puts the planner's message under it.
    model->compression()->setTargetSizeText(QStringLiteral("0.5"));
    texts = card->shownTexts();
    // The heading, the word "Original", its size and the message.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.at(3), model->compression()->planMessage().value_or(QString()));
    // Without this the comparison above would also hold if the card and the model both had no
    // message.
    EXPECT_FALSE(texts.at(3).isEmpty());

    // A new first input: its probe is not the active one yet.
    model->setInputs({QStringLiteral("/media/two.mp4")});
    EXPECT_EQ(card->shownTexts(), asks);
}

TEST_F(ToolOptionsTest, EstimateCardWaitsForADuration)
{
    // The probe answers with a size of 600 bytes but no duration, so the original size can be
    // shown and nothing can be estimated.
    VideoToolsModel* model = make(VideoTool::compress, probeOf(600, std::nullopt));
    VideoToolsOptionsView* view = column(model);
    CompressionEstimateCard* card = view->controls()->compress()->estimateCard();
    model->setInputs({QStringLiteral("/media/one.mp4")});
    // Waits for any state other than the first, not for the expected one. A wrong state then fails
    // at the comparison of the texts, which shows what the card said, and not as a mere timeout.
    ASSERT_TRUE(waitUntil([&] { return card->shown().kind != CompressionEstimate::Kind::noVideo; }));
    EXPECT_EQ(card->shownTexts(), (QStringList{"Size estimate", "Original", "600 bytes",
                                               "The size can be estimated after the video duration loads."}));
}

} // namespace
