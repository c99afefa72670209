// The list of a tool page's inputs follows the page row by row: a reorder is a move of the fewest rows,
// so the rows that stay keep their identity (what a view's widgets hang on).
#include "EditorTestMedia.h"
#include "editor/VideoEditorModel.h"
#include "platform/MainThread.h"
#include "tools/ToolInputListModel.h"
#include "tools/VideoToolsModel.h"

#include <QCoreApplication>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Gives one path per letter, so a repeated letter makes rows with equal paths ("AAB" starts with
// /clips/A.mp4 twice) and an empty string makes an empty list.
QStringList paths(const char* letters)
{
    QStringList result;
    for (const char* c = letters; *c; ++c)
        result << QStringLiteral("/clips/%1.mp4").arg(QChar::fromLatin1(*c));
    return result;
}

// A merge page whose editor plays nothing (a fake player); the clip paths need not exist.
class ToolInputListModelTest : public ::testing::Test {
protected:
    static std::unique_ptr<VideoToolsModel> mergePage()
    {
        auto model = std::make_unique<VideoToolsModel>(VideoTool::merge);
        model->editor()->setPlayerFactory([] { return std::make_unique<editortest::FakePlayer>(); });
        return model;
    }
    void TearDown() override
    {
        // Worker threads finish first, as they may still post events; those are then delivered
        // here and not during the next test.
        ASSERT_TRUE(platform::WorkerPool::waitForDone(30000));
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(ToolInputListModelTest, FollowsTheInputsWithTheFewestRowChanges)
{
    // Moves are counted against the longest run of rows that can keep its order. For ABCD to DEAC,
    // B is removed, A and C stay, D moves in front of them and E is inserted. For ABCD to DCBA no
    // two letters keep their order, so one row stays and three move.
    const struct {
        const char* name;
        const char* before;
        const char* after;
        int moves, inserts, removes;
    } cases[] = {
        {"A onto C", "ABCD", "BCAD", 1, 0, 0},
        {"D onto B", "ABCD", "ADBC", 1, 0, 0},
        {"one step right", "ABCD", "ACBD", 1, 0, 0},
        {"last to first", "ABCD", "DABC", 1, 0, 0},
        {"reversed", "ABCD", "DCBA", 3, 0, 0},
        {"appended", "AB", "ABCD", 0, 2, 0},
        {"first removed", "ABCD", "BCD", 0, 0, 1},
        {"replaced", "AB", "C", 0, 1, 2},
        {"emptied", "ABC", "", 0, 0, 3},
        {"removed, moved and added", "ABCD", "DEAC", 1, 1, 1},
        {"copies", "AAB", "ABA", 1, 0, 0},
        {"unchanged", "ABC", "ABC", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = mergePage();
        VideoToolsModel& model = *page;
        model.setInputs(paths(c.before));
        // The list is made after the first inputs and the spies after the list, so the signals
        // counted below come from the second setInputs alone.
        ToolInputListModel list(model);
        // In this mode a breach of the model rules is logged as a warning and does not fail the
        // test by itself.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
        QList<QPersistentModelIndex> rows;
        for (int i = 0; i < list.rowCount(); ++i)
            rows << QPersistentModelIndex(list.index(i));
        QSignalSpy moved(&list, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

        model.setInputs(paths(c.after));

        EXPECT_EQ(list.paths(), paths(c.after));
        EXPECT_EQ(moved.count(), c.moves);
        EXPECT_EQ(inserted.count(), c.inserts);
        EXPECT_EQ(removed.count(), c.removes);
        EXPECT_EQ(reset.count(), 0);
        // Every row that stayed still shows its own file.
        const QStringList before = paths(c.before);
        for (int i = 0; i < rows.size(); ++i) {
            // A removed row's persistent index turns invalid and is skipped. A moved row's index
            // follows it, so it must still give the path the row had before.
            if (rows[i].isValid()) {
                EXPECT_EQ(rows[i].data(ToolInputListModel::PathRole).toString(), before[i]) << i;
            }
        }
    }
}

TEST_F(ToolInputListModelTest, ShowsFileNames)
{
    const auto page = mergePage();
    VideoToolsModel& model = *page;
    model.setInputs({QStringLiteral("/clips/Holiday 1.mp4")});
    ToolInputListModel list(model);
    ASSERT_EQ(list.rowCount(), 1);
    // The default role is the display text, the name without its folder; the full path comes
    // through PathRole.
    EXPECT_EQ(list.index(0).data().toString(), QStringLiteral("Holiday 1.mp4"));
    EXPECT_EQ(list.index(0).data(ToolInputListModel::PathRole).toString(), QStringLiteral("/clips/Holiday 1.mp4"));
}

} // namespace
