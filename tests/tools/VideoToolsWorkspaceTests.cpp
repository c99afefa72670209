/*
 * Checks the fixed list of video tools and the models a workspace hands out for them. The first
 * two tests walk the list and its text lookup without creating an object. The other two ask one
 * workspace for models by tool and compare pointers and values, so they show both that a model is
 * kept between requests and that nothing leaks from one tool to another.
 */
#include "editor/VideoEditorModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoTool.h"
#include "tools/VideoToolsModel.h"
#include "tools/VideoToolsWorkspace.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(VideoToolTest, TitlesAreTheRawValuesInSidebarOrder)
{
    const QStringList expected{"Compress Video", "Change Speed", "Remove Audio",  "Replace Audio", "Trim & Split",
                               "Crop & Resize",  "Merge Videos", "Add Subtitles", "Audio Cleanup", "GIF Maker"};
    QStringList titles;
    for (VideoTool tool : videotool::allCases()) {
        titles << videotool::title(tool);
        EXPECT_EQ(videotool::id(tool), videotool::title(tool));
        EXPECT_FALSE(videotool::symbol(tool).isEmpty());
        EXPECT_EQ(videotool::fromRawValue(videotool::rawValue(tool)), tool);
    }
    EXPECT_EQ(titles, expected);
}

TEST(VideoToolTest, LookupIsExact)
{
    EXPECT_EQ(videotool::fromRawValue(QStringLiteral("Trim & Split")), VideoTool::trimSplit);
    // Each text misses the real title in one way: letter case, a word for the sign, a trailing
    // space, or no text at all. The lookup must neither trim nor fold case.
    for (const char* text : {"trim & split", "Trim and Split", "Trim & Split ", ""})
        EXPECT_FALSE(videotool::fromRawValue(QString::fromUtf8(text)).has_value()) << text;
}

TEST(VideoToolsWorkspaceTest, OneLastingModelPerToolEachWithItsOwnIdleEditor)
{
    VideoToolsWorkspace workspace;
    // Addresses go into sets, so a model or editor shared by two tools would leave fewer than ten
    // entries at the end.
    QSet<const void*> models;
    QSet<const void*> editors;
    for (VideoTool tool : videotool::allCases()) {
        VideoToolsModel* model = workspace.model(tool);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(workspace.model(tool), model);
        EXPECT_EQ(model->selected(), tool);
        EXPECT_FALSE(model->run()->isRunning());
        ASSERT_NE(model->editor(), nullptr);
        EXPECT_FALSE(model->editor()->isLoading());
        EXPECT_FALSE(model->editor()->isPreparingPreview());
        models.insert(model);
        editors.insert(model->editor());
    }
    EXPECT_EQ(models.size(), 10);
    EXPECT_EQ(editors.size(), 10);
}

TEST(VideoToolsWorkspaceTest, EachPageKeepsItsOwnChoices)
{
    VideoToolsWorkspace workspace;
    VideoToolsModel* compress = workspace.model(VideoTool::compress);
    compress->setSecondary(QStringLiteral("/m/music.m4a"));
    compress->editing()->setStartText(QStringLiteral("4"));
    compress->run()->setError(QStringLiteral("Choose a video first."));
    VideoToolsModel* gif = workspace.model(VideoTool::gif);
    EXPECT_TRUE(gif->secondary().isEmpty());
    // "0" is the untouched start value; "4" here would mean the pages share editing state.
    EXPECT_EQ(gif->editing()->startText(), "0");
    EXPECT_TRUE(gif->run()->error().isEmpty());
    EXPECT_EQ(workspace.model(VideoTool::compress)->editing()->startText(), "4");
    EXPECT_EQ(workspace.model(VideoTool::compress)->secondary(), "/m/music.m4a");
}
