#pragma once

#include "platform/ProcessHandle.h"

#include <QByteArray>

#include <csignal>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

namespace platform {

// Keeps a list of C strings alive for posix_spawn.
class CStringList {
public:
    explicit CStringList(const std::vector<QByteArray>& items) : m_items(items)
    {
        for (QByteArray& item : m_items)
            m_pointers.push_back(item.data());
        m_pointers.push_back(nullptr);
    }
    char* const* data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_items;
    std::vector<char*> m_pointers;
};

// The exit of a reaped child from its wait status.
inline ProcessExit exitFromStatus(int status)
{
    ProcessExit exit;
    if (WIFSIGNALED(status)) {
        exit.crashed = true;
        exit.code = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        exit.code = WEXITSTATUS(status);
    }
    return exit;
}

// Starts a spawned child with every signal at its default action and none blocked, whatever this
// process has set up; the caller adds POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK to the flags.
inline void resetSignalsOnSpawn(posix_spawnattr_t* attr)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaddset(&defaults, sig);
    }
    sigset_t noMask;
    sigemptyset(&noMask);
    posix_spawnattr_setsigdefault(attr, &defaults);
    posix_spawnattr_setsigmask(attr, &noMask);
}

} // namespace platform
