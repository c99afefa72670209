/*
 * Checks that callbacks posted from other threads run on the main thread, in the order each
 * producer posted them, and are dropped once their receiver is gone. It also checks that pool
 * tasks run off the main thread and many at a time. The test bodies run on the main thread, so a
 * posted callback gets its turn only while waitUntil is waiting. Callbacks write to locals of the
 * test by reference, which is why the tests wait for them before reading results.
 */
#include "platform/MainThread.h"

#include "TestEnvironment.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using vantle::test::waitUntil;

TEST(MainThread, PostsRunOnTheMainThreadInOrderPerProducer)
{
    QObject receiver;
    constexpr int kPerProducer = 500;
    std::vector<int> seen[2];
    std::atomic<int> ranElsewhere = 0;

    auto produce = [&](int producer) {
        for (int i = 0; i < kPerProducer; ++i) {
            // `producer` and `i` are copied because the callback runs after the loop has moved on.
            platform::postToMainThread(&receiver, [&, producer, i] {
                if (!platform::isMainThread())
                    ++ranElsewhere;
                // No lock is needed as long as callbacks all run on the main thread; ranElsewhere
                // is atomic because it counts the case where they do not.
                seen[producer].push_back(i);
            });
        }
    };
    std::thread a(produce, 0);
    std::thread b(produce, 1);
    a.join();
    b.join();
    // The two producers may interleave in any way, so only the total of 1000 is awaited; each list
    // is then checked for 0 to 499.
    ASSERT_TRUE(waitUntil([&] { return seen[0].size() + seen[1].size() == 2 * kPerProducer; }));
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), static_cast<size_t>(kPerProducer));
        for (int i = 0; i < kPerProducer; ++i)
            EXPECT_EQ(list[i], i);
    }
    EXPECT_EQ(ranElsewhere, 0);
}

TEST(MainThread, PostsFromTheMainThreadAreQueuedNotRunInline)
{
    std::vector<int> order;
    platform::postToMainThread([&] { order.push_back(1); });
    // Running the first post inline would give 1, 0, 2 instead of 0, 1, 2.
    order.push_back(0);
    platform::postToMainThread([&] { order.push_back(2); });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(MainThread, PostForADestroyedReceiverIsDropped)
{
    auto receiver = std::make_unique<QObject>();
    QObject other;
    std::atomic<bool> droppedRan = false;
    bool laterRan = false;

    std::thread producer([&] {
        platform::postToMainThread(receiver.get(), [&] { droppedRan = true; });
        platform::postToMainThread(receiver.get(), [&] { droppedRan = true; });
    });
    producer.join();
    receiver.reset(); // before the main thread's event loop ran
    // Posted last, so once it has run the two earlier posts have had their chance too.
    platform::postToMainThread(&other, [&] { laterRan = true; });

    ASSERT_TRUE(waitUntil([&] { return laterRan; }));
    EXPECT_FALSE(droppedRan);
}

TEST(MainThread, IsMainThread)
{
    EXPECT_TRUE(platform::isMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = platform::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(WorkerPool, SizeDoesNotDependOnTheCoreCount)
{
    EXPECT_EQ(platform::WorkerPool::pool().maxThreadCount(), 16);
    EXPECT_NE(&platform::WorkerPool::pool(), QThreadPool::globalInstance());
}

TEST(WorkerPool, RunsManyBlockingTasksAtOnce)
{
    // Each task blocks until all of them are running: with a pool sized by the core count (2 on a small
    // machine) they would never all meet.
    constexpr int kTasks = 6;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> metAll = 0;
    std::atomic<int> onMainThread = 0;
    for (int i = 0; i < kTasks; ++i) {
        platform::WorkerPool::run([&] {
            if (platform::isMainThread())
                ++onMainThread;
            std::unique_lock lock(mutex);
            ++arrived;
            changed.notify_all();
            if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == kTasks; }))
                ++metAll;
        });
    }
    // Longer than the 30 seconds a task waits, so tasks that run together but fail to meet still
    // end first. With two threads only the last pair would see arrived reach 6, leaving metAll at
    // 2.
    EXPECT_TRUE(platform::WorkerPool::waitForDone(60000));
    EXPECT_EQ(metAll, kTasks);
    EXPECT_EQ(onMainThread, 0);
}

TEST(WorkerPool, ResultsComeBackThroughTheMainThread)
{
    QObject receiver;
    int result = 0;
    bool resultOnMain = false;
    const int input = 20; // the task captures values only
    platform::WorkerPool::run([input, receiverPtr = &receiver, &result, &resultOnMain] {
        const int computed = input * 2 + 2;
        platform::postToMainThread(receiverPtr, [computed, &result, &resultOnMain] {
            resultOnMain = platform::isMainThread();
            result = computed;
        });
    });
    // Zero means "not delivered yet"; resultOnMain is set before result, so both are ready here.
    ASSERT_TRUE(waitUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(resultOnMain);
}
