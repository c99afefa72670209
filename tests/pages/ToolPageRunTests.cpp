// Runs on the tool pages of the real window at its default size: what a run says (its start, a refusal,
// its end) comes into view, and the trim times typed are the times the run uses.
#include "EditorTestMedia.h"
#include "PagesTestSupport.h"
#include "ToolPageFixture.h"
#include "ToolsModelTestSupport.h"

#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "views/tools/EditorRangeControls.h"
#include "views/tools/RecentOutputRow.h"
#include "views/tools/RecentOutputsView.h"
#include "views/tools/SecondsField.h"
#include "views/tools/ToolActivityCard.h"
#include "views/tools/ToolOptionControls.h"
#include "views/tools/ToolRunButton.h"
#include "views/tools/ToolsSection.h"
#include "views/tools/VideoEditorPanel.h"
#include "views/tools/VideoToolsOptionsView.h"
#include "views/tools/VideoToolsView.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using queuetest::waitUntil;

namespace {

// Whether all of widget lies in the visible part of its tool page, once the page's pending layouts are done
// (a section shown for the first time has its place only then).
::testing::AssertionResult inView(VideoToolsView* page, QWidget* widget)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!widget || !widget->isVisible())
        return ::testing::AssertionFailure() << "not shown";
    QWidget* viewport = page->scrollArea()->viewport();
    const QRect rect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    if (viewport->rect().contains(rect))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at y " << rect.top() << " to " << rect.bottom()
                                         << " of a visible part 0 to " << viewport->height() - 1;
}

class ToolPageRunTest : public pagestest::ToolPageFixture {
protected:
    void SetUp() override
    {
        ToolPageFixture::SetUp();
        ASSERT_TRUE(output.isValid());
        // The window as it first opens.
        ASSERT_EQ(app->window()->size(), QSize(1140, 720));
    }

    // Shows the tool's page with its inputs loaded, the player opening them as `duration` seconds long.
    VideoToolsView* open(VideoTool tool, const QStringList& inputs, double duration)
    {
        VideoToolsView* page = pagestest::chooseTool(*app, tool);
        if (!page)
            return nullptr;
        VideoToolsModel& model = page->model();
        model.setOutputDirectory(output.path());
        model.setInputs(inputs);
        const bool loaded = waitUntil([&] {
            if (player && model.editor()->isLoading())
                player->finishLoading(duration);
            return model.editor()->canPlay() && page->editorPanel() && page->editorPanel()->isVisible();
        });
        return loaded ? page : nullptr;
    }

    // Presses the options column's run button.
    void pressRun()
    {
        VideoToolsOptionsView* column = optionsColumn();
        ASSERT_NE(column, nullptr);
        ToolRunButton* button = column->runButton();
        ASSERT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 30000));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Scrolls the page back to its top as the user does.
    static void scrollToTop(VideoToolsView* page)
    {
        page->scrollArea()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QCoreApplication::processEvents();
    }

    // Types text over a seconds field of the options column.
    void typeInto(const QString& title, const QString& text)
    {
        tooloptions::SecondsField* seconds = optionsColumn()->controls()->secondsField(title);
        ASSERT_NE(seconds, nullptr) << qPrintable(title);
        QLineEdit* field = seconds->field();
        // As the user does: once the field takes typing (after a run it comes back a moment later).
        ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->isEnabled(); }, 5000)) << qPrintable(title);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        ASSERT_EQ(field->text(), text);
    }

    QTemporaryDir output;
};

} // namespace

// The trim page of the window as it opens: the editor fills the visible part, the activity card is below
// it. Each answer to "Trim video" brings the card into view, also a refusal that repeats the message.
TEST_F(ToolPageRunTest, TheTrimPagesMessageComesIntoViewWhereverThePageIsScrolled)
{
    VideoToolsView* page = open(VideoTool::trimSplit, {editortest::clip(6, 6)}, 6);
    ASSERT_NE(page, nullptr);
    VideoToolsModel& model = page->model();
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("Start (seconds)"), QStringLiteral("5")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("End (seconds)"), QStringLiteral("2")));

    const QString refused = QStringLiteral("Enter a valid start and end time in seconds.");
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press == 1 ? "first press" : "the same refusal again");
        scrollToTop(page);
        if (press == 2) {
            ASSERT_FALSE(inView(page, page->activitySection())) << "the card shows at the page's top";
        }
        ASSERT_NO_FATAL_FAILURE(pressRun());
        EXPECT_EQ(model.run()->error(), refused);
        ToolActivityCard* card = page->activityCard();
        EXPECT_TRUE(
            waitUntil([&] { return card->errorLabel()->text() == refused && card->errorLabel()->isVisible(); }, 5000));
        EXPECT_TRUE(waitUntil([&] { return inView(page, page->activitySection()); }, 5000))
            << inView(page, page->activitySection()).message();
    }
}

// On every tool page a press is answered in view (a run that starts, or a refusal), and so is the end of
// the run: the card with "Ready", or on the compress page, whose card leaves, the new recent output. The
// runs go to a stand-in for the service so that the page can be scrolled away between start and end.
TEST_F(ToolPageRunTest, EveryToolPageShowsTheStartOrRefusalAndTheEndOfItsRun)
{
    const QString clip = editortest::clip(6, 6);
    const QString other = editortest::clip(3, 3);
    const struct {
        VideoTool tool;
        const char* refusal; // the answer to the press, or nullptr when the run starts
    } cases[] = {
        {VideoTool::compress, nullptr},    {VideoTool::speed, nullptr},
        {VideoTool::removeAudio, nullptr}, {VideoTool::replaceAudio, "Choose a replacement audio file."},
        {VideoTool::trimSplit, nullptr},   {VideoTool::cropResize, nullptr},
        {VideoTool::merge, nullptr},       {VideoTool::subtitles, "Choose a subtitle file."},
        {VideoTool::cleanup, nullptr},     {VideoTool::gif, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(videotool::title(c.tool).toStdString());
        const bool merge = c.tool == VideoTool::merge;
        VideoToolsView* page = open(c.tool, merge ? QStringList{clip, other} : QStringList{clip}, 6);
        ASSERT_NE(page, nullptr);
        VideoToolsModel& model = page->model();
        toolsmodeltest::FakeRunner runner;
        model.setRunner(runner.runner());
        if (c.tool == VideoTool::compress) {
            ASSERT_TRUE(waitUntil([&] { return model.compression()->plan().has_value(); }, 60000));
        }

        scrollToTop(page);
        ASSERT_NO_FATAL_FAILURE(pressRun());
        if (c.refusal) {
            EXPECT_EQ(model.run()->error(), QString::fromUtf8(c.refusal));
            EXPECT_TRUE(waitUntil([&] { return inView(page, page->activityCard()->errorLabel()); }, 5000))
                << inView(page, page->activityCard()->errorLabel()).message();
            continue;
        }
        ASSERT_TRUE(model.run()->isRunning()) << qPrintable(model.run()->error());
        EXPECT_TRUE(waitUntil([&] { return inView(page, page->activityCard()->progressBlock()); }, 5000))
            << inView(page, page->activityCard()->progressBlock()).message();

        scrollToTop(page);
        const QString made = QDir(output.path()).filePath(videotool::title(c.tool) + QStringLiteral(".mp4"));
        runner.completed(VideoToolResult{{made}, nullptr});
        ASSERT_FALSE(model.run()->isRunning());
        if (c.tool == VideoTool::compress) {
            EXPECT_TRUE(waitUntil(
                [&] {
                    const QList<RecentOutputRow*> rows = page->recentOutputs()->rows();
                    return !rows.isEmpty() && inView(page, rows.first());
                },
                5000));
        } else {
            ToolActivityCard* card = page->activityCard();
            EXPECT_TRUE(waitUntil(
                [&] { return card->resultsTitle()->text() == "Ready" && inView(page, page->activitySection()); }, 5000))
                << inView(page, page->activitySection()).message();
        }
    }
}

// A 30 s clip with the start typed as 4.2 and the end as 99: the end field says at once that its time is
// past the clip, the panel's selection stops at the clip's end, and the run, which takes the times as they
// are shown, is refused with those words and writes nothing. A time inside the clip is then used as typed.
TEST_F(ToolPageRunTest, AnEndPastTheClipIsNamedWhereTypedAndTheRunRefusesIt)
{
    VideoToolsView* page = open(VideoTool::trimSplit, {editortest::clip(30, 30)}, 30);
    ASSERT_NE(page, nullptr);
    VideoToolsModel& model = page->model();
    ASSERT_EQ(model.editing()->endText(), "30.000");
    ToolOptionControls* controls = optionsColumn()->controls();
    tooloptions::SecondsField* start = controls->secondsField(QStringLiteral("Start (seconds)"));
    tooloptions::SecondsField* end = controls->secondsField(QStringLiteral("End (seconds)"));

    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("Start (seconds)"), QStringLiteral("4.2")));
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("End (seconds)"), QStringLiteral("99")));
    const QString pastEnd = QStringLiteral("The end time is beyond the end of this video.");
    EXPECT_TRUE(waitUntil([&] { return end->messageLabel()->isVisible(); }, 5000));
    EXPECT_EQ(end->message(), pastEnd);
    EXPECT_EQ(end->field()->text(), "99");
    EXPECT_FALSE(start->messageLabel()->isVisible());
    EditorRangeControls* range = page->editorPanel()->rangeControls();
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(waitUntil([&] { return range->outText().contains(QStringLiteral("00:30.00")); }, 5000))
        << qPrintable(range->outText());
    EXPECT_EQ(range->lengthText(), "25.80s selected");

    ASSERT_NO_FATAL_FAILURE(pressRun());
    ASSERT_TRUE(waitUntil([&] { return !model.run()->isRunning(); }, 60000));
    EXPECT_EQ(model.run()->error(), pastEnd);
    EXPECT_TRUE(waitUntil([&] { return page->activityCard()->errorLabel()->text() == pastEnd; }, 5000));
    EXPECT_TRUE(QDir(output.path()).isEmpty()) << qPrintable(QDir(output.path()).entryList().join(", "));

    // The field as typed again: a time inside the clip, which the run uses as it stands.
    ASSERT_NO_FATAL_FAILURE(typeInto(QStringLiteral("End (seconds)"), QStringLiteral("12")));
    EXPECT_TRUE(waitUntil([&] { return !end->messageLabel()->isVisible(); }, 5000));
    ASSERT_NO_FATAL_FAILURE(pressRun());
    ASSERT_TRUE(waitUntil([&] { return !model.run()->isRunning(); }, 120000));
    ASSERT_EQ(model.run()->results().size(), 1) << qPrintable(model.run()->error());
    EXPECT_NEAR(editortest::streamDuration(model.run()->results().first(), QStringLiteral("v")), 7.8, 0.1);
}
