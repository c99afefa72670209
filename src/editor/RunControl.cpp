#include "editor/RunControl.h"

#include "engine/CancellationError.h"
#include "platform/ProcessHandle.h"

void RunControl::launch(const std::shared_ptr<platform::ProcessHandle>& process)
{
    std::lock_guard lock(m_lock);
    if (m_cancelled)
        throw CancellationError();
    process->start();
    m_process = process;
}

void RunControl::cancel()
{
    std::shared_ptr<platform::ProcessHandle> process;
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
        process = m_process;
    }
    if (process && process->isRunning())
        process->terminate();
}

bool RunControl::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}
