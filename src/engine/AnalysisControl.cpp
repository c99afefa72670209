/*
 * Lets one thread start processes that another may cancel. launch holds the mutex from the flag
 * check through start(), so no cancel can slip in between, and the flag is never cleared.
 */
#include "engine/AnalysisControl.h"

#include "engine/CancellationError.h"

void AnalysisControl::launch(const std::shared_ptr<platform::ProcessHandle>& process)
{
    std::lock_guard guard(m_lock);
    if (m_cancelled)
        throw CancellationError();
    m_process = process;
    m_process->start();
}

void AnalysisControl::cancel()
{
    std::lock_guard guard(m_lock);
    m_cancelled = true;
    if (m_process && m_process->isRunning())
        m_process->terminate();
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
