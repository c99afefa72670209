// The queue model's published state and its change signals, against the fake engine: what a view bound to
// the queue hears while jobs run, fail for a sign-in and come back.
#include "QueueTestSupport.h"

#include <QSignalSpy>

using namespace queuetest;

namespace {

class DownloadQueueModelTest : public QueueFixture {
protected:
    QUuid enqueue(const QString& id)
    {
        const auto jobID =
            model->queue()->enqueueQuickDownload(youtubeVideo(), youtubeLink(id), QStringLiteral("22"), false,
                                                 RecipeOptions(), QUrl::fromLocalFile(m_dir.path()), std::nullopt);
        EXPECT_TRUE(jobID);
        return jobID.value_or(QUuid());
    }
};

TEST_F(DownloadQueueModelTest, QueueStateIsPublishedOncePerChangeAndNeverForAPassingIdleMoment)
{
    DownloadQueueModel* queue = model->queue();
    QSignalSpy state(queue, &DownloadQueueModel::queueStateChanged);
    QSignalSpy session(queue, &DownloadQueueModel::needsSessionChanged);
    QSignalSpy retry(model.get(), &AppModel::signInRetryChanged);
    QSignalSpy list(queue, &DownloadQueueModel::jobsChanged);
    QSignalSpy one(queue, &DownloadQueueModel::jobChanged);
    const auto reading = [&] {
        return std::make_tuple(queue->isDownloadActive(), queue->waitsForSignIn(), queue->needsSession(),
                               model->hasPendingYouTubeRetry());
    };

    // The first job starts at once; a second one only waits.
    const QUuid a = enqueue(QStringLiteral("aaaaaaaaaaa"));
    EXPECT_EQ(reading(), std::make_tuple(true, false, false, false));
    EXPECT_EQ(state.count(), 1);
    const QUuid b = enqueue(QStringLiteral("bbbbbbbbbbb"));
    EXPECT_EQ(state.count(), 1);

    // A progress tick changes a's row only.
    list.clear();
    one.clear();
    engine->launch(0, sleepingProcess());
    DownloadProgress tick;
    tick.formatID = QStringLiteral("22");
    tick.downloaded = 500;
    tick.total = 1000;
    engine->progress(0, tick);
    ASSERT_GE(one.count(), 1);
    for (const QList<QVariant>& args : std::as_const(one))
        EXPECT_EQ(args.at(0).toUuid(), a);
    EXPECT_EQ(list.count(), one.count());
    EXPECT_EQ(state.count(), 1);

    // a ends and b starts in the same turn: the queue stays busy without a word in between.
    engine->completeWithFile(0, m_dir.filePath(QStringLiteral("a.mp4")));
    EXPECT_EQ(statusOf(b), DownloadStatus::preparing);
    EXPECT_EQ(state.count(), 1);

    // b fails for a sign-in: nothing runs and the queue waits for one, each told once.
    engine->completeWithError(1, DownloadError::sessionRequired(QStringLiteral("YouTube asked for a sign-in.")));
    EXPECT_EQ(reading(), std::make_tuple(false, true, true, true));
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(session.count(), 1);
    EXPECT_EQ(retry.count(), 1);

    // Resuming after the sign-in starts b again and clears both.
    queue->resumeAfterSignIn();
    EXPECT_EQ(statusOf(b), DownloadStatus::preparing);
    EXPECT_EQ(reading(), std::make_tuple(true, false, false, false));
    EXPECT_EQ(state.count(), 3);
    EXPECT_EQ(session.count(), 2);
    EXPECT_EQ(retry.count(), 2);

    // Actions that change nothing publish nothing.
    list.clear();
    queue->retry(a);            // completed
    queue->cancel(a);           // completed
    queue->resumeAfterSignIn(); // nothing waits
    queue->update(QUuid::createUuid(), [](DownloadJob& job) { job.title = QStringLiteral("x"); });
    queue->update(a, [](DownloadJob&) {});
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(state.count(), 3);
    EXPECT_EQ(session.count(), 2);
}

} // namespace
