#include "platform/MainThreadReporter.h"

#include "platform/MainThread.h"

#include "TestEnvironment.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using vantle::test::waitUntil;

namespace {

// Posts 0..count-1 from a worker thread, as a background run reports, and waits for the worker to end.
void reportFromWorker(const platform::MainThreadReporter& reporter, int count, std::vector<int>& seen,
                      std::atomic<int>& ranElsewhere)
{
    std::thread worker([reporter, count, &seen, &ranElsewhere] {
        for (int i = 0; i < count; ++i) {
            reporter.post([i, &seen, &ranElsewhere] {
                if (!platform::isMainThread())
                    ++ranElsewhere;
                seen.push_back(i);
            });
        }
    });
    worker.join();
}

} // namespace

TEST(MainThreadReporter, DeliversOnTheMainThreadInOrderWithOrWithoutAReceiver)
{
    QObject receiver;
    for (QObject* target : {&receiver, static_cast<QObject*>(nullptr)}) {
        SCOPED_TRACE(target ? "with a receiver" : "without a receiver");
        constexpr int kCount = 200;
        std::vector<int> seen;
        std::atomic<int> ranElsewhere = 0;
        reportFromWorker(platform::MainThreadReporter(target), kCount, seen, ranElsewhere);
        ASSERT_TRUE(waitUntil([&] { return seen.size() == kCount; }));
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(seen[i], i);
        EXPECT_EQ(ranElsewhere, 0);
    }
}

TEST(MainThreadReporter, DropsEverythingOnceTheReceiverIsDestroyed)
{
    auto receiver = std::make_unique<QObject>();
    const platform::MainThreadReporter reporter(receiver.get());
    std::vector<int> pending;
    std::atomic<int> ranElsewhere = 0;
    // Posted while the receiver lives, not yet run when it goes.
    reportFromWorker(reporter, 3, pending, ranElsewhere);
    receiver.reset();
    // Posted after it went.
    bool lateRan = false;
    std::thread worker([reporter, &lateRan] { reporter.post([&lateRan] { lateRan = true; }); });
    worker.join();

    // A later post to a live receiver runs after all of the above would have.
    QObject other;
    bool markerRan = false;
    platform::MainThreadReporter(&other).post([&] { markerRan = true; });
    ASSERT_TRUE(waitUntil([&] { return markerRan; }));
    EXPECT_TRUE(pending.empty());
    EXPECT_FALSE(lateRan);
}
