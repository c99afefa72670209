#pragma once

#include "platform/ProcessHandle.h"

#include <memory>
#include <mutex>

// Cancellation token of one link analysis or caption run. The worker thread launches processes through
// it; the main thread may cancel at any moment. A cancel either comes first (the launch is refused) or
// after the start (the running process is terminated): a started process never escapes a cancel.
class AnalysisControl {
public:
    AnalysisControl() = default;
    AnalysisControl(const AnalysisControl&) = delete;
    AnalysisControl& operator=(const AnalysisControl&) = delete;

    // Throws CancellationError when cancelled (the process is neither stored nor started); otherwise
    // stores the process and starts it, passing on platform::ProcessStartError.
    void launch(const std::shared_ptr<platform::ProcessHandle>& process);
    // Marks the token cancelled and terminates the stored process when it still runs. Idempotent.
    void cancel();
    // Throws CancellationError when cancelled.
    void checkCancellation() const;
    bool isCancelled() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<platform::ProcessHandle> m_process;
    bool m_cancelled = false;
};
