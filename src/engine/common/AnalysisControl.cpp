#include "engine/common/AnalysisControl.h"

#include "engine/common/CancellationError.h"

void AnalysisControl::launch(const std::shared_ptr<platform::ProcessHandle>& process)
{
    std::lock_guard guard(m_lock);
    if (m_cancelled)
        throw CancellationError();
    process->start();
    // Ended processes are let go here, so a long run of short processes holds only the live ones.
    std::erase_if(m_processes, [](const auto& earlier) { return !earlier->isRunning(); });
    m_processes.push_back(process);
}

void AnalysisControl::cancel()
{
    // The flag is set and the processes are taken under the lock, so no launch can slip past; they are
    // stopped after it is released, so the process handle's own lock is never taken inside this one.
    std::vector<std::shared_ptr<platform::ProcessHandle>> processes;
    {
        std::lock_guard guard(m_lock);
        m_cancelled = true;
        processes = m_processes;
    }
    for (const auto& process : processes) {
        if (!process->isRunning())
            continue;
        if (m_stop == Stop::Kill)
            process->kill();
        else
            process->terminate();
    }
}

void AnalysisControl::checkCancellation() const
{
    std::lock_guard guard(m_lock);
    if (m_cancelled)
        throw CancellationError();
}

bool AnalysisControl::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}
