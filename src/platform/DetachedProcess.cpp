/*
 * Starts programs with posix_spawn and sees to it that they are reaped. Both public calls go
 * through spawn(), which throws when no child was made, so there is nothing to reap then.
 * startDetached() leaves the wait to a background thread; runDetached() waits on a pidfd and hands
 * over to such a thread only when the time runs out.
 */
#include "platform/DetachedProcess.h"
#include "platform/SpawnSupport.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// A wait cut short by a signal is repeated; any other failure gives {false, -1}, since no status
// was read.
ProcessExit reap(pid_t pid)
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? exitFromStatus(status) : ProcessExit{false, -1};
}

void reapInBackground(pid_t pid)
{
    std::thread([pid] { reap(pid); }).detach();
}

pid_t spawn(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        throw ProcessStartError(QStringLiteral("No program to start."));
    std::vector<QByteArray> argv;
    argv.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        argv.push_back(argument.toLocal8Bit());
    CStringList pointers(argv);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes descriptors from 3 up, so even those without close-on-exec stay out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    resetSignalsOnSpawn(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    // Returns the error number itself rather than setting errno, and does not search PATH for the
    // program.
    const int error = ::posix_spawn(&pid, argv.front().constData(), &actions, &attr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0)
        throw ProcessStartError(
            QStringLiteral("Could not start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(error))));
    return pid;
}

} // namespace

qint64 startDetached(const QString& program, const QStringList& arguments)
{
    const pid_t pid = spawn(program, arguments);
    reapInBackground(pid);
    return pid;
}

std::optional<ProcessExit> runDetached(const QString& program, const QStringList& arguments, int timeoutMs)
{
    const pid_t pid = spawn(program, arguments);
    int pidFd = -1;
#ifdef SYS_pidfd_open
    // The child is not reaped yet, so even if it has already ended its pid cannot belong to
    // another process.
    pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
    if (pidFd < 0)
        return reap(pid); // no pidfd: wait without a limit
    pollfd fd{pidFd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&fd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    ::close(pidFd);
    if (ready == 0) {
        reapInBackground(pid);
        return std::nullopt;
    }
    // With ready at 1 the child has ended but is still a zombie, so this returns its status
    // without a further wait.
    return reap(pid);
}

} // namespace platform
