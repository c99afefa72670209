#pragma once

#include <memory>
#include <mutex>

namespace platform {
class ProcessHandle;
}

// The cancellation token shared by the editor and one background ffmpeg run. Launch and cancel are
// ordered by one lock: a cancel that comes before the launch prevents it, one that comes after it
// terminates the process. Safe to use from any thread.
class RunControl {
public:
    // Starts the process unless the run was cancelled: then it throws CancellationError and the
    // process never starts. A launch failure throws platform::ProcessStartError.
    void launch(const std::shared_ptr<platform::ProcessHandle>& process);
    // Marks the run cancelled and terminates its process (outside the lock) when one runs.
    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<platform::ProcessHandle> m_process;
    bool m_cancelled = false;
};
