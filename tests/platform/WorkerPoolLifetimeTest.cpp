// Tasks on the worker pool never outlive the application object: a task still running when the application
// is destroyed would meet Qt's application state half torn down. This program makes its own application
// objects, so it has its own main().
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

int argumentCount = 1;
char programName[] = "platform_pool_lifetime_tests";
char* arguments[] = {programName, nullptr};

} // namespace

// Quitting while a blocking task runs, and while that task hands more work to the pool and posts its
// result: destroying the application waits for all of it, and the result is never run. Twice, because
// each application object (the second one usually at the first one's address) must be waited for.
TEST(WorkerPoolLifetime, DestroyingTheApplicationWaitsForRunningTasks)
{
    for (int round = 0; round < 2; ++round) {
        std::atomic<bool> firstEnded = false;
        std::atomic<bool> secondEnded = false;
        std::atomic<bool> resultRan = false;
        {
            QCoreApplication app(argumentCount, arguments);
            platform::WorkerPool::run([&] {
                // Stands for a wait on a child process that the quit is stopping.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                platform::WorkerPool::run([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    platform::postToMainThread([&] { resultRan = true; });
                    secondEnded = true;
                });
                firstEnded = true;
            });
        }
        EXPECT_TRUE(firstEnded) << "round " << round;
        EXPECT_TRUE(secondEnded) << "round " << round;
        EXPECT_FALSE(resultRan) << "round " << round;
    }
}

// What was posted to the main thread of an application that ended without running it is dropped with it:
// it never runs in the next application object, here made at the same address.
TEST(WorkerPoolLifetime, PostsOfAnEndedApplicationNeverRunInTheNextOne)
{
    std::atomic<bool> staleRan = false;
    std::optional<QCoreApplication> app;
    app.emplace(argumentCount, arguments);
    platform::postToMainThread([&] { staleRan = true; });
    app.reset();

    app.emplace(argumentCount, arguments);
    bool freshRan = false;
    platform::postToMainThread([&] { freshRan = true; });
    QDeadlineTimer deadline(10000);
    while (!freshRan && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(freshRan);
    QCoreApplication::processEvents();
    EXPECT_FALSE(staleRan);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
