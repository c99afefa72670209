#pragma once

#include "platform/ProcessHandle.h"

#include <memory>
#include <mutex>
#include <vector>

// Cancellation token of one background run of child processes: a link analysis, a caption run, the
// editor's probes, frame grabs and preview encodes. The worker thread launches processes through it, one
// after another or side by side; any thread (usually the main thread) may cancel at any moment. Launch and
// cancel are ordered by one lock: a cancel either comes first (the launch is refused) or after the start
// (the running process is stopped), so a started process never escapes a cancel.
class AnalysisControl {
public:
    // How cancel stops a process. Terminate asks it to end, so that a tool can close its output file;
    // Kill ends it outright, for runs whose output is thrown away on a cancel (frame grabs): it also
    // ends a tool that waits where a termination request does not reach it (ffmpeg blocked opening or
    // reading its input).
    enum class Stop { Terminate, Kill };

    explicit AnalysisControl(Stop stop = Stop::Terminate) : m_stop(stop) {}
    AnalysisControl(const AnalysisControl&) = delete;
    AnalysisControl& operator=(const AnalysisControl&) = delete;

    // Throws CancellationError when cancelled (the process is neither stored nor started); otherwise
    // stores the process and starts it, passing on platform::ProcessStartError.
    void launch(const std::shared_ptr<platform::ProcessHandle>& process);
    // Marks the token cancelled and stops every stored process that still runs. Idempotent.
    void cancel();
    // Throws CancellationError when cancelled.
    void checkCancellation() const;
    bool isCancelled() const;

private:
    const Stop m_stop;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<platform::ProcessHandle>> m_processes; // the ones that may still run
    bool m_cancelled = false;
};
