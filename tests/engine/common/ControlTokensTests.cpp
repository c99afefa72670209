/*
 * Checks that a cancel reaches work already running and work not yet begun, using real child
 * processes. A control is handed process handles through launch, which starts them. A cancel from
 * any thread ends those still running and makes later launches throw CancellationError. The cases
 * move the cancel around that launch: before it, after it, after the process has ended, and at the
 * same moment from a second thread. The last case checks only the cancelled flag of the download
 * control, which is given no process here.
 */
#include "engine/common/AnalysisControl.h"
#include "engine/common/CancellationError.h"
#include "engine/ytdlp/DownloadTaskControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The handle comes back unstarted; launch starts it. Thirty seconds keeps the process alive well
// past the cancel that has to end it.
std::shared_ptr<platform::ProcessHandle> sleeper()
{
    platform::ProcessOptions options;
    options.program = QStringLiteral("/bin/sleep");
    options.arguments = {QStringLiteral("30")};
    return platform::ProcessHandle::create(options);
}

TEST(AnalysisControlTest, CancelBeforeLaunchRefusesToStart)
{
    AnalysisControl control;
    control.cancel();
    EXPECT_TRUE(control.isCancelled());
    EXPECT_THROW(control.checkCancellation(), CancellationError);
    const auto process = sleeper();
    EXPECT_THROW(control.launch(process), CancellationError);
    // The refusal has to come before the start, so a refused launch leaves no process to stop.
    EXPECT_FALSE(process->hasStarted());
}

TEST(AnalysisControlTest, CancelTerminatesTheRunningProcess)
{
    AnalysisControl control;
    EXPECT_NO_THROW(control.checkCancellation());
    const auto process = sleeper();
    control.launch(process);
    ASSERT_TRUE(process->isRunning());

    std::thread canceller([&control] { control.cancel(); });
    canceller.join();
    const auto exit = process->waitForExit(20000);
    ASSERT_TRUE(exit.has_value()) << "the process survived the cancel";
    // A sleep that ran to its end would exit normally, so crashed shows that the cancel ended it.
    EXPECT_TRUE(exit->crashed);
    EXPECT_TRUE(process->terminationRequested());

    // Twice, and once more after the process is gone: nothing more happens.
    control.cancel();
    control.cancel();
    EXPECT_TRUE(control.isCancelled());
    EXPECT_THROW(control.launch(sleeper()), CancellationError);
}

TEST(AnalysisControlTest, CancelAfterTheProcessEndedDoesNothing)
{
    AnalysisControl control;
    platform::ProcessOptions options;
    options.program = QStringLiteral("/bin/true");
    const auto process = platform::ProcessHandle::create(options);
    control.launch(process);
    // Waiting first guarantees that the process ended by itself before the cancel; the code 0 read
    // afterwards shows that its result was kept.
    const auto exit = process->waitForExit(20000);
    ASSERT_TRUE(exit.has_value());
    control.cancel();
    EXPECT_FALSE(process->isRunning());
    EXPECT_EQ(process->waitForExit().code, 0);
}

TEST(AnalysisControlTest, StartFailureIsThePlatformError)
{
    AnalysisControl control;
    platform::ProcessOptions options;
    options.program = QStringLiteral("/nonexistent/yt-dlp");
    EXPECT_THROW(control.launch(platform::ProcessHandle::create(options)), platform::ProcessStartError);
    // A failed start must not look like a cancel, so the two errors stay distinct for the caller.
    EXPECT_FALSE(control.isCancelled());
}

// A cancel racing a launch from another thread: either the launch is refused, or the started process is
// terminated. No started process ever escapes.
TEST(AnalysisControlTest, NoProcessEscapesACancelRace)
{
    for (int round = 0; round < 20; ++round) {
        AnalysisControl control;
        const auto process = sleeper();
        std::atomic<bool> refused{false};
        std::atomic<bool> go{false};
        std::thread launcher([&] {
            while (!go.load())
                std::this_thread::yield();
            try {
                control.launch(process);
            } catch (const CancellationError&) {
                // Only the refusal is caught; any other exception leaving the thread function
                // would end the whole test program.
                refused = true;
            }
        });
        go = true;
        // Odd rounds give the launcher a chance to get ahead, while even rounds cancel at once,
        // which varies who wins.
        if (round % 2)
            std::this_thread::yield();
        control.cancel();
        // Joining first settles refused and keeps a failing ASSERT below from returning with the
        // thread still joinable.
        launcher.join();
        if (refused) {
            EXPECT_FALSE(process->hasStarted());
        } else {
            ASSERT_TRUE(process->hasStarted());
            ASSERT_TRUE(process->waitForExit(20000).has_value()) << "round " << round;
        }
    }
}

// Processes launched side by side are all stopped by one cancel; Kill also ends one that ignores the
// termination request (as ffmpeg blocked on its input does).
TEST(AnalysisControlTest, CancelStopsEveryLaunchedProcessInItsWay)
{
    platform::ProcessOptions stubborn;
    stubborn.program = QStringLiteral("/bin/sh");
    stubborn.arguments = {QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 30")};
    struct Case {
        AnalysisControl::Stop stop;
        bool ignoresTermination;
    };
    // The Terminate round runs two plain sleepers; the Kill round pairs the stubborn shell with
    // one sleeper.
    for (const Case& test : {Case{AnalysisControl::Stop::Terminate, false}, Case{AnalysisControl::Stop::Kill, true}}) {
        SCOPED_TRACE(test.stop == AnalysisControl::Stop::Kill ? "kill" : "terminate");
        AnalysisControl control(test.stop);
        const auto first = test.ignoresTermination ? platform::ProcessHandle::create(stubborn) : sleeper();
        const auto second = sleeper();
        control.launch(first);
        control.launch(second);
        control.cancel();
        for (const auto& process : {first, second}) {
            const auto exit = process->waitForExit(20000);
            ASSERT_TRUE(exit.has_value()) << "a process survived the cancel";
            EXPECT_TRUE(exit->crashed);
        }
        EXPECT_THROW(control.launch(sleeper()), CancellationError);
    }
}

TEST(DownloadTaskControlTest, CancelIsSeenFromAnotherThread)
{
    DownloadTaskControl control;
    EXPECT_FALSE(control.isCancelled());
    // The join completes the cancel before the flag is read, so the check does not depend on
    // timing.
    std::thread([&control] { control.cancel(); }).join();
    EXPECT_TRUE(control.isCancelled());
    control.cancel();
    EXPECT_TRUE(control.isCancelled());
}

} // namespace
