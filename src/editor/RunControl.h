#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class ProcessHandle;
}

// The cancellation token shared by the editor and one background ffmpeg run, which may start several
// processes, one after another or side by side. Launch and cancel are ordered by one lock: a cancel that
// comes before a launch prevents it, one that comes after it terminates the process. Safe to use from
// any thread.
class RunControl {
public:
    // How cancel stops a process. Terminate asks it to end, so that a tool can close its output file;
    // Kill ends it outright, for runs whose output is thrown away on a cancel (frame grabs): it also
    // ends a tool that waits where a termination request does not reach it (ffmpeg blocked opening or
    // reading its input).
    enum class Stop { Terminate, Kill };
    explicit RunControl(Stop stop = Stop::Terminate) : m_stop(stop) {}

    // Starts the process unless the run was cancelled: then it throws CancellationError and the
    // process never starts. A launch failure throws platform::ProcessStartError.
    void launch(const std::shared_ptr<platform::ProcessHandle>& process);
    // Marks the run cancelled and stops (outside the lock) every process of it that still runs.
    void cancel();
    bool isCancelled() const;

private:
    const Stop m_stop;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<platform::ProcessHandle>> m_processes; // the ones that may still run
    bool m_cancelled = false;
};
