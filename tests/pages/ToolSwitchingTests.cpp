// Going from one tool to another in the sidebar and back, in the real window with the real page and
// options factories: the first tool comes back as it was left, its inputs, options and editor included.
#include "EditorTestMedia.h"
#include "PagesTestSupport.h"
#include "ToolPageFixture.h"

#include "app/ContentView.h"
#include "app/Sidebar.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "model/AppModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/ViewKit.h"
#include "views/tools/EditorRangeControls.h"
#include "views/tools/OptionPicker.h"
#include "views/tools/SecondsField.h"
#include "views/tools/ToolOptionControls.h"
#include "views/tools/ToolsEmptyState.h"
#include "views/tools/VideoEditorPanel.h"
#include "views/tools/VideoToolsOptionsView.h"
#include "views/tools/VideoToolsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

using queuetest::waitUntil;

namespace {

class ToolSwitchingTest : public pagestest::ToolPageFixture {
protected:
    // Clicks the tool's row in the sidebar and returns its page once it is on screen.
    VideoToolsView* choose(VideoTool tool) { return pagestest::chooseTool(*app, tool); }
    VideoToolsOptionsView* options() const { return optionsColumn(); }
};

} // namespace

TEST_F(ToolSwitchingTest, AnotherToolAndBackShowsTheFirstToolAsItWasLeft)
{
    VideoToolsView* trim = choose(VideoTool::trimSplit);
    ASSERT_NE(trim, nullptr);
    VideoToolsModel& model = trim->model();
    const QString clip = editortest::clip(3, 3);
    model.setInputs({clip});
    // The page may ask for the file again as its panel comes up: every load the player gets, it opens.
    ASSERT_TRUE(waitUntil([&] {
        if (player && model.editor()->isLoading())
            player->finishLoading(30);
        return model.editor()->canPlay() && trim->editorPanel() && trim->editorPanel()->rangeControls();
    }));

    // The user's choices: a start typed in the options column, the preview loop switched off in the editor.
    VideoToolsOptionsView* trimOptions = options();
    ASSERT_NE(trimOptions, nullptr);
    QLineEdit* start = trimOptions->controls()->secondsField(QStringLiteral("Start (seconds)"))->field();
    start->clear();
    QTest::keyClicks(start, QStringLiteral("2.5"));
    ASSERT_EQ(model.editing()->startText(), "2.5");
    QCheckBox* loop = trim->editorPanel()->rangeControls()->loopSwitch();
    ASSERT_TRUE(waitUntil([&] { return loop->isVisible() && loop->isEnabled(); }))
        << "visible " << loop->isVisible() << " enabled " << loop->isEnabled() << " canPlay "
        << model.editor()->canPlay() << " error " << qPrintable(model.editor()->previewError());
    loop->click();
    ASSERT_FALSE(trim->editorPanel()->loopSelection());
    QPointer<VideoEditorPanel> panel = trim->editorPanel();

    VideoToolsView* speed = choose(VideoTool::speed);
    ASSERT_NE(speed, nullptr);
    EXPECT_FALSE(trim->isVisible());
    EXPECT_NE(&speed->model(), &model);
    EXPECT_TRUE(speed->emptyState()->isVisible());

    VideoToolsView* back = choose(VideoTool::trimSplit);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(&back->model(), &model);
    // The source row, the options and the editor with its own view state, all as they were.
    ASSERT_EQ(back->inputRows().size(), 1);
    const auto* name = back->inputRows().first()->findChild<viewkit::ElidedLabel*>(QStringLiteral("inputName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->fullText(), QFileInfo(clip).fileName());
    EXPECT_TRUE(back->inputRows().first()->isVisible());
    VideoToolsOptionsView* backOptions = options();
    ASSERT_NE(backOptions, nullptr);
    EXPECT_EQ(backOptions->controls()->secondsField(QStringLiteral("Start (seconds)"))->field()->text(), "2.5");
    EXPECT_EQ(backOptions->controls()->picker(QStringLiteral("Action"))->box()->currentText(), "Trim clip");
    ASSERT_NE(back->editorPanel(), nullptr);
    EXPECT_EQ(back->editorPanel(), panel.data());
    EXPECT_TRUE(back->editorPanel()->isVisible());
    EditorRangeControls* range = back->editorPanel()->rangeControls();
    ASSERT_NE(range, nullptr);
    // Shown again, the panel has the editor look at its file once more; the player opens it again.
    EXPECT_TRUE(waitUntil([&] {
        if (model.editor()->isLoading())
            player->finishLoading(30);
        return range->isVisible();
    }));
    EXPECT_FALSE(range->loopSwitch()->isChecked());
    EXPECT_FALSE(back->editorPanel()->loopSelection());
    EXPECT_EQ(model.editing()->startText(), "2.5");
    EXPECT_TRUE(waitUntil([&] { return range->inText().contains(QStringLiteral("00:02.50")); }))
        << qPrintable(range->inText());
    EXPECT_EQ(model.editor()->duration(), 30);
}
