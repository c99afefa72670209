/*
 * Ties a run's processes to one cancelled flag, so that a single cancel reaches the live processes
 * and blocks later launches.
 */
#include "editor/RunControl.h"

#include "engine/CancellationError.h"
#include "platform/ProcessHandle.h"

void RunControl::launch(const std::shared_ptr<platform::ProcessHandle>& process)
{
    // Held through start and registration, so a cancel cannot fall between them and miss the new
    // process.
    std::lock_guard lock(m_lock);
    if (m_cancelled)
        throw CancellationError();
    process->start();
    // Ended processes are let go here, so a long run of short processes holds only the live ones.
    std::erase_if(m_processes, [](const auto& earlier) { return !earlier->isRunning(); });
    m_processes.push_back(process);
}

void RunControl::cancel()
{
    std::vector<std::shared_ptr<platform::ProcessHandle>> processes;
    {
        std::lock_guard lock(m_lock);
        m_cancelled = true;
        // The copied pointers keep the processes alive while they are stopped without the lock.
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

bool RunControl::isCancelled() const
{
    std::lock_guard lock(m_lock);
    return m_cancelled;
}
