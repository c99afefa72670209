// What the editor makes of its player's failures, with a fake player: a failure of an item that has been
// replaced changes nothing, and one failure of the shown file or clip (the backend's own, on a busy machine)
// opens that file once more before the editor gives up on it.
#include "EditorTestMedia.h"
#include "FakePlayerEditorTest.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

const QString kNeedsPreview =
    QStringLiteral("This format needs a compatible preview. Your original file will be used for export.");
const QString kCannotPlay =
    QStringLiteral("This system could not play this file. Create a compatible preview to edit it.");
const QString kSequencePrefix =
    QStringLiteral("Sequence preview unavailable. Preview each clip first, then try again. ");
const QString kClipNeedsPreview = QStringLiteral("Select this clip and create a compatible preview first: ");

class PlayerFailureTest : public FakePlayerEditorTest {
protected:
    // Builds the sequence of clips and waits until it plays from its start.
    void playSequence(const QStringList& clips, double firstLength)
    {
        editor->loadSequence(clips);
        ASSERT_NE(player, nullptr);
        player->finishLoading(firstLength);
        ASSERT_TRUE(waitUntil([&] { return editor->isSequence() && !editor->isLoading(); }, 20000))
            << editor->previewError().toStdString();
        ASSERT_TRUE(editor->isPlaying());
    }

    // The fake player's item numbers as the editor gave them, with its path.
    int item() const { return player->item_; }
};

TEST_F(PlayerFailureTest, AFailureOfAReplacedItemChangesNothing)
{
    const QString first = clip(1, 1);
    const QString second = clip(2, 2);

    // A file load replaced by another: the first file's late failure is not the second's.
    editor->load(first);
    ASSERT_NE(player, nullptr);
    const int replaced = item();
    editor->load(second);
    const int opened = item();
    ASSERT_NE(opened, replaced);
    Q_EMIT player->itemFailed(replaced, QStringLiteral("late"));
    EXPECT_EQ(player->sources.count(second), 1) << "the second file was opened again";
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
    EXPECT_TRUE(editor->canPlay());
    EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();

    // A clip of a sequence the playhead has left: its late failure neither stops the next clip nor reopens it.
    playSequence({first, second}, 1.0);
    const int left = item();
    player->positionSeconds = 1.0;
    ASSERT_TRUE(waitUntil([&] { return player->source == second; }, 5000));
    Q_EMIT player->itemFailed(left, QStringLiteral("late"));
    player->finishLoading(2.0);
    ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_TRUE(editor->canPlay());
    EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();
    EXPECT_EQ(player->sources.count(second), 2); // the file load above, and the join
}

// One failure in each place the player opens a file: the file is opened again, as a new item, and carries
// on as if nothing had happened; a second failure of the same file gives the message.
TEST_F(PlayerFailureTest, OneFailureOpensTheFileAgainAndASecondOneCounts)
{
    const QString first = clip(1, 1);
    const QString second = clip(2, 2);
    struct Case {
        const char* name;
        std::function<void()> reach;  // brings the editor to where the failure happens
        QString file;                 // the file the player then holds
        std::function<void()> finish; // lets the file opened again load, and checks how the editor goes on
        QString message;              // what a second failure says
    };
    const Case cases[] = {
        {"loading a file", [&] { editor->load(first, true); }, first,
         [&] {
             player->finishLoading(1.0);
             ASSERT_TRUE(waitUntil([&] { return !editor->isLoading(); }, 20000));
             EXPECT_TRUE(editor->canPlay());
             EXPECT_NEAR(editor->duration(), 1.0, 1e-9);
         },
         kNeedsPreview},
        {"playing a file",
         [&] {
             loadPlayable(second, 2.0);
             editor->seek(0.7, true);
         },
         second,
         [&] {
             // Shown again where it was, and playing on.
             EXPECT_TRUE(editor->isPlaying());
             player->finishLoading(2.0);
             ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
             ASSERT_FALSE(player->seeks.isEmpty());
             EXPECT_NEAR(player->seeks.last(), 0.7, 1e-9);
             EXPECT_TRUE(editor->isPlaying());
         },
         kCannotPlay},
        {"building a sequence",
         [&] {
             editor->loadSequence({first, second});
         },
         first,
         [&] {
             player->finishLoading(1.0);
             ASSERT_TRUE(waitUntil([&] { return editor->isSequence() && !editor->isLoading(); }, 20000));
             EXPECT_TRUE(editor->isPlaying());
             EXPECT_NEAR(editor->duration(), 3.0, 0.05);
         },
         kSequencePrefix + kClipNeedsPreview + QFileInfo(first).fileName()},
        {"reaching a clip of the sequence",
         [&] {
             playSequence({first, second}, 1.0);
             player->positionSeconds = 1.0;
             ASSERT_TRUE(waitUntil([&] { return player->source == second; }, 5000));
         },
         second,
         [&] {
             player->finishLoading(2.0);
             ASSERT_TRUE(waitUntil([&] { return player->playing; }, 5000));
             EXPECT_TRUE(editor->isPlaying());
             player->positionSeconds = 0.5;
             EXPECT_TRUE(waitUntil([&] { return std::abs(editor->time() - 1.5) < 0.05; }, 5000)) << editor->time();
         },
         kSequencePrefix + kClipNeedsPreview + QFileInfo(second).fileName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool failsAgain : {false, true}) {
            SCOPED_TRACE(failsAgain ? "fails again" : "fails once");
            editor->clear();
            c.reach();
            ASSERT_EQ(player->source, c.file);
            const qsizetype opened = player->sources.count(c.file);
            const int failed = item();
            player->failOnce();
            EXPECT_EQ(player->source, c.file);
            EXPECT_EQ(player->sources.count(c.file), opened + 1);
            EXPECT_NE(item(), failed);
            EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();
            if (!failsAgain) {
                c.finish();
                EXPECT_TRUE(editor->canPlay());
                EXPECT_TRUE(editor->previewError().isEmpty()) << editor->previewError().toStdString();
                continue;
            }
            player->failOnce();
            ASSERT_TRUE(waitUntil([&] { return !editor->isLoading() && !editor->previewError().isEmpty(); }, 20000));
            EXPECT_EQ(editor->previewError(), c.message);
            EXPECT_FALSE(editor->canPlay());
            EXPECT_FALSE(editor->isPlaying());
            // Not a third time.
            EXPECT_EQ(player->sources.count(c.file), opened + 1);
        }
    }
}

} // namespace
