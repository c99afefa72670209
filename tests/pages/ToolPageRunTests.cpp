// Runs on the tool pages of the real window at its default size: the trim times typed are the times the run
// uses.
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
