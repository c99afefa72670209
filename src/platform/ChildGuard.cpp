#include "platform/ChildGuard.h"

#include <QDebug>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// The guard's own code runs in a copy of a process that may have had several threads: it may use only
// raw system calls and its own memory (no allocation, no lock, no Qt), and the sanitizers' bookkeeping,
// copied half-done from other threads, must stay out of it.
#if defined(__clang__)
#define VANTLE_GUARD_CODE __attribute__((noinline, no_sanitize("address", "thread", "undefined")))
#elif defined(__GNUC__)
#define VANTLE_GUARD_CODE __attribute__((noinline, no_sanitize("address", "undefined"), no_sanitize_thread))
#else
#define VANTLE_GUARD_CODE
#endif

namespace platform::childguard {

namespace {

// How long the guard gives the groups it stops to end after SIGTERM (ffmpeg closes its file), before SIGKILL.
constexpr long kGraceMilliseconds = 1000;
constexpr long kPollMilliseconds = 10;
// More child process groups than the program ever runs at once.
constexpr int kMaxGroups = 4096;

// The groups the guard was told of. Only the guard touches this: its own copy, made by the fork.
std::int32_t guardGroups[kMaxGroups];

VANTLE_GUARD_CODE void guardSleep(long milliseconds)
{
    struct timespec pause = {0, milliseconds * 1000000L};
    ::syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, 0, &pause, nullptr);
}

VANTLE_GUARD_CODE void guardCloseFrom(unsigned int first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, ~0U, 0) == 0)
        return;
#endif
    struct rlimit limit = {0, 0};
    long last = 65536;
    if (::syscall(SYS_getrlimit, RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        last = static_cast<long>(limit.rlim_cur);
    for (long fd = first; fd < last; ++fd)
        ::syscall(SYS_close, fd);
}

// The guard process: reads +group / -group until end of file, then stops what is left and exits.
[[noreturn]] VANTLE_GUARD_CODE void runGuard(int channel)
{
    ::syscall(SYS_setpgid, 0, 0);
    // Only SIGKILL or our end ends it (a terminal's Ctrl-C, a hang-up or a `kill` of the program's name do not).
    const unsigned long allSignals = ~0UL;
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &allSignals, nullptr, sizeof allSignals);
    ::syscall(SYS_prctl, PR_SET_NAME, "vantle-guard", 0, 0, 0);
    // Keeps no folder busy (a disk the user wants to unmount) and none of our files: no lock, no socket, no
    // pipe of a child, nor the other end of its own channel.
    ::syscall(SYS_chdir, "/");
    if (channel != 0)
        ::syscall(SYS_dup3, channel, 0, 0);
    guardCloseFrom(1);

    int count = 0;
    for (;;) {
        std::int32_t value = 0;
        const long n = ::syscall(SYS_read, 0, &value, sizeof value);
        if (n == static_cast<long>(sizeof value)) {
            if (value > 0) {
                if (count < kMaxGroups)
                    guardGroups[count++] = value;
            } else if (value < 0) {
                for (int i = 0; i < count; ++i) {
                    if (guardGroups[i] == -value) {
                        guardGroups[i] = guardGroups[--count];
                        break;
                    }
                }
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // end of file: the program has ended
    }

    for (int i = 0; i < count; ++i)
        ::syscall(SYS_kill, -guardGroups[i], SIGTERM);
    for (long waited = 0; waited < kGraceMilliseconds; waited += kPollMilliseconds) {
        bool anyLeft = false;
        for (int i = 0; i < count; ++i) {
            if (guardGroups[i] != 0 && ::syscall(SYS_kill, -guardGroups[i], 0) == 0)
                anyLeft = true;
            else
                guardGroups[i] = 0;
        }
        if (!anyLeft)
            break;
        guardSleep(kPollMilliseconds);
    }
    for (int i = 0; i < count; ++i) {
        if (guardGroups[i] != 0)
            ::syscall(SYS_kill, -guardGroups[i], SIGKILL);
    }
    ::syscall(SYS_exit_group, 0);
    __builtin_unreachable();
}

struct Guard {
    std::mutex mutex;
    pid_t pid = 0;
    int channel = -1;                 // our end; only this process holds it
    std::vector<std::int32_t> groups; // what the guard has been told is running
};

// Lives for the whole process and is never destroyed: a worker task may start a child while the program
// exits.
Guard& guard()
{
    static auto* instance = new Guard;
    return *instance;
}

enum class Sent { sent, guardGone, failed };

Sent send(Guard& g, std::int32_t value)
{
    ssize_t n;
    do {
        n = ::send(g.channel, &value, sizeof value, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof value))
        return Sent::sent;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
        return Sent::guardGone;
    qWarning().noquote() << "Cannot reach the child process guard:" << std::strerror(errno);
    return Sent::failed;
}

void startLocked(Guard& g)
{
    if (g.channel >= 0)
        return;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        qWarning().noquote() << "Cannot make the child process guard:" << std::strerror(errno);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        runGuard(ends[1]);
    const int forkError = errno;
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        qWarning().noquote() << "Cannot make the child process guard:" << std::strerror(forkError);
        return;
    }
    g.pid = pid;
    g.channel = ends[0];
    for (const std::int32_t group : g.groups)
        send(g, group); // a guard that is gone already is replaced at the next change
}

// Tells the guard; when someone else has ended it (it closed its end, so it is gone or going), reaps it and
// makes a new one that knows every running group.
void tell(Guard& g, std::int32_t value)
{
    if (send(g, value) != Sent::guardGone)
        return;
    ::close(g.channel);
    g.channel = -1;
    while (::waitpid(g.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    g.pid = 0;
    startLocked(g);
}

} // namespace

void start()
{
    Guard& g = guard();
    std::lock_guard lock(g.mutex);
    startLocked(g);
}

void watch(qint64 group)
{
    if (group <= 0 || group > INT32_MAX)
        return;
    Guard& g = guard();
    std::lock_guard lock(g.mutex);
    g.groups.push_back(static_cast<std::int32_t>(group));
    if (g.channel < 0)
        startLocked(g); // tells it every group, this one too
    else
        tell(g, static_cast<std::int32_t>(group));
}

void forget(qint64 group)
{
    if (group <= 0 || group > INT32_MAX)
        return;
    Guard& g = guard();
    std::lock_guard lock(g.mutex);
    const auto found = std::find(g.groups.begin(), g.groups.end(), static_cast<std::int32_t>(group));
    if (found == g.groups.end())
        return;
    g.groups.erase(found);
    if (g.channel >= 0)
        tell(g, -static_cast<std::int32_t>(group));
}

qint64 guardPid()
{
    Guard& g = guard();
    std::lock_guard lock(g.mutex);
    return g.pid;
}

} // namespace platform::childguard
