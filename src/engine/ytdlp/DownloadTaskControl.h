#pragma once

#include <mutex>

// Cancellation flag of one download. It holds no process: the download's owner terminates the process it
// received through the launched callback.
class DownloadTaskControl {
public:
    DownloadTaskControl() = default;
    DownloadTaskControl(const DownloadTaskControl&) = delete;
    DownloadTaskControl& operator=(const DownloadTaskControl&) = delete;

    void cancel()
    {
        std::lock_guard guard(m_lock);
        m_cancelled = true;
    }
    bool isCancelled() const
    {
        std::lock_guard guard(m_lock);
        return m_cancelled;
    }

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};
