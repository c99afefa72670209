#pragma once

#include <csignal>
#include <spawn.h>

namespace platform {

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
